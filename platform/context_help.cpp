// The process's context-help mode; see context_help.h.
#include "platform/context_help.h"

#include <atomic>

#include "platform/controls.h"
#include "platform/message.h"
#include "platform/message_param.h"
#include "platform/window.h"

namespace lumora {
namespace {

std::atomic<HWND> g_help_window{0};

}  // namespace

void EnterContextHelp(HWND window) { g_help_window = window; }

HWND ContextHelpWindow() {
  const HWND window = g_help_window.load();
  return window != 0 && IsWindow(window) ? window : 0;
}

void EndContextHelp() { g_help_window = 0; }

bool ClickForHelp(HWND control) {
  const HWND window = ContextHelpWindow();
  if (window == 0 || (control != window && !IsChild(window, control))) return false;
  // Only the click that finds the mode still on ends it.
  HWND expected = window;
  if (!g_help_window.compare_exchange_strong(expected, 0)) return false;
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(control), control, 0, {}};
  ScopedParam token(&info);
  SendMessage(window, WM_HELP, 0, token.param());
  return true;
}

}  // namespace lumora
