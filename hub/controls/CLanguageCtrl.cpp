// The language display; see CLanguageCtrl.h.
#include "hub/controls/CLanguageCtrl.h"

#include "platform/windows/message.h"
#include "platform/windows/window.h"

BOOL CLanguageCtrl::SubclassDlgItem(UINT id, HWND parent) {
  const HWND control = GetDlgItem(parent, static_cast<INT>(id));
  return control != 0 && HookWindow(control);
}

LRESULT CLanguageCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDBLCLK) {
    SendMessage(GetParent(m_hWnd), WM_COMMAND, kLanguageCommand, 0);
    return 0;
  }
  return CSubclassWnd::WindowProc(message, wparam, lparam);
}
