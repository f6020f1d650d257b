// A stand-in for the product's programs in the process-control tests. Its
// role follows its own file name: TIV_BRINDO (the indexer), ZentaHub (the
// hub), TIV_RUN (the launcher) or TIV_QUILL (the converter, no window). It publishes the window its
// role is found by, appends "args ..." and every WM_APP message it gets ("msg n w l") to
// <root>/<name>.log, and ends as that program does on its quit message.
// The hub, once its window is gone, sends kClosingNote to the indexer's
// window when there is one, as the bar's end sends to every window, and
// logs "indexer answered R" or "indexer did not answer"; it waits for the
// answer up to a minute, so that only a sender that never answers fails it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace {

constexpr UINT kClosingNote = WM_USER + 1;
constexpr UINT kClosingNoteWaitMs = 60000;

std::string log_path;

void Log(const std::string& line) {
  if (FILE* f = fopen(log_path.c_str(), "a")) {
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = std::filesystem::path(lumora::ModuleFileName(nullptr)).filename();
  log_path = lumora::RootDir() + "/" + name + ".log";
  std::string args = "args";
  for (int i = 1; i < argc; ++i) args += std::string(" ") + argv[i];
  Log(args);

  if (name == "TIV_QUILL") {  // the converter has no window
    Log("ready");
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
  }
  const char* title = name == "TIV_BRINDO" ? "Lumora Trovix Indexer"
                      : name == "ZentaHub" ? "Lumora Trovix"
                                           : "Lumora Trovix - Run";
  // The quit message and whether its check value is tested.
  const UINT quit = name == "TIV_BRINDO" ? 0x8001 : name == "ZentaHub" ? 0x800E : 0x8008;
  const bool checked = name != "ZentaHub";
  HWND hwnd = lumora::CreateWindowWithHandler(
      "PeerWindow", title, 0, 0, 0, [&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg < 0x8000 || msg > 0xBFFF) return 0;
        char line[64];
        snprintf(line, sizeof line, "msg %u %lx %lx", msg - 0x8000, static_cast<unsigned long>(w),
                 static_cast<unsigned long>(l));
        Log(line);
        const DWORD check = 0xC0000 + (quit - 0x8000);
        if (msg == quit && (!checked || (w == check && static_cast<DWORD>(l) == check)))
          PostQuitMessage(0);
        return 1;
      });
  if (hwnd == 0 || !lumora::PublishWindow(hwnd)) return 2;
  Log("ready");
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
  DestroyWindow(hwnd);
  if (name == "ZentaHub") {
    if (HWND indexer = FindWindow(nullptr, "Lumora Trovix Indexer")) {
      lumora::SetCrossProcessTimeout(kClosingNoteWaitMs);
      DWORD result = 0;
      if (SendMessageTimeout(indexer, kClosingNote, 0, 0, SMTO_NORMAL, kClosingNoteWaitMs,
                             &result)) {
        Log("indexer answered " + std::to_string(result));
      } else {
        Log("indexer did not answer");
      }
    }
  }
  return 0;
}
