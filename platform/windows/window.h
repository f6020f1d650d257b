// Windows as records: a handle, a class name, a text (the title of a
// top-level window), a parent, a control id, a style, enabled and visible
// state, a rectangle, and for controls a check state and a list of items
// with a selection. Nothing is drawn.
//
// Handles are 32-bit ids in [0x10000, 2^24), unique among the windows of this
// user's processes (they are handed out in blocks from a counter in the
// runtime folder), so that a handle read from the settings store or a
// message names one window everywhere. A window belongs to the thread that
// made it; its procedure runs on that thread.
//
// A window of another process is reached only when that process published
// it (lumora::PublishWindow). A handle is the desktop's and reaches its
// window whatever installation (root) the window's program serves; a look-up
// by class or title (FindWindow, FindWindowEx without a parent) finds only
// windows of this installation, so that two installations that share a
// desktop each find their own programs. FindWindow, IsWindow, GetWindowText,
// GetClassName, GetWindowThreadProcessId, IsIconic, IsWindowVisible and
// ShowWindow then answer for it, MoveWindow, SetWindowPos and
// SetForegroundWindow (platform/windows/desktop.h) run in its process, and messages
// cross over (platform/windows/message.h). Its children and theirs answer too,
// whatever way their handles came: IsWindow, GetParent, GetDlgItem,
// GetDlgCtrlID, FindWindowEx under them, GetClassName, GetWindowText,
// GetMenu, GetWindowRect and GetWindowLong's style and id.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win_types.h"
#include "platform/windows/window_messages.h"
#include "platform/windows/window_types.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
  const char* lpszClassName;
  WNDPROC lpfnWndProc;
};

// Window longs.
constexpr INT GWL_STYLE = -16;
constexpr INT GWL_EXSTYLE = -20;
constexpr INT GWL_ID = -12;
constexpr INT GWL_USERDATA = -21;

// Registers a class's procedure; windows of an unregistered class use
// DefWindowProc. Returns 0 when the name is empty or taken.
PLATFORM_EXPORT WORD RegisterClass(const WNDCLASS* wc);

// Makes a window owned by the calling thread and sends it WM_CREATE; a
// result of -1 destroys it again and gives 0. A `parent` that is not a
// window of this process gives 0.
PLATFORM_EXPORT HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name,
                                    DWORD style, INT x, INT y, INT width, INT height, HWND parent,
                                    UINT id);

// Sends WM_DESTROY to the window and then to its children, forgets them all
// and their timers. Only windows of this process.
PLATFORM_EXPORT BOOL DestroyWindow(HWND hwnd);
PLATFORM_EXPORT BOOL IsWindow(HWND hwnd);

// The first top-level window whose class and text match (a null argument
// matches any), this process's first, then published windows of the user's
// other processes.
PLATFORM_EXPORT HWND FindWindow(const char* class_name, const char* window_name);
// The next child of `parent` after `child_after` that matches; `parent` 0
// walks the top-level windows as FindWindow does.
PLATFORM_EXPORT HWND FindWindowEx(HWND parent, HWND child_after, const char* class_name,
                                  const char* window_name);

PLATFORM_EXPORT HWND GetParent(HWND hwnd);
PLATFORM_EXPORT BOOL IsChild(HWND parent, HWND hwnd);
PLATFORM_EXPORT HWND GetDlgItem(HWND dialog, INT id);
PLATFORM_EXPORT INT GetDlgCtrlID(HWND hwnd);
// Copy at most max_count - 1 bytes and a NUL; return the bytes copied.
PLATFORM_EXPORT INT GetClassName(HWND hwnd, char* buffer, INT max_count);
PLATFORM_EXPORT INT GetWindowText(HWND hwnd, char* buffer, INT max_count);
PLATFORM_EXPORT INT GetWindowTextLength(HWND hwnd);
// Sends WM_SETTEXT; DefWindowProc stores the text.
PLATFORM_EXPORT BOOL SetWindowText(HWND hwnd, const char* text);
// Returns whether the window was disabled before.
PLATFORM_EXPORT BOOL EnableWindow(HWND hwnd, BOOL enable);
PLATFORM_EXPORT BOOL IsWindowEnabled(HWND hwnd);
// Returns whether the window was visible before.
PLATFORM_EXPORT BOOL ShowWindow(HWND hwnd, INT command);
PLATFORM_EXPORT BOOL IsWindowVisible(HWND hwnd);
PLATFORM_EXPORT BOOL IsIconic(HWND hwnd);
// Hiding or showing sends WM_SHOWWINDOW (wParam: shown); minimising,
// maximising and restoring send WM_SIZE with SIZE_MINIMIZED,
// SIZE_MAXIMIZED or SIZE_RESTORED (lParam: width and height).
PLATFORM_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rect);
// Sends WM_MOVE (lParam: x, y) when the position changed and WM_SIZE
// (SIZE_RESTORED, lParam: width, height) when the size changed.
PLATFORM_EXPORT BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint);
// The process's focus window. SetFocus sends WM_KILLFOCUS (wParam: the new
// focus) to the window that had the focus when the calling thread owns it
// (posts it otherwise), then WM_SETFOCUS (wParam: the window that had the
// focus) to a window of this process, and returns that window; 0 takes the
// focus away. GetFocus gives 0 once the window is gone.
PLATFORM_EXPORT HWND SetFocus(HWND hwnd);
PLATFORM_EXPORT HWND GetFocus();
// A window's menu (HMENU), a non-zero number the caller chooses; 0: none.
PLATFORM_EXPORT BOOL SetMenu(HWND hwnd, HMENU menu);
PLATFORM_EXPORT HMENU GetMenu(HWND hwnd);
PLATFORM_EXPORT LONG GetWindowLong(HWND hwnd, INT index);
PLATFORM_EXPORT LONG SetWindowLong(HWND hwnd, INT index, LONG value);
// The thread that owns the window; *process_id (may be null) its process.
PLATFORM_EXPORT DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

namespace lumora {

// Makes a window whose procedure is `handler`.
PLATFORM_EXPORT HWND CreateWindowWithHandler(const char* class_name, const char* window_name,
                                             DWORD style, HWND parent, UINT id,
                                             WindowHandler handler);
// Replaces the window's procedure; returns the one it had (empty for
// DefWindowProc), so that a subclass can pass messages on.
PLATFORM_EXPORT WindowHandler SetWindowHandler(HWND hwnd, WindowHandler handler);
// Calls the window's procedure on the calling thread, or DefWindowProc.
PLATFORM_EXPORT LRESULT CallWindowHandler(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Controls' state beyond the text.
PLATFORM_EXPORT INT GetCheck(HWND hwnd);
PLATFORM_EXPORT void SetCheck(HWND hwnd, INT check);
PLATFORM_EXPORT std::vector<std::string> GetListItems(HWND hwnd);
// Appends an item; returns its index, or -1 when hwnd is no window.
PLATFORM_EXPORT INT AddListItem(HWND hwnd, const std::string& item);
PLATFORM_EXPORT void ResetList(HWND hwnd);
PLATFORM_EXPORT INT GetListSelection(HWND hwnd);  // -1: none
// An index outside the list clears the selection and returns false.
PLATFORM_EXPORT bool SetListSelection(HWND hwnd, INT index);

// A spin's or slider's range and position (RangeState, window_types.h); a
// default state for a window that is none.
PLATFORM_EXPORT RangeState GetRangeState(HWND hwnd);
// Clamps the position into the range (min <= max).
PLATFORM_EXPORT void SetRangeState(HWND hwnd, const RangeState& state);

// Check lists: every list item also has a check state and a 32-bit datum
// (0 when added). An index outside the list reads 0 and sets nothing.
PLATFORM_EXPORT INT GetItemCheck(HWND hwnd, INT index);
PLATFORM_EXPORT bool SetItemCheck(HWND hwnd, INT index, INT check);
PLATFORM_EXPORT LONG GetItemData(HWND hwnd, INT index);
PLATFORM_EXPORT bool SetItemData(HWND hwnd, INT index, LONG data);

// A snapshot of a window of this process, for tests and diagnostics.
struct WindowInfo {
  HWND hwnd = 0;
  std::string class_name;
  std::string text;
  HWND parent = 0;
  UINT id = 0;
  DWORD style = 0;
  bool enabled = true;
  bool visible = false;
  RECT rect{};
  INT check = 0;
  std::vector<std::string> items;
  INT selection = -1;
  DWORD thread_id = 0;
};
PLATFORM_EXPORT std::optional<WindowInfo> DescribeWindow(HWND hwnd);

// This process's children of `parent` (0: its top-level windows), in the
// order they were made.
PLATFORM_EXPORT std::vector<HWND> ListWindows(HWND parent);

}  // namespace lumora
