// The desktop: screen, work area, cursor, z-order, foreground window and the
// shell's toolbar registry, with the positioning calls on window records.
//
// Locking: a DesktopHold guards the desktop state. It is taken before
// g_windows_mu (through the window calls) and never held while a message is
// sent.
#include "platform/windows/desktop.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include "platform/windows/desktop_state.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window_internal.h"

namespace {

constexpr HWND kDesktopHandle = 0xFFFF;  // below the range of window handles
using lumora::internal::AppBar;
using lumora::internal::AutoHideBar;
using lumora::internal::DesktopHold;
using lumora::internal::DesktopState;
using lumora::internal::ZEntry;

uint32_t OwnPid() { return static_cast<uint32_t>(getpid()); }

bool ProcessAlive(uint32_t pid) {
  return pid == OwnPid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool IsTopLevel(HWND hwnd) {
  auto rec = lumora::internal::FindRecord(hwnd);
  if (!rec) return false;
  std::lock_guard<std::mutex> l(lumora::internal::g_windows_mu);
  return rec->parent == 0 && !rec->destroying;
}

// Drops this process's windows that are gone and every entry of a process
// that is gone, and adds this process's top-level windows not met yet at
// the top of the normal layer, in the order they were made.
void SyncLocked(DesktopState* desk) {
  const std::vector<HWND> live = lumora::ListWindows(0);
  const std::unordered_set<HWND> alive(live.begin(), live.end());
  const uint32_t me = OwnPid();
  std::unordered_map<uint32_t, bool> others;
  const auto gone = [&](HWND h, uint32_t pid) {
    if (pid == me) return alive.count(h) == 0;
    auto it = others.find(pid);
    if (it == others.end()) it = others.emplace(pid, ProcessAlive(pid)).first;
    return !it->second;
  };
  std::erase_if(desk->zorder, [&](const ZEntry& e) { return gone(e.hwnd, e.pid); });
  std::unordered_set<HWND> known;
  for (const ZEntry& e : desk->zorder) {
    if (e.pid == me) known.insert(e.hwnd);
  }
  auto first_normal = std::find_if(desk->zorder.begin(), desk->zorder.end(),
                                   [](const ZEntry& e) { return !e.topmost; });
  for (HWND h : live) {
    if (known.count(h) != 0) continue;
    first_normal = desk->zorder.insert(first_normal, ZEntry{h, me, false});
  }
  std::erase_if(desk->bars, [&](const AppBar& b) { return gone(b.hwnd, b.pid); });
  for (AutoHideBar& a : desk->auto_hide) {
    if (a.hwnd != 0 && gone(a.hwnd, a.pid)) a = {};
  }
}

// Places `hwnd` per `after` in its layer. REQUIRES: `hwnd` in zorder.
void PlaceLocked(DesktopState* desk, HWND hwnd, HWND after) {
  auto& z = desk->zorder;
  auto it = std::find_if(z.begin(), z.end(), [hwnd](const ZEntry& e) { return e.hwnd == hwnd; });
  if (it == z.end()) return;
  ZEntry entry = *it;
  if (after == HWND_NOTOPMOST && !entry.topmost) return;
  z.erase(it);
  const auto first_normal = [&] {
    return std::find_if(z.begin(), z.end(), [](const ZEntry& e) { return !e.topmost; });
  };
  if (after == HWND_TOPMOST) {
    entry.topmost = true;
    z.insert(z.begin(), entry);
  } else if (after == HWND_NOTOPMOST) {
    entry.topmost = false;
    z.insert(first_normal(), entry);
  } else if (after == HWND_BOTTOM) {
    entry.topmost = false;
    z.push_back(entry);
  } else if (after == HWND_TOP) {
    z.insert(entry.topmost ? z.begin() : first_normal(), entry);
  } else {
    auto ref =
        std::find_if(z.begin(), z.end(), [after](const ZEntry& e) { return e.hwnd == after; });
    if (ref == z.end()) {
      z.insert(entry.topmost ? z.begin() : first_normal(), entry);
    } else {
      entry.topmost = ref->topmost;
      z.insert(ref + 1, entry);
    }
  }
}

RECT WorkAreaLocked(const DesktopState* desk, HWND except) {
  RECT wa = desk->base_work;
  for (const AppBar& b : desk->bars) {
    if (!b.has_strip || b.hwnd == except) continue;
    switch (b.edge) {
      case ABE_LEFT:
        wa.left = std::max(wa.left, b.strip.right);
        break;
      case ABE_TOP:
        wa.top = std::max(wa.top, b.strip.bottom);
        break;
      case ABE_RIGHT:
        wa.right = std::min(wa.right, b.strip.left);
        break;
      default:
        wa.bottom = std::min(wa.bottom, b.strip.top);
        break;
    }
  }
  return wa;
}

bool RegisteredLocked(const DesktopState* desk, HWND hwnd) {
  if (std::any_of(desk->bars.begin(), desk->bars.end(),
                  [hwnd](const AppBar& b) { return b.hwnd == hwnd; })) {
    return true;
  }
  return std::any_of(desk->auto_hide.begin(), desk->auto_hide.end(),
                     [hwnd](const AutoHideBar& a) { return a.hwnd == hwnd; });
}

// Moves rc off the strips of the other toolbars at its edge, keeping its size.
void QueryPosLocked(const DesktopState* desk, APPBARDATA* d) {
  const RECT wa = WorkAreaLocked(desk, d->hWnd);
  RECT& rc = d->rc;
  LONG shift_x = 0;
  LONG shift_y = 0;
  switch (d->uEdge) {
    case ABE_LEFT:
      shift_x = std::max<LONG>(0, wa.left - rc.left);
      break;
    case ABE_TOP:
      shift_y = std::max<LONG>(0, wa.top - rc.top);
      break;
    case ABE_RIGHT:
      shift_x = std::min<LONG>(0, wa.right - rc.right);
      break;
    default:
      shift_y = std::min<LONG>(0, wa.bottom - rc.bottom);
      break;
  }
  rc.left += shift_x;
  rc.right += shift_x;
  rc.top += shift_y;
  rc.bottom += shift_y;
}

struct Notice {
  HWND hwnd;
  UINT message;
};

std::vector<Notice> ListenersLocked(const DesktopState* desk, HWND except) {
  std::vector<Notice> out;
  for (const AppBar& b : desk->bars) {
    if (b.hwnd != except && b.callback != 0) out.push_back({b.hwnd, b.callback});
  }
  for (const AutoHideBar& a : desk->auto_hide) {
    if (a.hwnd == 0 || a.hwnd == except || a.callback == 0) continue;
    const bool dup =
        std::any_of(out.begin(), out.end(), [&](const Notice& n) { return n.hwnd == a.hwnd; });
    if (!dup) out.push_back({a.hwnd, a.callback});
  }
  return out;
}

void Tell(const std::vector<Notice>& to, WPARAM notification, LPARAM lparam) {
  for (const Notice& n : to) SendMessage(n.hwnd, n.message, notification, lparam);
}

void SendActivate(HWND to, WORD state, HWND other) {
  if (to == 0 || !IsWindow(to)) return;
  SendMessage(to, WM_ACTIVATE, MAKEWPARAM(state, IsIconic(to) ? 1 : 0), static_cast<LPARAM>(other));
}

HWND TopLevelOf(HWND hwnd) {
  HWND top = hwnd;
  for (HWND p = GetParent(top); p != 0; p = GetParent(top)) top = p;
  return top;
}

// A pop-up its owner holds: a WS_POPUP window under a parent.
bool IsOwnedPopup(HWND hwnd) {
  return GetParent(hwnd) != 0 && (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & WS_POPUP);
}

}  // namespace

namespace lumora::internal {

// The screen, for GetWindowRect of the desktop window.
bool DesktopRect(HWND hwnd, RECT* rect) {
  if (hwnd != kDesktopHandle) return false;
  DesktopHold desk;
  *rect = desk->screen;
  return true;
}

}  // namespace lumora::internal

BOOL SetWindowPos(HWND hwnd, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags) {
  if (!lumora::internal::FindRecord(hwnd)) {
    BOOL done = FALSE;
    return lumora::internal::RemotePosition(hwnd, insert_after, x, y, cx, cy, flags, &done) ? done
                                                                                            : FALSE;
  }
  RECT old{};
  if (!GetWindowRect(hwnd, &old)) return FALSE;
  WINDOWPOS wp{hwnd, insert_after, x, y, cx, cy, flags};
  if ((flags & SWP_NOMOVE) != 0) {
    wp.x = old.left;
    wp.y = old.top;
  }
  if ((flags & SWP_NOSIZE) != 0) {
    wp.cx = old.right - old.left;
    wp.cy = old.bottom - old.top;
  }
  {
    lumora::ScopedParam p(&wp);
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, p.param());
  }
  if (!IsWindow(hwnd)) return FALSE;
  if ((wp.flags & SWP_NOMOVE) == 0 || (wp.flags & SWP_NOSIZE) == 0) {
    const INT nx = (wp.flags & SWP_NOMOVE) != 0 ? old.left : wp.x;
    const INT ny = (wp.flags & SWP_NOMOVE) != 0 ? old.top : wp.y;
    const INT ncx = (wp.flags & SWP_NOSIZE) != 0 ? old.right - old.left : wp.cx;
    const INT ncy = (wp.flags & SWP_NOSIZE) != 0 ? old.bottom - old.top : wp.cy;
    MoveWindow(hwnd, nx, ny, std::max(ncx, 0), std::max(ncy, 0), TRUE);
  }
  const bool top_level = IsTopLevel(hwnd);
  if ((wp.flags & SWP_NOZORDER) == 0 && top_level) {
    DesktopHold desk;
    SyncLocked(&desk.state());
    PlaceLocked(&desk.state(), hwnd, wp.hwndInsertAfter);
  }
  if ((wp.flags & SWP_SHOWWINDOW) != 0) ShowWindow(hwnd, SW_SHOW);
  if ((wp.flags & SWP_HIDEWINDOW) != 0) ShowWindow(hwnd, SW_HIDE);
  if ((wp.flags & SWP_NOACTIVATE) == 0 && top_level && IsWindowVisible(hwnd)) {
    SetForegroundWindow(hwnd);
  }
  {
    lumora::ScopedParam p(&wp);
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, p.param());
  }
  return TRUE;
}

HWND GetWindow(HWND hwnd, UINT command) {
  if (command == GW_CHILD) {
    const std::vector<HWND> kids = lumora::ListWindows(hwnd);
    return kids.empty() ? 0 : kids.front();
  }
  if (!IsWindow(hwnd)) return 0;
  const HWND parent = GetParent(hwnd);
  std::vector<HWND> order;
  if (parent == 0) {
    order = lumora::ZOrder();
  } else {
    order = lumora::ListWindows(parent);
  }
  auto it = std::find(order.begin(), order.end(), hwnd);
  if (it == order.end() || order.empty()) return 0;
  switch (command) {
    case GW_HWNDFIRST:
      return order.front();
    case GW_HWNDLAST:
      return order.back();
    case GW_HWNDNEXT:
      return it + 1 == order.end() ? 0 : *(it + 1);
    case GW_HWNDPREV:
      return it == order.begin() ? 0 : *(it - 1);
    default:
      return 0;
  }
}

HWND GetTopWindow(HWND parent) {
  const std::vector<HWND> order = parent == 0 ? lumora::ZOrder() : lumora::ListWindows(parent);
  return order.empty() ? 0 : order.front();
}

HWND GetDesktopWindow() { return kDesktopHandle; }

HWND GetForegroundWindow() {
  HWND fg;
  {
    DesktopHold desk;
    fg = desk->foreground;
  }
  return IsWindow(fg) ? fg : 0;
}

BOOL SetForegroundWindow(HWND hwnd) {
  const HWND top = TopLevelOf(hwnd);
  if (!lumora::internal::FindRecord(hwnd)) {
    BOOL done = FALSE;
    return hwnd != 0 && lumora::internal::RemoteForeground(top, &done) ? done : FALSE;
  }
  if (!IsWindowVisible(top)) return FALSE;
  HWND old;
  {
    DesktopHold desk;
    SyncLocked(&desk.state());
    old = desk->foreground;
    desk->foreground = top;
    PlaceLocked(&desk.state(), top, HWND_TOP);
  }
  if (old != top) {
    SendActivate(old, WA_INACTIVE, top);
    SendActivate(top, WA_ACTIVE, old);
  }
  if (hwnd != top && IsOwnedPopup(hwnd)) {
    if (auto rec = lumora::internal::FindRecord(top)) {
      std::lock_guard<std::mutex> l(lumora::internal::g_windows_mu);
      rec->last_popup = hwnd;
    }
    SendActivate(hwnd, WA_ACTIVE, old);
  }
  return TRUE;
}

HWND GetLastActivePopup(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  HWND popup = 0;
  if (auto rec = lumora::internal::FindRecord(hwnd)) {
    std::lock_guard<std::mutex> l(lumora::internal::g_windows_mu);
    popup = rec->last_popup;
  }
  if (popup == 0) return hwnd;
  const bool usable = IsWindow(popup) && IsWindowVisible(popup) && TopLevelOf(popup) == hwnd;
  return usable ? popup : hwnd;
}

BOOL IsZoomed(HWND hwnd) {
  return IsWindow(hwnd) && (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & WS_MAXIMIZE) != 0
             ? TRUE
             : FALSE;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  DesktopHold desk;
  *point = desk->cursor;
  return TRUE;
}

BOOL SetCursorPos(INT x, INT y) {
  DesktopHold desk;
  desk->cursor = POINT{x, y};
  return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWORKAREA || param == nullptr) return FALSE;
  DesktopHold desk;
  SyncLocked(&desk.state());
  *static_cast<RECT*>(param) = WorkAreaLocked(&desk.state(), 0);
  return TRUE;
}

INT GetSystemMetrics(INT index) {
  switch (index) {
    case SM_CXSCREEN: {
      DesktopHold desk;
      return desk->screen.right - desk->screen.left;
    }
    case SM_CYSCREEN: {
      DesktopHold desk;
      return desk->screen.bottom - desk->screen.top;
    }
    case SM_CYCAPTION:
      return 19;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    default:
      return 0;
  }
}

UINT SHAppBarMessage(DWORD message, APPBARDATA* data) {
  if (data == nullptr) return FALSE;
  std::vector<Notice> tell;
  UINT result = FALSE;
  {
    DesktopHold desk;
    SyncLocked(&desk.state());
    const HWND h = data->hWnd;
    auto bar = std::find_if(desk->bars.begin(), desk->bars.end(),
                            [h](const AppBar& b) { return b.hwnd == h; });
    switch (message) {
      case ABM_NEW:
        if (!IsWindow(h) || bar != desk->bars.end()) break;
        desk->bars.push_back(AppBar{h, OwnPid(), data->uCallbackMessage, ABE_TOP, false, {}});
        result = TRUE;
        break;
      case ABM_REMOVE:
        if (bar == desk->bars.end()) break;
        if (bar->has_strip) tell = ListenersLocked(&desk.state(), h);
        desk->bars.erase(bar);
        result = TRUE;
        break;
      case ABM_QUERYPOS:
        if (data->uEdge > ABE_BOTTOM || !RegisteredLocked(&desk.state(), h)) break;
        QueryPosLocked(&desk.state(), data);
        result = TRUE;
        break;
      case ABM_SETPOS:
        if (data->uEdge > ABE_BOTTOM || !RegisteredLocked(&desk.state(), h)) break;
        QueryPosLocked(&desk.state(), data);
        if (bar != desk->bars.end()) {
          bar->edge = data->uEdge;
          bar->strip = data->rc;
          bar->has_strip = true;
          tell = ListenersLocked(&desk.state(), h);
        }
        result = TRUE;
        break;
      case ABM_GETSTATE:
        result = desk->taskbar_on_top ? ABS_ALWAYSONTOP : 0;
        break;
      case ABM_ACTIVATE:
      case ABM_WINDOWPOSCHANGED:
        result = RegisteredLocked(&desk.state(), h) ? TRUE : FALSE;
        break;
      case ABM_GETAUTOHIDEBAR:
        if (data->uEdge <= ABE_BOTTOM) result = desk->auto_hide[data->uEdge].hwnd;
        break;
      case ABM_SETAUTOHIDEBAR: {
        if (data->uEdge > ABE_BOTTOM || !IsWindow(h)) break;
        AutoHideBar& slot = desk->auto_hide[data->uEdge];
        if (data->lParam != 0) {
          if (slot.hwnd != 0 && slot.hwnd != h) break;
          slot = AutoHideBar{h, OwnPid(), data->uCallbackMessage};
          result = TRUE;
        } else if (slot.hwnd == h) {
          slot = {};
          result = TRUE;
        }
        break;
      }
      default:
        break;
    }
  }
  Tell(tell, ABN_POSCHANGED, 0);
  return result;
}

namespace lumora {

void ResetDesktop() {
  DesktopHold desk;
  desk.state() = DesktopState();
}

void SetDesktopGeometry(const RECT& screen, const RECT& work_area) {
  std::vector<Notice> tell;
  {
    DesktopHold desk;
    SyncLocked(&desk.state());
    desk->screen = screen;
    desk->base_work = work_area;
    tell = ListenersLocked(&desk.state(), 0);
  }
  Tell(tell, ABN_POSCHANGED, 0);
}

void SetTaskbarOnTop(bool on_top) {
  std::vector<Notice> tell;
  {
    DesktopHold desk;
    SyncLocked(&desk.state());
    desk->taskbar_on_top = on_top;
    tell = ListenersLocked(&desk.state(), 0);
  }
  Tell(tell, ABN_STATECHANGE, 0);
}

void NotifyFullScreenApp(bool opening) {
  std::vector<Notice> tell;
  {
    DesktopHold desk;
    SyncLocked(&desk.state());
    tell = ListenersLocked(&desk.state(), 0);
  }
  Tell(tell, ABN_FULLSCREENAPP, opening ? TRUE : FALSE);
}

std::vector<HWND> ZOrder() {
  DesktopHold desk;
  SyncLocked(&desk.state());
  std::vector<HWND> out;
  out.reserve(desk->zorder.size());
  for (const ZEntry& e : desk->zorder) out.push_back(e.hwnd);
  return out;
}

bool IsTopmost(HWND hwnd) {
  DesktopHold desk;
  SyncLocked(&desk.state());
  return std::any_of(desk->zorder.begin(), desk->zorder.end(),
                     [hwnd](const ZEntry& e) { return e.hwnd == hwnd && e.topmost; });
}

bool DragWindow(HWND hwnd, const std::vector<POINT>& path) {
  if (path.empty() || !IsWindow(hwnd)) return false;
  const POINT start = path.front();
  SetCursorPos(start.x, start.y);
  const LRESULT hit = SendMessage(
      hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(start.x), static_cast<WORD>(start.y)));
  const bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
  const bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
  const bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
  const bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
  const bool move = hit == HTCAPTION;
  if (!move && !left && !right && !top && !bottom) return false;
  RECT from{};
  GetWindowRect(hwnd, &from);
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  for (size_t i = 1; i < path.size() && IsWindow(hwnd); ++i) {
    const POINT p = path[i];
    SetCursorPos(p.x, p.y);
    const LONG dx = p.x - start.x;
    const LONG dy = p.y - start.y;
    RECT r = from;
    if (move) {
      r = RECT{from.left + dx, from.top + dy, from.right + dx, from.bottom + dy};
    } else {
      if (left) r.left = std::min(from.left + dx, from.right);
      if (right) r.right = std::max(from.right + dx, from.left);
      if (top) r.top = std::min(from.top + dy, from.bottom);
      if (bottom) r.bottom = std::max(from.bottom + dy, from.top);
    }
    SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
  return true;
}

}  // namespace lumora
