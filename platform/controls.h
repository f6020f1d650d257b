// What controls tell their dialog, with the Win32 values: list, check-list,
// edit and tab-control notifications, the WM_NOTIFY header and the record
// of a help request. The records travel as pointer tokens
// (platform/message_param.h), so they never leave their process.
#pragma once

#include "platform/win_geometry.h"
#include "platform/win_types.h"

// WM_COMMAND notification codes (high word of wParam).
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD CLBN_CHKCHANGE = 40;
constexpr WORD EN_KILLFOCUS = 0x0200;

// WM_NOTIFY codes of a tab control: before the selection changes (a
// non-zero result refuses the change) and after it changed.
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

struct NMHDR {
  HWND hwndFrom;
  UINT idFrom;
  UINT code;
};

constexpr INT HELPINFO_WINDOW = 1;

// WM_HELP: the control the request is about.
struct HELPINFO {
  UINT cbSize;
  INT iContextType;
  INT iCtrlId;
  HWND hItemHandle;
  DWORD dwContextId;
  POINT MousePos;
};
