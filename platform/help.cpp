// The help recorder.
#include "platform/help.h"

#include <mutex>

#include "platform/window.h"

namespace lumora {
namespace {

std::mutex g_help_mu;
HelpRecorder* g_recorder = new HelpRecorder;  // guarded by g_help_mu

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

void Record(const HelpRequest& request) {
  HelpRecorder recorder;
  {
    std::lock_guard<std::mutex> l(g_help_mu);
    recorder = *g_recorder;
  }
  if (recorder) recorder(request);
}

}  // namespace

void SetHelpRecorder(HelpRecorder recorder) {
  std::lock_guard<std::mutex> l(g_help_mu);
  *g_recorder = std::move(recorder);
}

}  // namespace lumora

BOOL WinHelp(HWND window, const char* file, UINT command, const DWORD* help_ids) {
  if (file == nullptr || file[0] == '\0') return FALSE;
  lumora::HelpRequest request;
  request.file = file;
  request.command = command;
  request.window = window;
  if (command == HELP_WM_HELP || command == HELP_CONTEXTMENU) {
    request.topic = lumora::TopicOf(window, help_ids);
  }
  lumora::Record(request);
  return TRUE;
}

BOOL WinHelp(HWND window, const char* file, UINT command, const std::string& keyword) {
  if (file == nullptr || file[0] == '\0') return FALSE;
  lumora::HelpRequest request;
  request.file = file;
  request.command = command;
  request.window = window;
  request.keyword = keyword;
  lumora::Record(request);
  return TRUE;
}
