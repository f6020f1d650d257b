// A window's place as SetWindowPos (desktop.h) takes it and
// WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED carry it; apart from the
// desktop so that ShowWindow (window.cpp) can send one.
#pragma once

#include "platform/win_types.h"

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  INT x;
  INT y;
  INT cx;
  INT cy;
  UINT flags;
};

// SetWindowPos's flags: what of the WINDOWPOS to leave or to do.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
