// Window message numbers, the records that travel with messages, and the
// Win32 flag values the system's code passes, with their Win32 values.
//
// WPARAM and LPARAM are 32 bits wide (platform/win_types.h): a message that
// must carry a pointer carries a pointer token (platform/windows/message_param.h)
// and cannot leave its process. Only WM_COPYDATA carries data across.
#pragma once

#include <cstdint>

#include "platform/win_geometry.h"
#include "platform/win_types.h"

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // the clock's milliseconds, cut to 32 bits
  POINT pt;
};

// The data of a WM_COPYDATA. The receiver sees a copy that lives until its
// handler returns.
struct COPYDATASTRUCT {
  DWORD dwData;
  DWORD cbData;
  const void* lpData;
};

// The head of a WM_NOTIFY: the control that tells, and what.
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

// Message numbers.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;  // wParam: the window that gets the focus
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;  // lParam: pointer token of a const char*
constexpr UINT WM_GETTEXT = 0x000D;  // wParam: buffer size; lParam: token of a char*
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;  // result: an MA_ value
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_COPYDATA = 0x004A;     // wParam: sender window; lParam: token of a COPYDATASTRUCT
constexpr UINT WM_NOTIFY = 0x004E;       // wParam: control id; lParam: token of an NMHDR
constexpr UINT WM_HELP = 0x0053;         // lParam: token of a HELPINFO
constexpr UINT WM_CONTEXTMENU = 0x007B;  // wParam: the window clicked
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;  // wParam: MAKEWPARAM(id, notification); lParam: control
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;  // wParam: timer id
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
// RegisterWindowMessage hands out numbers in [kFirstRegisteredMessage,
// kLastRegisteredMessage].
constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;

// WM_MOUSEACTIVATE results.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// Button notification in the high word of a WM_COMMAND's wParam.
constexpr WORD BN_CLICKED = 0;

// Special windows.
constexpr HWND HWND_BROADCAST = 0xFFFF;
// As the window filter of GetMessage/PeekMessage: thread messages only.
constexpr HWND kThreadMessagesOnly = 0xFFFFFFFF;

// PeekMessage.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// SendMessageTimeout.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// ShowWindow.
constexpr INT SW_HIDE = 0;
constexpr INT SW_SHOWNORMAL = 1;
constexpr INT SW_SHOWMINIMIZED = 2;
constexpr INT SW_SHOWMAXIMIZED = 3;
constexpr INT SW_SHOW = 5;
constexpr INT SW_MINIMIZE = 6;
constexpr INT SW_MAXIMIZE = 3;
constexpr INT SW_RESTORE = 9;
// WM_SIZE's wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Window styles kept in the record.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_THICKFRAME = 0x00040000;

// Dialog and message-box results.
constexpr INT IDOK = 1;
constexpr INT IDCANCEL = 2;
constexpr INT IDABORT = 3;
constexpr INT IDRETRY = 4;
constexpr INT IDIGNORE = 5;
constexpr INT IDYES = 6;
constexpr INT IDNO = 7;
// The Help button of dialogs and property sheets.
constexpr INT IDHELP = 9;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>(v >> 16); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
  return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
