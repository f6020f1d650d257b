// A second process that holds the dispatcher library, as the bar does: it
// uses the library once on its main thread, then runs its message loop.
// Each time it has taken a message (and first once it is ready) it writes
// whether the service of node index argv[1] in the library's search tree is
// active ("1" or "0") to the file argv[2].
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dispatcher/AUseDispatcher.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CDispatcherApp.h"
#include "platform/windows/message.h"

namespace {

void Report(const char* node, const std::string& file) {
  auto service =
      DispatcherApp().Server().Config().FindService(static_cast<uint32_t>(std::atoi(node)), false);
  const std::string temporary = file + ".new";
  std::ofstream(temporary) << (service != nullptr && service->LINKActive() ? "1" : "0");
  std::rename(temporary.c_str(), file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  AUseDispatcher dispatcher;
  Report(argv[1], argv[2]);
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    DispatchMessage(&msg);
    Report(argv[1], argv[2]);
  }
  return 0;
}
