// The process's context-help mode; see context_help.h.
#include "platform/windows/context_help.h"

#include <memory>
#include <mutex>

#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"
#include "platform/windows/window_internal.h"

namespace lumora {
namespace {

// The window in the mode, by its record, so that a later window given the
// same handle is not taken for it.
std::mutex g_help_mu;
std::weak_ptr<internal::WindowRecord>* g_help_window =
    new std::weak_ptr<internal::WindowRecord>;  // guarded by g_help_mu

}  // namespace

void EnterContextHelp(HWND window) {
  std::shared_ptr<internal::WindowRecord> rec = internal::FindRecord(window);
  std::lock_guard<std::mutex> l(g_help_mu);
  *g_help_window = rec;
}

HWND ContextHelpWindow() {
  std::shared_ptr<internal::WindowRecord> rec;
  {
    std::lock_guard<std::mutex> l(g_help_mu);
    rec = g_help_window->lock();
  }
  return rec && internal::FindRecord(rec->hwnd) == rec ? rec->hwnd : 0;
}

void EndContextHelp() {
  std::lock_guard<std::mutex> l(g_help_mu);
  g_help_window->reset();
}

bool ClickForHelp(HWND control) {
  const HWND window = ContextHelpWindow();
  if (window == 0 || (control != window && !IsChild(window, control))) return false;
  {
    // Only the click that finds the mode still on ends it.
    std::lock_guard<std::mutex> l(g_help_mu);
    std::shared_ptr<internal::WindowRecord> rec = g_help_window->lock();
    if (!rec || rec->hwnd != window) return false;
    g_help_window->reset();
  }
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(control), control, 0, {}};
  ScopedParam token(&info);
  SendMessage(window, WM_HELP, 0, token.param());
  return true;
}

}  // namespace lumora
