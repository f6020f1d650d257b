// AThreadWaiter: waits in its constructor until a thread ends (its handle,
// any waitable object of platform/kernel/sync.h that the thread signals at its
// end, is signalled), the time-out passes or a quit message arrives, while
// the calling thread's messages are dispatched. The time-out applies to each
// single wait, so messages that keep arriving lengthen the whole wait.
#pragma once

#include "applib/export.h"
#include "platform/win_types.h"

class TIVLIB_EXPORT AThreadWaiter {
 public:
  enum WAIT_ENDER { ThreadEnded = 0, Other = 1, TimedOut = 2 };

  // wake_mask 0: messages do not end a single wait.
  AThreadWaiter(HANDLE thread, DWORD timeout_ms, DWORD wake_mask);

  WAIT_ENDER WaitEnder() const;

 private:
  DWORD WaitOnce(HANDLE thread, DWORD timeout_ms, DWORD wake_mask);

  DWORD last_wait_ = WAIT_FAILED;
  bool quit_ = false;
};
