#include "applib/AMsgQueueClean.h"

#include "platform/windows/message.h"

// Every thread has a queue here, so NoThread never arises. A quit message
// is taken from the queue, as the thread's pump would take it.
AMsgQueueClean::AMsgQueueClean() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      status_ = QuitMet;
      return;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}
