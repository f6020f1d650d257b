// A setup program for the uninstaller's tests: it notes whether the helper
// library had already run (the stand-in application library's call log
// exists), shows a window titled "Confirm File Deletion" and records the
// first key it gets in the file argv[1], then ends. It gives up after a
// minute.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace {

void Log(const std::string& path, const std::string& line) {
  if (FILE* f = fopen(path.c_str(), "a")) {
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string log = argv[1];
  std::thread([] {
    sleep(60);
    _exit(3);
  }).detach();
  const bool cleaned =
      lumora::StatPath(lumora::RootDir() + "/calls.log") == lumora::PathKind::kFile;
  Log(log, cleaned ? "started after clean-up" : "started before clean-up");
  HWND hwnd = lumora::CreateWindowWithHandler(
      "#32770", "Confirm File Deletion", 0, 0, 0,
      [&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg != WM_KEYDOWN) return 0;
        char line[64];
        snprintf(line, sizeof line, "key %u %lx", static_cast<unsigned>(w),
                 static_cast<unsigned long>(static_cast<uint32_t>(l)));
        Log(log, line);
        PostQuitMessage(0);
        return 0;
      });
  if (hwnd == 0 || !lumora::PublishWindow(hwnd)) return 2;
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
  DestroyWindow(hwnd);
  return 0;
}
