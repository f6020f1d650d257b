// The notification area ("tray") as records: a program adds, changes and
// deletes its icons with Shell_NotifyIcon; a view lists them and, for a
// person's click, posts the icon's callback message to its window
// (wParam: the icon's id; lParam: the mouse message, WM_RBUTTONUP or
// WM_LBUTTONDBLCLK), as the shell does. Icons of this process only.
#pragma once

#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win_types.h"

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATA {
  DWORD cbSize = sizeof(NOTIFYICONDATA);
  HWND hWnd = 0;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  UINT hIcon = 0;  // a resource number; nothing is drawn
  char szTip[64] = {};
};

// FALSE when adding an icon that is there, or changing or deleting one
// that is not (an icon is its window and id).
PLATFORM_EXPORT BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);

namespace lumora {

struct NotifyIcon {
  HWND owner = 0;
  UINT id = 0;
  UINT callback_message = 0;
  UINT icon = 0;
  std::string tip;
};

// The icons in the order they were added.
PLATFORM_EXPORT std::vector<NotifyIcon> NotifyIcons();

}  // namespace lumora
