// The help recorder and the help window a watching person sees.
#include "platform/controls/help.h"

#include <mutex>

#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

namespace lumora {
namespace {

std::mutex g_help_mu;
HelpRecorder* g_recorder = new HelpRecorder;  // guarded by g_help_mu

thread_local HWND t_help_window = 0;

constexpr UINT kIdcHelpFile = 100;
constexpr UINT kIdcHelpTopic = 101;

// A pop-up table is read to its closing pair; no dialog has this many
// controls, so a table without one is cut here.
constexpr int kMaxHelpPairs = 4096;

DWORD TopicOf(HWND window, const DWORD* help_ids) {
  if (help_ids == nullptr) return 0;
  const DWORD id = static_cast<DWORD>(GetDlgCtrlID(window));
  for (int i = 0; i < kMaxHelpPairs && help_ids[2 * i] != 0; ++i) {
    if (help_ids[2 * i] == id) return help_ids[2 * i + 1];
  }
  return 0;
}

std::string TopicText(const HelpRequest& r) {
  if (r.command == HELP_FINDER) return "Contents";
  if (r.command == HELP_KEY) return "Keyword " + r.keyword;
  if (r.topic == 0) return "No topic for this item";
  return "Topic " + std::to_string(r.topic);
}

void ShowHelpWindow(const HelpRequest& request) {
  HWND window = t_help_window;
  if (window == 0 || !IsWindow(window)) {
    window = CreateWindowWithHandler(
        "#32770", "Help", 0, 0, 0, [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
          if ((message == WM_COMMAND && LOWORD(wparam) == IDOK) || message == WM_CLOSE) {
            DestroyWindow(hwnd);
            return LRESULT{0};
          }
          if (message == WM_DESTROY && t_help_window == hwnd) t_help_window = 0;
          return DefWindowProc(hwnd, message, wparam, lparam);
        });
    if (window == 0) return;
    CreateWindowEx(0, "Static", "", WS_VISIBLE, 0, 0, 0, 0, window, kIdcHelpFile);
    CreateWindowEx(0, "Static", "", WS_VISIBLE, 0, 0, 0, 0, window, kIdcHelpTopic);
    CreateWindowEx(0, "Button", "OK", WS_VISIBLE, 0, 0, 0, 0, window, IDOK);
    t_help_window = window;
  }
  SetWindowText(GetDlgItem(window, kIdcHelpFile), ("Help file: " + request.file).c_str());
  SetWindowText(GetDlgItem(window, kIdcHelpTopic), TopicText(request).c_str());
  ShowWindow(window, SW_SHOW);
}

BOOL Deliver(const HelpRequest& request) {
  HelpRecorder recorder;
  {
    std::lock_guard<std::mutex> l(g_help_mu);
    recorder = *g_recorder;
  }
  if (recorder) recorder(request);
  if (PersonWatching()) ShowHelpWindow(request);
  return TRUE;
}

}  // namespace

void SetHelpRecorder(HelpRecorder recorder) {
  std::lock_guard<std::mutex> l(g_help_mu);
  *g_recorder = std::move(recorder);
}

HWND ThreadHelpWindow() {
  return t_help_window != 0 && IsWindow(t_help_window) ? t_help_window : 0;
}

}  // namespace lumora

namespace {

// A request for `file` from `window`; FALSE when there is no file, else
// what delivering the request, with `fill` applied, gives.
template <typename Fill>
BOOL Ask(HWND window, const char* file, UINT command, Fill fill) {
  if (file == nullptr || file[0] == '\0') return FALSE;
  lumora::HelpRequest request;
  request.file = file;
  request.command = command;
  request.window = window;
  fill(request);
  return lumora::Deliver(request);
}

}  // namespace

BOOL WinHelp(HWND window, const char* file, UINT command, const DWORD* help_ids) {
  return Ask(window, file, command, [&](lumora::HelpRequest& r) {
    if (command == HELP_WM_HELP || command == HELP_CONTEXTMENU) {
      r.topic = lumora::TopicOf(window, help_ids);
    }
  });
}

BOOL WinHelp(HWND window, const char* file, UINT command, const std::string& keyword) {
  return Ask(window, file, command, [&](lumora::HelpRequest& r) { r.keyword = keyword; });
}

BOOL WinHelpTopic(HWND window, const char* file, UINT command, DWORD topic) {
  return Ask(window, file, command, [&](lumora::HelpRequest& r) { r.topic = topic; });
}
