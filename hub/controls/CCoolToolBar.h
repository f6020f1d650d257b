// CCoolToolBar: a tool bar meant to sit in a rebar band. Its buttons are
// push buttons, child windows of the tool bar whose control id is their
// command (a separator is a gap and no window); their names, enabled and
// hidden states are set by the bar's owner. A click on a button is sent on
// to the frame as that command (WM_COMMAND, lParam the button), unless the
// button is disabled. The rebar draws the band; the tool bar also keeps
// its button bitmap, image and button sizes for layout.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hub/controls/kit_resources.h"
#include "platform/win_geometry.h"
#include "platform/win_types.h"
#include "platform/windows/gdi.h"

constexpr UINT ID_SEPARATOR = 0;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
// A separator's width in a horizontal layout.
constexpr LONG kSeparatorWidth = 8;

class CCoolBar;

class CCoolToolBar {
 public:
  CCoolToolBar();
  ~CCoolToolBar();
  CCoolToolBar(const CCoolToolBar&) = delete;
  CCoolToolBar& operator=(const CCoolToolBar&) = delete;

  // A child window of `parent` (a CCoolBar's window when `bar` is given).
  BOOL Create(HWND parent, DWORD style, UINT id, CCoolBar* bar = nullptr);
  void SetBitmap(const lumora::BitmapInfo& bitmap) { bitmap_ = bitmap; }
  // Replaces the buttons; each command but ID_SEPARATOR gets its button
  // window, enabled and unnamed. False when a window cannot be made.
  BOOL SetButtons(const UINT* ids, int count);
  void SetSizes(SIZE button, SIZE image);
  void ModifyStyle(DWORD remove, DWORD add) { style_ = (style_ & ~remove) | add; }
  // Hides or shows the button of `command`; false when there is none.
  BOOL HideButton(UINT command, BOOL hide);
  bool IsButtonHidden(UINT command) const;
  bool IsButtonEnabled(UINT command) const;
  // The name a person reads on the button (its tip, for an image button).
  BOOL SetButtonText(UINT command, const std::string& text);
  // Each button's enabled state from `enabled(command)`.
  void UpdateButtons(const std::function<bool(UINT)>& enabled);
  // The window of `command`'s button, or 0.
  HWND ButtonWindow(UINT command) const;
  // The command of the visible button at `point` (screen coordinates), or
  // 0 when none is there.
  UINT CommandAt(POINT point) const;

  // The width of the visible buttons side by side.
  LONG HorizontalWidth() const;
  // The frame whose commands the buttons' state follows in idle updates:
  // while the tool bar is visible, the rebar's parent when it sits in a
  // CCoolBar, else its parent; 0 while hidden.
  HWND GetUpdateTarget() const;

  HWND GetSafeHwnd() const { return m_hWnd; }
  SIZE button_size() const { return button_; }
  SIZE image_size() const { return image_; }
  DWORD style() const { return style_; }
  const lumora::BitmapInfo& bitmap() const { return bitmap_; }
  std::vector<UINT> commands() const;

 private:
  struct Button {
    UINT command;
    bool hidden;
    HWND window;  // 0 for a separator
  };

  // The rebar's parent when in a CCoolBar, else the parent.
  HWND Frame() const;
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // Places the visible buttons side by side from the tool bar's left edge.
  void LayOutButtons();
  Button* Find(UINT command);
  const Button* Find(UINT command) const;

  HWND m_hWnd = 0;
  CCoolBar* bar_ = nullptr;
  lumora::BitmapInfo bitmap_;
  SIZE button_{23, 22};
  SIZE image_{16, 15};
  DWORD style_ = 0;
  std::vector<Button> buttons_;
};
