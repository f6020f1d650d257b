// CCoolToolBar: a tool bar meant to sit in a rebar band. The tool bar is a
// model of buttons and sizes: its button bitmap, image and button size,
// buttons (commands; 0 is a separator) with their hidden state, and the
// horizontal width that layout gives it.
#pragma once

#include <vector>

#include "hub/controls/kit_resources.h"
#include "platform/gdi.h"
#include "platform/win_geometry.h"
#include "platform/win_types.h"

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
  BOOL SetButtons(const UINT* ids, int count);
  void SetSizes(SIZE button, SIZE image);
  void ModifyStyle(DWORD remove, DWORD add) { style_ = (style_ & ~remove) | add; }
  // Hides or shows the button of `command`; false when there is none.
  BOOL HideButton(UINT command, BOOL hide);
  bool IsButtonHidden(UINT command) const;

  // The width of the visible buttons side by side.
  LONG HorizontalWidth() const;
  // The frame whose commands the buttons' state follows in idle updates:
  // while the tool bar is visible, the rebar's parent when it sits in a
  // CCoolBar, else its parent; 0 while hidden. (The rebar draws the band;
  // the tool bar draws nothing of its own.)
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
  };

  HWND m_hWnd = 0;
  CCoolBar* bar_ = nullptr;
  lumora::BitmapInfo bitmap_;
  SIZE button_{23, 22};
  SIZE image_{16, 15};
  DWORD style_ = 0;
  std::vector<Button> buttons_;
};
