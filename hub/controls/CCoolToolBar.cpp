// The tool bar of a rebar band; see CCoolToolBar.h.
#include "hub/controls/CCoolToolBar.h"

#include "platform/windows/message.h"
#include "platform/windows/window.h"

CCoolToolBar::CCoolToolBar() = default;

CCoolToolBar::~CCoolToolBar() {
  if (m_hWnd != 0 && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

BOOL CCoolToolBar::Create(HWND parent, DWORD style, UINT id, CCoolBar* bar) {
  m_hWnd = CreateWindowEx(0, "ToolbarWindow32", "", style, 0, 0, 0, 0, parent, id);
  bar_ = bar;
  if (m_hWnd == 0) return FALSE;
  lumora::SetWindowHandler(
      m_hWnd, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WindowProc(h, m, w, l); });
  return TRUE;
}

LRESULT CCoolToolBar::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wparam)) == BN_CLICKED) {
    const UINT command = LOWORD(static_cast<DWORD>(wparam));
    const Button* b = Find(command);
    // A click on a disabled button does nothing, as the frame's command
    // state says.
    if (b == nullptr || b->window == 0 || !IsWindowEnabled(b->window)) return 0;
    if (const HWND frame = Frame()) {
      SendMessage(frame, WM_COMMAND, command, static_cast<LPARAM>(b->window));
    }
    return 0;
  }
  if (message == WM_MOVE || message == WM_SIZE) LayOutButtons();
  return DefWindowProc(hwnd, message, wparam, lparam);
}

BOOL CCoolToolBar::SetButtons(const UINT* ids, int count) {
  for (const Button& b : buttons_) {
    if (b.window != 0) DestroyWindow(b.window);
  }
  buttons_.clear();
  BOOL ok = TRUE;
  for (int i = 0; i < count; ++i) {
    HWND window = 0;
    if (ids[i] != ID_SEPARATOR && m_hWnd != 0) {
      window = CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, button_.cx, button_.cy,
                              m_hWnd, ids[i]);
      if (window == 0) ok = FALSE;
    }
    buttons_.push_back(Button{ids[i], false, window});
  }
  LayOutButtons();
  return ok;
}

void CCoolToolBar::SetSizes(SIZE button, SIZE image) {
  button_ = button;
  image_ = image;
  LayOutButtons();
}

void CCoolToolBar::LayOutButtons() {
  RECT r{};
  if (m_hWnd == 0 || !GetWindowRect(m_hWnd, &r)) return;
  LONG x = r.left;
  for (const Button& b : buttons_) {
    if (b.hidden) continue;
    if (b.window != 0) MoveWindow(b.window, x, r.top, button_.cx, button_.cy, FALSE);
    x += b.command == ID_SEPARATOR ? kSeparatorWidth : button_.cx;
  }
}

CCoolToolBar::Button* CCoolToolBar::Find(UINT command) {
  if (command == ID_SEPARATOR) return nullptr;
  for (Button& b : buttons_) {
    if (b.command == command) return &b;
  }
  return nullptr;
}

const CCoolToolBar::Button* CCoolToolBar::Find(UINT command) const {
  return const_cast<CCoolToolBar*>(this)->Find(command);
}

BOOL CCoolToolBar::HideButton(UINT command, BOOL hide) {
  Button* b = Find(command);
  if (b == nullptr) return FALSE;
  b->hidden = hide != FALSE;
  if (b->window != 0) ShowWindow(b->window, b->hidden ? SW_HIDE : SW_SHOW);
  LayOutButtons();
  return TRUE;
}

bool CCoolToolBar::IsButtonHidden(UINT command) const {
  const Button* b = Find(command);
  return b != nullptr && b->hidden;
}

bool CCoolToolBar::IsButtonEnabled(UINT command) const {
  const Button* b = Find(command);
  return b != nullptr && b->window != 0 && IsWindowEnabled(b->window);
}

BOOL CCoolToolBar::SetButtonText(UINT command, const std::string& text) {
  const Button* b = Find(command);
  return b != nullptr && b->window != 0 && SetWindowText(b->window, text.c_str());
}

void CCoolToolBar::UpdateButtons(const std::function<bool(UINT)>& enabled) {
  for (const Button& b : buttons_) {
    if (b.window != 0) EnableWindow(b.window, enabled(b.command) ? TRUE : FALSE);
  }
}

HWND CCoolToolBar::ButtonWindow(UINT command) const {
  const Button* b = Find(command);
  return b != nullptr ? b->window : 0;
}

UINT CCoolToolBar::CommandAt(POINT point) const {
  for (const Button& b : buttons_) {
    RECT r{};
    if (b.hidden || b.window == 0 || !GetWindowRect(b.window, &r)) continue;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
      return b.command;
    }
  }
  return 0;
}

LONG CCoolToolBar::HorizontalWidth() const {
  LONG width = 0;
  for (const Button& b : buttons_) {
    if (b.hidden) continue;
    width += b.command == ID_SEPARATOR ? kSeparatorWidth : button_.cx;
  }
  return width;
}

HWND CCoolToolBar::Frame() const {
  if (m_hWnd == 0) return 0;
  const HWND parent = GetParent(m_hWnd);
  return bar_ != nullptr ? GetParent(parent) : parent;
}

HWND CCoolToolBar::GetUpdateTarget() const {
  if (m_hWnd == 0 || !IsWindowVisible(m_hWnd)) return 0;
  return Frame();
}

std::vector<UINT> CCoolToolBar::commands() const {
  std::vector<UINT> out;
  for (const Button& b : buttons_) out.push_back(b.command);
  return out;
}
