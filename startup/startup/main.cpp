// TIV_STARTUP: the start-up program. One pass at a time: a second start-up
// waits on the mutex "Lumora Trovix Startup" until the first has finished,
// then does its own pass.
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/unique_handle.h"
#include "platform/windows/message.h"
#include "startup/startup/AStartupDlg.h"
#include "startup/startup/startup_texts.h"

int main(int argc, char** argv) {
  lumora::AdoptInstallRoot(argv);
  RegisterWindowMessage("TIV STARTUP.EXE DIE");
  const lumora::UniqueHandle mutex(CreateMutex(nullptr, FALSE, kStartupAppName));
  if (!mutex) return 1;
  const DWORD wait = WaitForSingleObject(mutex.get(), INFINITE);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return 1;
  AStartupDlg(std::vector<std::string>(argv + 1, argv + argc)).DoModal();
  ReleaseMutex(mutex.get());
  return 0;
}
