// The bar's menu button; see CLMMenuButton.h.
#include "hub/bar/CLMMenuButton.h"

#include "platform/windows/message.h"
#include "platform/windows/paint.h"
#include "platform/windows/window.h"

namespace {
constexpr UINT kLButtonUp = 0x0202;
}  // namespace

void CLMMenuButton::SetPressed(bool pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  if (m_hWnd != 0) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CLMMenuButton::OpenMenu() {
  SetPressed(true);
  // The menu runs inside this send; it has closed when the send returns.
  SendMessage(GetParent(m_hWnd), WM_COMMAND, kMenuCommand, 0);
  SetPressed(false);
}

void CLMMenuButton::DrawItem(const DRAWITEMSTRUCT* dis) {
  if (!pressed_) {
    CDibButton::DrawItem(dis);
    return;
  }
  DRAWITEMSTRUCT pressed = *dis;
  pressed.itemState = ODS_SELECTED;
  CDibButton::DrawItem(&pressed);
}

LRESULT CLMMenuButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN) {
    OpenMenu();
    return 0;
  }
  if (message == kLButtonUp) SetPressed(false);
  return CDibButton::WindowProc(message, wparam, lparam);
}
