// What DefWindowProc keeps for a window's look, by message: its small and
// large icons, its font (platform/windows/gdi.h), a button's bitmap and icon, a
// combo box's drop-down width. Nothing is drawn; a window that handles
// none of these messages still answers what was set. Icons are their
// resource numbers; nothing is loaded or freed.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

using HICON = uint32_t;

constexpr UINT WM_SETFONT = 0x0030;  // wParam: HFONT; lParam: redraw
constexpr UINT WM_GETFONT = 0x0031;  // result: the HFONT set, 0 for the system font
constexpr UINT WM_GETICON = 0x007F;  // wParam: ICON_SMALL or ICON_BIG; result: the HICON
// wParam: ICON_SMALL or ICON_BIG; lParam: HICON; result: the previous one.
constexpr UINT WM_SETICON = 0x0080;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// A button's image: wParam IMAGE_BITMAP or IMAGE_ICON; BM_SETIMAGE's
// lParam is the handle, its result the previous one.
constexpr UINT BM_GETIMAGE = 0x00F6;
constexpr UINT BM_SETIMAGE = 0x00F7;
constexpr WPARAM IMAGE_BITMAP = 0;
constexpr WPARAM IMAGE_ICON = 1;

// A combo box's drop-down list width in pixels; unset (0) reads as the
// combo box's own width, a negative one is 0. CB_SETDROPPEDWIDTH returns
// the width set.
constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;

// Sent to top-level windows when the system palette changed; wParam: the
// window that changed it.
constexpr UINT WM_PALETTECHANGED = 0x0311;
