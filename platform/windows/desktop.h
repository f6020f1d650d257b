// The desktop the windows sit on: a screen, a work area, the cursor, the
// z-order of top-level windows (a topmost layer above the normal one), the
// foreground window, and the shell's registry of desktop toolbars.
//
// One desktop per user, shared by the user's processes: each process's
// top-level windows join the z-order at the top of the normal layer when the
// desktop first meets them, so later windows sit above earlier ones, and
// leave it with their process. Positioning and activating a published
// window of another process run in that process (platform/windows/window_endpoint.h),
// so its handlers see the messages; other processes' windows show in the
// z-order and the toolbar registry. Nothing is drawn: placing, ordering and
// activating are the records and the messages they send.
//
// Tests set the screen, the work area and the cursor (SetDesktopGeometry,
// SetCursorPos) and flip the taskbar's on-top state; ResetDesktop gives the
// defaults: a 1024 x 768 screen that is all work area.
#pragma once

#include <vector>

#include "platform/export.h"
#include "platform/win_geometry.h"
#include "platform/win_types.h"
#include "platform/windows/window.h"
#include "platform/windows/window_pos.h"

// Messages of positioning and activation.
constexpr UINT WM_WINDOWPOSCHANGING =
    0x0046;                            // lParam: token of a WINDOWPOS the handler may change
constexpr UINT WM_NCHITTEST = 0x0084;  // lParam: screen x, y; result: a hit code
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
// WM_ACTIVATE (platform/windows/window_messages.h): low word of wParam a WA_ state,
// high word non-zero when the window is minimised; lParam the other window.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;

// Signed screen coordinates of a point packed with MAKELPARAM.
constexpr INT GET_X_LPARAM(LPARAM lp) {
  return static_cast<int16_t>(static_cast<DWORD>(lp) & 0xFFFF);
}
constexpr INT GET_Y_LPARAM(LPARAM lp) { return static_cast<int16_t>(static_cast<DWORD>(lp) >> 16); }

constexpr DWORD WS_CAPTION = 0x00C00000;
// WM_SYSCOMMAND's wParam.
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_RESTORE = 0xF120;

// Hit codes.
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;

// Insert-after values of SetWindowPos.
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;
constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFEu;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_CHILD = 5;

constexpr UINT SPI_GETWORKAREA = 0x0030;

constexpr INT SM_CXSCREEN = 0;
constexpr INT SM_CYSCREEN = 1;
constexpr INT SM_CXBORDER = 5;
constexpr INT SM_CYBORDER = 6;
constexpr INT SM_CYCAPTION = 4;
constexpr INT SM_CXFRAME = 32;
constexpr INT SM_CYFRAME = 33;

// Changes the window's rectangle, z-order place and visibility as the flags
// allow. WM_WINDOWPOSCHANGING goes first and its handler may change the
// WINDOWPOS; WM_MOVE / WM_SIZE follow a changed rectangle, and
// WM_WINDOWPOSCHANGED ends it with the WINDOWPOS applied. Without
// SWP_NOACTIVATE a visible top-level window becomes the foreground window.
// A published top-level window of another process is placed by its
// process, within the cross-process bound; z-order only for top-level
// windows. SWP_ASYNCWINDOWPOS is accepted and carried out at once.
PLATFORM_EXPORT BOOL SetWindowPos(HWND hwnd, HWND insert_after, INT x, INT y, INT cx, INT cy,
                                  UINT flags);
// GW_HWNDFIRST / GW_HWNDLAST: the top and bottom of the z-order of
// `hwnd`'s siblings; GW_HWNDNEXT / GW_HWNDPREV: the one below / above;
// GW_CHILD: the first child. 0 when there is none.
PLATFORM_EXPORT HWND GetWindow(HWND hwnd, UINT command);
// The top of the z-order among `parent`'s children (0: top-level windows).
PLATFORM_EXPORT HWND GetTopWindow(HWND parent);
// The desktop itself: a window handle that no other window has, whose
// rectangle is the screen.
PLATFORM_EXPORT HWND GetDesktopWindow();
PLATFORM_EXPORT HWND GetForegroundWindow();
// Activates the top-level window of `hwnd`: it rises to the top of its
// layer; the old foreground window gets WM_ACTIVATE (WA_INACTIVE), then the
// new one WM_ACTIVATE (WA_ACTIVE). An owned pop-up (a WS_POPUP window under
// its owner) of this process becomes its top-level window's last active
// pop-up and gets WM_ACTIVATE (WA_ACTIVE) too. FALSE for no window or a
// hidden one.
PLATFORM_EXPORT BOOL SetForegroundWindow(HWND hwnd);
// The owned pop-up of `hwnd` activated last while it is still a shown
// window under it; else the window itself; 0 for no window.
PLATFORM_EXPORT HWND GetLastActivePopup(HWND hwnd);
PLATFORM_EXPORT BOOL IsZoomed(HWND hwnd);
PLATFORM_EXPORT BOOL GetCursorPos(POINT* point);
PLATFORM_EXPORT BOOL SetCursorPos(INT x, INT y);
// SPI_GETWORKAREA fills the RECT at `param`; other actions fail.
PLATFORM_EXPORT BOOL SystemParametersInfo(UINT action, UINT ui_param, void* param, UINT win_ini);
// The screen's size from the desktop; a fixed caption of 19, frames of 4
// and borders of 1 pixel; 0 for anything else.
PLATFORM_EXPORT INT GetSystemMetrics(INT index);

// The shell's desktop toolbars.
struct APPBARDATA {
  DWORD cbSize;
  HWND hWnd;
  UINT uCallbackMessage;
  UINT uEdge;
  RECT rc;
  LPARAM lParam;
};

constexpr DWORD ABM_NEW = 0;
constexpr DWORD ABM_REMOVE = 1;
constexpr DWORD ABM_QUERYPOS = 2;
constexpr DWORD ABM_SETPOS = 3;
constexpr DWORD ABM_GETSTATE = 4;
constexpr DWORD ABM_ACTIVATE = 6;
constexpr DWORD ABM_GETAUTOHIDEBAR = 7;
constexpr DWORD ABM_SETAUTOHIDEBAR = 8;
constexpr DWORD ABM_WINDOWPOSCHANGED = 9;

constexpr UINT ABE_LEFT = 0;
constexpr UINT ABE_TOP = 1;
constexpr UINT ABE_RIGHT = 2;
constexpr UINT ABE_BOTTOM = 3;

// Sent with the callback message: wParam the notification.
constexpr WPARAM ABN_STATECHANGE = 0;
constexpr WPARAM ABN_POSCHANGED = 1;
constexpr WPARAM ABN_FULLSCREENAPP = 2;  // lParam: TRUE opening, FALSE closing

constexpr UINT ABS_AUTOHIDE = 1;
constexpr UINT ABS_ALWAYSONTOP = 2;

// NEW registers the window with its callback message (FALSE when it is
// registered already); REMOVE ends that and gives the work area back.
// QUERYPOS moves rc off the strips other toolbars hold at its edge, keeping
// its size; SETPOS does the same, keeps rc as the toolbar's strip and
// shrinks the work area by it. SETAUTOHIDEBAR with lParam TRUE makes the
// window the auto-hide bar of uEdge (FALSE when another holds that edge),
// with FALSE drops it; auto-hide bars leave the work area alone.
// GETAUTOHIDEBAR gives that edge's holder or 0. GETSTATE gives
// ABS_ALWAYSONTOP while the taskbar is on top. Changes of the work area
// send ABN_POSCHANGED to the other toolbars.
PLATFORM_EXPORT UINT SHAppBarMessage(DWORD message, APPBARDATA* data);

namespace lumora {

// Test settings of the desktop.
PLATFORM_EXPORT void ResetDesktop();
// The screen and the work area before any toolbar takes its strip.
PLATFORM_EXPORT void SetDesktopGeometry(const RECT& screen, const RECT& work_area);
// Flips the taskbar's on-top state and tells every toolbar (ABN_STATECHANGE).
PLATFORM_EXPORT void SetTaskbarOnTop(bool on_top);
// Tells every toolbar that a full-screen window opened or closed.
PLATFORM_EXPORT void NotifyFullScreenApp(bool opening);
// The top-level windows in z-order, top first.
PLATFORM_EXPORT std::vector<HWND> ZOrder();
PLATFORM_EXPORT bool IsTopmost(HWND hwnd);

// A person's drag along `path` (screen points; the cursor follows it):
// WM_NCHITTEST at the first point decides the loop. A caption hit moves the
// window by the cursor's offset, a border hit moves that border;
// WM_ENTERSIZEMOVE, a position change per further point (its
// WM_WINDOWPOSCHANGING may alter the rectangle), WM_EXITSIZEMOVE. Returns
// false, with no loop, when the hit is neither caption nor border.
PLATFORM_EXPORT bool DragWindow(HWND hwnd, const std::vector<POINT>& path);

}  // namespace lumora
