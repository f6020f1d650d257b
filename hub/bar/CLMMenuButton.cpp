// The bar's menu button; see CLMMenuButton.h.
#include "hub/bar/CLMMenuButton.h"

#include "platform/message.h"
#include "platform/window.h"

namespace {
constexpr UINT kLButtonUp = 0x0202;
}  // namespace

LRESULT CLMMenuButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN) {
    pressed_ = true;
    // The menu runs inside this send; it has closed when the send returns.
    SendMessage(GetParent(m_hWnd), WM_COMMAND, kMenuCommand, 0);
    pressed_ = false;
    return 0;
  }
  if (message == kLButtonUp) pressed_ = false;
  return CDibButton::WindowProc(message, wparam, lparam);
}
