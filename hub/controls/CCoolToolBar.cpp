// The tool bar of a rebar band; see CCoolToolBar.h.
#include "hub/controls/CCoolToolBar.h"

#include "platform/window.h"

CCoolToolBar::CCoolToolBar() = default;

CCoolToolBar::~CCoolToolBar() {
  if (m_hWnd != 0 && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

BOOL CCoolToolBar::Create(HWND parent, DWORD style, UINT id, CCoolBar* bar) {
  m_hWnd = CreateWindowEx(0, "ToolbarWindow32", "", style, 0, 0, 0, 0, parent, id);
  bar_ = bar;
  if (m_hWnd == 0) return FALSE;
  return TRUE;
}

BOOL CCoolToolBar::SetButtons(const UINT* ids, int count) {
  buttons_.clear();
  for (int i = 0; i < count; ++i) buttons_.push_back(Button{ids[i], false});
  return TRUE;
}

void CCoolToolBar::SetSizes(SIZE button, SIZE image) {
  button_ = button;
  image_ = image;
}

BOOL CCoolToolBar::HideButton(UINT command, BOOL hide) {
  for (Button& b : buttons_) {
    if (b.command == command && command != ID_SEPARATOR) {
      b.hidden = hide != FALSE;
      return TRUE;
    }
  }
  return FALSE;
}

bool CCoolToolBar::IsButtonHidden(UINT command) const {
  for (const Button& b : buttons_) {
    if (b.command == command) return b.hidden;
  }
  return false;
}

LONG CCoolToolBar::HorizontalWidth() const {
  LONG width = 0;
  for (const Button& b : buttons_) {
    if (b.hidden) continue;
    width += b.command == ID_SEPARATOR ? kSeparatorWidth : button_.cx;
  }
  return width;
}

HWND CCoolToolBar::GetUpdateTarget() const {
  if (m_hWnd == 0 || !IsWindowVisible(m_hWnd)) return 0;
  const HWND parent = GetParent(m_hWnd);
  return bar_ != nullptr ? GetParent(parent) : parent;
}

std::vector<UINT> CCoolToolBar::commands() const {
  std::vector<UINT> out;
  for (const Button& b : buttons_) out.push_back(b.command);
  return out;
}
