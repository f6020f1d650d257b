// The bar's placement: attached, docked (with auto-hide and its slides) or
// floating, and the drags between them.
#include "hub/bar/CPCWndZentaBar.h"

#include <algorithm>

#include "platform/kernel/clock.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"

std::atomic<bool> g_bScopeTreeOpen{false};
std::atomic<long> g_lSelectedScopeId{0};

UINT AbdCallbackMessage() {
  static const UINT message = RegisterWindowMessage("ABD_callbackMessage");
  return message;
}

namespace {

constexpr int kSnapInflate = 5;  // the cursor counts as over the bar this far out

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool AllZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

bool Intersects(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

RECT Inflated(RECT r, LONG dx, LONG dy) {
  r.left -= dx;
  r.right += dx;
  r.top -= dy;
  r.bottom += dy;
  return r;
}

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT Clipped(const RECT& r, const RECT& to) {
  return RECT{std::max(r.left, to.left), std::max(r.top, to.top), std::min(r.right, to.right),
              std::min(r.bottom, to.bottom)};
}

RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

RECT CurrentWorkArea() {
  RECT r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

HWND TopLevelOf(HWND hwnd) {
  HWND top = hwnd;
  for (HWND p = GetParent(top); p != 0; p = GetParent(top)) top = p;
  return top;
}

bool IsBorderHit(LRESULT hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }

}  // namespace

CPCWndZentaBar::CPCWndZentaBar(BrowserIdentifier identify) : m_pIdentify(identify) {
  AbdCallbackMessage();
  ReadWorkArea();
}

CPCWndZentaBar::~CPCWndZentaBar() {
  if (m_hWnd != 0 && IsWindow(m_hWnd)) {
    Register(FALSE);
    const HWND hwnd = m_hWnd;
    m_hWnd = 0;
    lumora::SetWindowHandler(hwnd, nullptr);
    DestroyWindow(hwnd);
  }
}

BOOL CPCWndZentaBar::Create(const RECT& rect) {
  m_hWnd = lumora::CreateWindowWithHandler(
      "#32770", "", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 0,
      [this](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (m_hWnd == 0) m_hWnd = hwnd;  // WM_CREATE comes before the handle is returned
        return WindowProc(message, wparam, lparam);
      });
  if (m_hWnd == 0) return FALSE;
  MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
  return OnInitDialog();
}

BOOL CPCWndZentaBar::OnInitDialog() {
  SetWindowText(m_hWnd, "Lumora Trovix");
  SetWindowLong(
      m_hWnd, GWL_STYLE,
      static_cast<LONG>(static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_STYLE)) & ~WS_CAPTION));
  m_rcFloat = WindowRect(m_hWnd);
  m_rcFloat.bottom -= GetSystemMetrics(SM_CYCAPTION);
  m_nAttachedHeight = m_nDockedHeight = m_rcFloat.bottom - m_rcFloat.top;
  return TRUE;
}

int CPCWndZentaBar::GetThickness(int edge) {
  return edge == 0 || edge == 2 ? GetBarWidth(FALSE) : GetBarHeight(FALSE);
}

int CPCWndZentaBar::GetBarWidth(BOOL docked) {
  return std::max(docked ? m_nDockedWidth : m_nAttachedWidth, 64);
}

int CPCWndZentaBar::GetBarHeight(BOOL docked) {
  return std::max(docked ? m_nDockedHeight : m_nAttachedHeight, 16);
}

RECT CPCWndZentaBar::RectOutside(const RECT& b, int edge, BOOL docked) {
  RECT r = b;
  switch (edge) {
    case 0:
      r.right = b.left;
      r.left = r.right - GetBarWidth(docked);
      break;
    case 1:
      r.bottom = b.top;
      r.top = r.bottom - GetBarHeight(docked);
      break;
    case 2:
      r.left = b.right;
      r.right = r.left + GetBarWidth(docked);
      break;
    default:
      r.top = b.bottom;
      r.bottom = r.top + GetBarHeight(docked);
      break;
  }
  return r;
}

RECT CPCWndZentaBar::RectInside(const RECT& b, int edge, BOOL docked) {
  RECT r = b;
  switch (edge) {
    case 0:
      r.right = b.left + GetBarWidth(docked);
      break;
    case 1:
      r.bottom = b.top + GetBarHeight(docked);
      break;
    case 2:
      r.left = b.right - GetBarWidth(docked);
      break;
    default:
      r.top = b.bottom - GetBarHeight(docked);
      break;
  }
  return r;
}

void CPCWndZentaBar::MoveBarTo(const RECT& rect) {
  if (IsEmpty(rect) || IsIconic(m_hWnd) || SameRect(rect, WindowRect(m_hWnd))) return;
  SetWindowPos(m_hWnd, 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CPCWndZentaBar::IsFullScreen(HWND window) {
  if ((static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_THICKFRAME) == 0) return TRUE;
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  return SameRect(WindowRect(TopLevelOf(window)), Inflated(desktop, 1, 1)) ? TRUE : FALSE;
}

void CPCWndZentaBar::ReadWorkArea() { m_rcWork = CurrentWorkArea(); }

BOOL CPCWndZentaBar::PlaceAttached() {
  if (IsIconic(m_hWnd)) return TRUE;
  if (m_nMode == kDocked && m_bAutomatic && IsWindow(m_hBrowser) && !IsIconic(m_hBrowser) &&
      m_bAllowAttach) {
    m_nEdge = m_nBrowserEdge;
    SetPlacement(kAttached);
  }
  if (m_nMode != kAttached) return TRUE;
  if (!IsWindow(m_hBrowser)) {
    m_hBrowser = 0;
    return FALSE;
  }
  m_bBrowserFullScreen = IsFullScreen(m_hBrowser);
  if (m_bBrowserFullScreen) return FALSE;
  if (!IsWindowVisible(m_hBrowser) || IsIconic(m_hBrowser)) return TRUE;
  const RECT browser = WindowRect(m_hBrowser);
  if (!Intersects(browser, m_rcWork)) return FALSE;
  const RECT bar = RectOutside(browser, m_nEdge, FALSE);
  if (IsEmpty(bar) || IsEmpty(browser)) return FALSE;
  if (!IsWindowVisible(m_hWnd)) {
    MoveBarTo(bar);
    ShowWindow(m_hWnd, SW_SHOW);
  } else if (!SameRect(bar, WindowRect(m_hWnd))) {
    SetWindowPos(m_hWnd, m_hBrowser, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top,
                 SWP_NOACTIVATE);
  } else {
    SetWindowPos(m_hWnd, m_hBrowser, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return TRUE;
}

BOOL CPCWndZentaBar::AttachToBrowser(HWND window) {
  const HWND top = TopLevelOf(window);
  if (!IsWindow(top)) return FALSE;
  if (top == m_hBrowser) return m_bAttachBusy ? TRUE : PlaceAttached();
  if (m_hBrowser != 0 && IsWindow(m_hBrowser)) {
    PostMessage(m_hBrowser, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(m_hBrowser) ? 1 : 0),
                static_cast<LPARAM>(m_hBrowser));
  }
  if (m_bAttachBusy) return FALSE;
  m_bAttachBusy = true;
  m_hBrowser = top;
  FitBrowser();
  const BOOL placed = PlaceAttached();
  BOOL foreground = FALSE;
  BOOL placed_again = FALSE;
  if (placed && IsWindowVisible(top) && !IsIconic(top)) {
    foreground = SetForegroundWindow(top);
    placed_again = PlaceAttached();
  }
  m_bAttachBusy = false;
  return ShowBar(placed && foreground && placed_again, FALSE);
}

void CPCWndZentaBar::FitBrowser() {
  const HWND b = m_hBrowser;
  // A full-screen browser gets no bar, so it keeps its place too.
  if (!m_bAllowAttach || !IsWindowVisible(b) || IsIconic(b) || IsZoomed(b) || m_bMinimizedByUser ||
      IsFullScreen(b)) {
    return;
  }
  const BOOL docked = m_nMode != kAttached;
  RECT room = m_rcWork;
  room.left += GetBarWidth(docked);
  room.right -= GetBarWidth(docked);
  room.top += GetBarHeight(docked);
  room.bottom -= GetBarHeight(docked);
  RECT r = WindowRect(b);
  switch (m_nEdge) {
    case 0:
      r.left = std::max(r.left, room.left);
      break;
    case 1:
      r.top = std::max(r.top, room.top);
      break;
    case 2:
      r.right = std::min(r.right, room.right);
      break;
    default:
      r.bottom = std::min(r.bottom, room.bottom);
      break;
  }
  if (IsEmpty(r) || SameRect(r, WindowRect(b))) return;
  SetWindowPos(b, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

void CPCWndZentaBar::MakeRoom() {
  RECT room = m_bRegistered ? m_rcWork : CurrentWorkArea();
  if (m_nMode == kAttached && !m_bMinimizedByUser) {
    const int thickness = GetThickness(m_nEdge);
    switch (m_nEdge) {
      case 0:
        room.left += thickness;
        break;
      case 1:
        room.top += thickness;
        break;
      case 2:
        room.right -= thickness;
        break;
      default:
        room.bottom -= thickness;
        break;
    }
  }
  const HWND b = m_hBrowser;
  if (!IsWindow(b)) return;
  if (IsZoomed(b)) {
    if (!SameRect(room, WindowRect(b))) {
      SetWindowPos(b, 0, room.left, room.top, room.right - room.left, room.bottom - room.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else if (IsWindowVisible(b) && !IsIconic(b) && m_nMode == kAttached) {
    MoveBarTo(RectOutside(WindowRect(b), m_nEdge, FALSE));
  }
}

BOOL CPCWndZentaBar::ShowBar(BOOL show, BOOL restore_floating) {
  if (show && !m_bMinimizedByUser) {
    if (IsWindowVisible(m_hWnd) && !IsIconic(m_hWnd)) return TRUE;
    if (m_bAllowFloat && restore_floating) {
      const RECT now = WindowRect(m_hWnd);
      const LONG width =
          m_nEdge == 1 || m_nEdge == 3 ? m_rcFloat.right - m_rcFloat.left : GetBarWidth(FALSE);
      const LONG height =
          m_nEdge == 1 || m_nEdge == 3 ? GetBarHeight(FALSE) : m_rcFloat.bottom - m_rcFloat.top;
      MoveBarTo(RECT{now.left, now.top, now.left + width, now.top + height});
    }
    if (m_nMode == kDocked) Register(TRUE);
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    return TRUE;
  }
  ShowWindow(m_hWnd, SW_MINIMIZE);
  Register(FALSE);
  return FALSE;
}

void CPCWndZentaBar::MinimizeBar(BOOL minimize) {
  if (minimize && !m_bAutoHide) {
    m_bMinimizedByUser = TRUE;
    ShowBar(FALSE, FALSE);
    return;
  }
  m_bMinimizedByUser = FALSE;
  ShowBar(TRUE, TRUE);
  PlaceAttached();
}

void CPCWndZentaBar::SetPlacement(int mode) {
  if (mode == kDocked) {
    if (!m_bDragChanged && m_nMode == kAttached) m_nEdge = m_nDesktopEdge;
    Register(TRUE);
  } else if (mode == kFloating) {
    Register(FALSE);
    m_nMode = kFloating;
  } else {
    Register(FALSE);
    // A drag onto a browser edge chose the edge already.
    if (!m_bDragChanged && m_nMode != kAttached) m_nEdge = m_nBrowserEdge;
    const RECT outside =
        IsWindow(m_hBrowser) ? RectOutside(WindowRect(m_hBrowser), m_nEdge, FALSE) : RECT{};
    m_nMode = kAttached;
    MoveBarTo(outside);
  }
}

BOOL CPCWndZentaBar::SetMode(int mode) {
  if (m_hWnd == 0 || !IsWindow(m_hWnd) || mode < 0 || mode > 3) return FALSE;
  if (mode == kAttached && m_bAllowAttach) {
    SetPlacement(kAttached);
    return TRUE;
  }
  if ((mode == kAttached || mode == kDocked) && m_bAllowDock) {
    if (m_nMode != kDocked) m_nEdge = m_nDesktopEdge;
    SetPlacement(kDocked);
    return TRUE;
  }
  if (!m_bAllowFloat) return FALSE;
  if (m_nMode == kFloating) return TRUE;
  SetPlacement(kFloating);
  MoveBarTo(m_rcFloat);
  return TRUE;
}

void CPCWndZentaBar::SetAutomatic(BOOL on) {
  m_bAutomatic = on;
  if (!on) return;
  if (!IsWindow(m_hBrowser) || IsIconic(m_hBrowser)) {
    m_nEdge = m_nDesktopEdge;
    SetPlacement(kDocked);
  } else {
    m_nEdge = m_nBrowserEdge;
    SetPlacement(kAttached);
  }
}

void CPCWndZentaBar::SetEdges(int desktop_edge, int browser_edge) {
  m_nDesktopEdge = desktop_edge;
  m_nBrowserEdge = browser_edge;
}

HWND CPCWndZentaBar::FindBrowser(HWND given, BOOL allow_minimized, BOOL allow_same) {
  HWND same = 0;
  HWND minimized = 0;
  HWND h = GetTopWindow(0);
  for (int scanned = 0; h != 0; h = GetWindow(h, GW_HWNDNEXT), ++scanned) {
    if (scanned == kMaxWindowsScanned) return 0;
    if (!IsWindowVisible(h) || GetParent(h) != 0 || h == m_hWnd) continue;
    int kind = 0;
    int depth = 0;
    if (m_pIdentify == nullptr || m_pIdentify(h, &kind, &depth) == 0) continue;
    const bool iconic = IsIconic(h) != FALSE;
    if (h == given) {
      if (allow_same && (!iconic || allow_minimized)) same = h;
    } else if (!iconic) {
      return h;
    } else if (allow_minimized) {
      minimized = h;
    }
  }
  return same != 0 ? same : minimized;
}

BOOL CPCWndZentaBar::PlaceElsewhereImpl(HWND window, BOOL allow_minimized, BOOL allow_same,
                                        BOOL may_dock) {
  const HWND found = FindBrowser(window, allow_minimized, allow_same);
  m_hBrowser = 0;
  if (found != 0 && AttachToBrowser(found) && !IsIconic(found)) {
    ShowBar(TRUE, FALSE);
    return TRUE;
  }
  if (m_bAutomatic && may_dock) {
    m_nEdge = m_nDesktopEdge;
    SetPlacement(kDocked);
    ShowBar(TRUE, FALSE);
  } else if (!m_bAllowFloat && !m_bAllowDock) {
    ShowBar(FALSE, FALSE);
  } else {
    ShowBar(TRUE, FALSE);
  }
  return m_hBrowser != 0 && IsWindow(m_hBrowser) ? TRUE : FALSE;
}

BOOL CPCWndZentaBar::PlaceElsewhere(HWND window, BOOL allow_minimized, BOOL allow_same) {
  return PlaceElsewhereImpl(window, allow_minimized, allow_same, TRUE);
}

void CPCWndZentaBar::OnBrowserClosed(HWND window) {
  if (m_hBrowser != 0 && IsWindow(m_hBrowser) && window != m_hBrowser &&
      TopLevelOf(window) != m_hBrowser) {
    return;
  }
  PlaceElsewhere(window, TRUE, FALSE);
}

void CPCWndZentaBar::OnBrowserMinimized(HWND window) {
  if (m_hBrowser == 0 || TopLevelOf(window) != m_hBrowser) return;
  const BOOL attached = m_nMode == kAttached;
  if (attached) m_nBrowserEdge = m_nEdge;
  PlaceElsewhereImpl(window, TRUE, TRUE, attached);
}

BOOL CPCWndZentaBar::OnBrowserMoved(HWND window) {
  if (m_nMode != kAttached) return TRUE;
  const HWND top = TopLevelOf(window);
  if (!IsWindow(top) || top != m_hBrowser || IsFullScreen(top)) return TRUE;
  return PlaceAttached();
}

void CPCWndZentaBar::OnBrowserRestored(HWND window) {
  if (m_hBrowser == 0 || TopLevelOf(window) != m_hBrowser) return;
  if (m_nMode == kDocked && m_bAutomatic) {
    m_nEdge = m_nBrowserEdge;
    SetPlacement(kAttached);
  }
  if (m_nMode == kAttached) {
    ShowBar(TRUE, FALSE);
    PlaceAttached();
  }
}

void CPCWndZentaBar::OnBrowserShown(HWND window, BOOL shown) {
  if (m_hBrowser == 0 || TopLevelOf(window) != m_hBrowser || m_nMode != kAttached) return;
  ShowBar(shown, FALSE);
}

BOOL CPCWndZentaBar::HookSide::OnBrowserClosed(HWND window) {
  bar_->OnBrowserClosed(window);
  return TRUE;
}

BOOL CPCWndZentaBar::HookSide::OnBrowserMinimized(HWND window) {
  bar_->OnBrowserMinimized(window);
  return TRUE;
}

BOOL CPCWndZentaBar::HookSide::OnBrowserRestored(HWND window) {
  bar_->OnBrowserRestored(window);
  return TRUE;
}

BOOL CPCWndZentaBar::HookSide::OnBrowserMaximized(HWND window) {
  bar_->OnBrowserMaximized(window);
  return TRUE;
}

BOOL CPCWndZentaBar::HookSide::OnBrowserShown(HWND window, BOOL shown) {
  bar_->OnBrowserShown(window, shown);
  return TRUE;
}

BOOL CPCWndZentaBar::Register(BOOL on) {
  if (!on) {
    if (m_bRegistered) {
      m_nDesktopEdge = m_nRegisteredEdge;
      m_bHidden = FALSE;
      m_bRegistered = FALSE;
      APPBARDATA abd{sizeof(APPBARDATA),
                     m_hWnd,
                     AbdCallbackMessage(),
                     static_cast<UINT>(m_nRegisteredEdge),
                     RECT{},
                     FALSE};
      const BOOL ended = m_bAutoHide ? SHAppBarMessage(ABM_SETAUTOHIDEBAR, &abd)
                                     : SHAppBarMessage(ABM_REMOVE, &abd);
      if (ended) {
        m_bAutoHide = FALSE;
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ReadWorkArea();
      }
    } else {
      m_bHidden = FALSE;
      m_bRegistered = FALSE;
      m_bAutoHide = FALSE;
      ReadWorkArea();
    }
    return FALSE;
  }
  if (!IsWindow(m_hWnd)) return FALSE;
  if (m_bMinimizedByUser || IsIconic(m_hWnd)) {
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    m_bMinimizedByUser = FALSE;
  }
  if (m_bRegistered && m_nRegisteredEdge == m_nEdge && m_bAutoHide == m_bAutoHideWanted) {
    return TRUE;
  }
  if (m_bRegistered) Register(FALSE);
  m_nDesktopEdge = m_nRegisteredEdge = m_nEdge;
  APPBARDATA abd{sizeof(APPBARDATA),         m_hWnd, AbdCallbackMessage(),
                 static_cast<UINT>(m_nEdge), RECT{}, TRUE};
  if (m_bAutoHideWanted && SHAppBarMessage(ABM_SETAUTOHIDEBAR, &abd)) {
    m_bRegistered = TRUE;
    m_bAutoHide = TRUE;
  }
  if (!m_bRegistered && SHAppBarMessage(ABM_NEW, &abd)) m_bRegistered = TRUE;
  if (m_bRegistered) {
    m_nMode = kDocked;
    if (m_bAlwaysOnTop) {
      SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    Dock(m_nRegisteredEdge);
  }
  return m_bRegistered;
}

BOOL CPCWndZentaBar::DockedRect(int edge, RECT* rect) {
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  RECT want = RectInside(desktop, edge, TRUE);
  if (m_bRegistered && m_bAutoHide) {
    ReadWorkArea();
    want = RectInside(m_rcWork, edge, TRUE);
  }
  *rect = want;
  APPBARDATA abd{sizeof(APPBARDATA),      m_hWnd, AbdCallbackMessage(),
                 static_cast<UINT>(edge), want,   0};
  if (!SHAppBarMessage(ABM_QUERYPOS, &abd)) return FALSE;
  RECT r = AllZero(abd.rc) ? want : abd.rc;
  switch (edge) {
    case 0:
      r.right = r.left + GetBarWidth(TRUE);
      break;
    case 1:
      r.bottom = r.top + GetBarHeight(TRUE);
      break;
    case 2:
      r.left = r.right - GetBarWidth(TRUE);
      break;
    default:
      r.top = r.bottom - GetBarHeight(TRUE);
      break;
  }
  *rect = r;
  return TRUE;
}

void CPCWndZentaBar::Dock(int edge) {
  if (m_bInDock) return;
  m_bInDock = true;
  RECT r{};
  if (DockedRect(edge, &r)) {
    APPBARDATA abd{sizeof(APPBARDATA), m_hWnd, AbdCallbackMessage(), static_cast<UINT>(edge), r, 0};
    if (SHAppBarMessage(ABM_SETPOS, &abd)) {
      if (!AllZero(abd.rc)) r = abd.rc;
      if (edge == 0 || edge == 2) {
        m_nDockedWidth = r.right - r.left;
      } else {
        m_nDockedHeight = r.bottom - r.top;
      }
      MoveBarTo(r);
      SetTimer(m_hWnd, kHideTimer, kHideDelayMs, nullptr);
    }
  }
  m_bInDock = false;
}

BOOL CPCWndZentaBar::CursorNearBar() {
  POINT cursor{};
  GetCursorPos(&cursor);
  return Contains(Inflated(WindowRect(m_hWnd), kSnapInflate, kSnapInflate), cursor) ? TRUE : FALSE;
}

void CPCWndZentaBar::HideBar() {
  const LONG fx = GetSystemMetrics(SM_CXFRAME);
  const LONG fy = GetSystemMetrics(SM_CYFRAME);
  RECT strip = Inflated(CurrentWorkArea(), fx / 2, fy / 2);
  m_bHidden = TRUE;
  switch (m_nEdge) {
    case 0:
      strip.right = strip.left + fx;
      break;
    case 1:
      strip.bottom = strip.top + fy;
      break;
    case 2:
      strip.left = strip.right - fx;
      break;
    default:
      strip.top = strip.bottom - fy;
      break;
  }
  Slide(strip, kHideSlideMs);
}

// Straight from the current rectangle to the target in `duration_ms` of the
// platform clock, a position whenever the clock moved, at most
// kMaxSlideSteps of them. Runs at normal priority: raising it needs
// privileges here, and the steps follow elapsed time, not a step rate.
void CPCWndZentaBar::Slide(const RECT& target, UINT duration_ms) {
  if (m_bInSlide) return;
  m_bInSlide = true;
  lumora::Clock* clock = lumora::GetClock();
  const RECT from = WindowRect(m_hWnd);
  const RECT work = CurrentWorkArea();
  const uint64_t start = clock->NowMs();
  uint64_t last = start;
  const auto at = [&](LONG a, LONG b, uint64_t elapsed) {
    return static_cast<LONG>(a + (static_cast<int64_t>(b) - a) * static_cast<int64_t>(elapsed) /
                                     static_cast<int64_t>(duration_ms));
  };
  for (int steps = 0; steps < kMaxSlideSteps && IsWindow(m_hWnd);) {
    const uint64_t now = clock->NowMs();
    const uint64_t elapsed = now - start;
    if (elapsed >= duration_ms) break;
    if (now != last) {
      last = now;
      const RECT r = Clipped(
          RECT{at(from.left, target.left, elapsed), at(from.top, target.top, elapsed),
               at(from.right, target.right, elapsed), at(from.bottom, target.bottom, elapsed)},
          work);
      SetWindowPos(m_hWnd, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      ++steps;
    }
    clock->SleepMs(duration_ms / kMaxSlideSteps);
  }
  const RECT end = Clipped(target, work);
  SetWindowPos(m_hWnd, 0, end.left, end.top, end.right - end.left, end.bottom - end.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  m_bInSlide = false;
}

void CPCWndZentaBar::OnTimer(UINT id) {
  if (id == kHideTimer) {
    if (!m_bAutoHide || m_bHidden || m_bInSizeMove) return;
    const HWND fg = GetForegroundWindow();
    if (!IsChild(m_hWnd, fg) && !g_bScopeTreeOpen.load() && !CursorNearBar()) {
      KillTimer(m_hWnd, kHideTimer);
      HideBar();
    }
  } else if (id == kRevealTimer) {
    KillTimer(m_hWnd, kRevealTimer);
    if (!m_bHidden || !m_bAutoHide || !CursorNearBar()) return;
    RECT r{};
    if (DockedRect(m_nRegisteredEdge, &r)) Slide(r, kRevealSlideMs);
    m_bHidden = FALSE;
    SetTimer(m_hWnd, kHideTimer, kHideDelayMs, nullptr);
  }
}

void CPCWndZentaBar::OnShellNotify(WPARAM notification, LPARAM lparam) {
  if (notification == ABN_POSCHANGED) {
    Dock(m_bRegistered ? m_nRegisteredEdge : m_nEdge);
    return;
  }
  if (notification != ABN_STATECHANGE && notification != ABN_FULLSCREENAPP) return;
  APPBARDATA abd{sizeof(APPBARDATA), m_hWnd, 0, 0, RECT{}, 0};
  if ((SHAppBarMessage(ABM_GETSTATE, &abd) & ABS_ALWAYSONTOP) != 0) {
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else if (!(notification == ABN_FULLSCREENAPP && lparam == FALSE)) {
    SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void CPCWndZentaBar::OnActivate(WORD state) {
  if (m_nMode == kDocked) {
    APPBARDATA abd{sizeof(APPBARDATA), m_hWnd, 0, static_cast<UINT>(m_nEdge), RECT{}, 0};
    SHAppBarMessage(ABM_ACTIVATE, &abd);
    if (state == WA_INACTIVE) {
      if (m_bAutoHide && !m_bHidden) SetTimer(m_hWnd, kHideTimer, kHideDelayMs, nullptr);
    } else {
      if (m_bHidden) OnTimer(kRevealTimer);
      KillTimer(m_hWnd, kHideTimer);
    }
  } else if (state != WA_INACTIVE && IsWindow(m_hBrowser)) {
    SetWindowPos(m_hBrowser, m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

LRESULT CPCWndZentaBar::OnNcHitTest(LPARAM point) {
  // The frame's own answer: a border four pixels wide around the client.
  const RECT r = WindowRect(m_hWnd);
  const POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  const LONG frame = GetSystemMetrics(SM_CXFRAME);
  LRESULT hit = HTNOWHERE;
  if (Contains(r, p)) {
    const bool left = p.x < r.left + frame;
    const bool right = p.x >= r.right - frame;
    const bool top = p.y < r.top + frame;
    const bool bottom = p.y >= r.bottom - frame;
    hit = top      ? (left    ? HTTOPLEFT
                      : right ? HTTOPRIGHT
                              : HTTOP)
          : bottom ? (left    ? HTBOTTOMLEFT
                      : right ? HTBOTTOMRIGHT
                              : HTBOTTOM)
          : left   ? HTLEFT
          : right  ? HTRIGHT
                   : HTCLIENT;
  }
  if (m_bAutoHide && m_bHidden) SetTimer(m_hWnd, kRevealTimer, kRevealDelayMs, nullptr);
  if (hit == HTCLIENT) hit = HTCAPTION;
  if (IsBorderHit(hit)) {
    if (!m_bAllowResize || m_nMode != kFloating || hit == HTTOP || hit == HTBOTTOM) {
      hit = HTCAPTION;
    } else if (hit != HTLEFT && hit != HTRIGHT) {
      // A corner sizes sideways only at the very left or right edge.
      hit = p.x <= r.left ? HTLEFT : p.x >= r.right - 1 ? HTRIGHT : HTCAPTION;
    }
  }
  // The bar's own answer decides what the end of a drag means.
  m_nLastHit = hit;
  return hit;
}

void CPCWndZentaBar::OnPosChanging(WINDOWPOS* pos) {
  const bool moves = (pos->flags & SWP_NOMOVE) == 0 || (pos->flags & SWP_NOSIZE) == 0;
  if (m_bInSizeMove && m_nLastHit == HTCAPTION && moves) {
    RECT r{pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy};
    bool chosen = false;
    m_bDragChanged = FALSE;
    if (m_bAllowAttach && IsWindow(m_hBrowser)) {
      const RECT b = WindowRect(m_hBrowser);
      if (Intersects(r, b)) {
        const bool across = r.left < b.right && b.left < r.right;
        int edge = -1;
        if (m_bOfferTop && across && r.top < b.top && b.top < r.bottom) {
          edge = 1;
        } else if (m_bOfferBottom && across && r.top < b.bottom && b.bottom < r.bottom) {
          edge = 3;
        } else if (m_bOfferLeft && r.left < b.left && b.left < r.right) {
          edge = 0;
        } else if (m_bOfferRight && r.left < b.right && b.right < r.right) {
          edge = 2;
        }
        if (edge >= 0) {
          m_nDragMode = kAttached;
          m_nDragEdge = edge;
          r = RectOutside(b, edge, FALSE);
          chosen = true;
        }
      }
    }
    if (!chosen && m_bAllowDock) {
      const RECT& w = m_rcWork;
      const LONG band_y = (w.bottom - w.top) / 48;
      const LONG band_x = (w.right - w.left) / 48;
      int edge = -1;
      if (m_bOfferTop && r.top >= w.top - band_y && r.top <= w.top + band_y) {
        edge = 1;
      } else if (m_bOfferBottom && r.bottom >= w.bottom - band_y && r.bottom <= w.bottom + band_y) {
        edge = 3;
      } else if (m_bOfferLeft && r.left >= w.left - band_x && r.left <= w.left + band_x) {
        edge = 0;
      } else if (m_bOfferRight && r.right >= w.right - band_x && r.right <= w.right + band_x) {
        edge = 2;
      }
      if (edge >= 0) {
        m_nDragMode = kDocked;
        m_nDragEdge = edge;
        r = RectInside(w, edge, TRUE);
        chosen = true;
      }
    }
    if (chosen) {
      m_bDragChanged = TRUE;
    } else {
      m_nDragMode = m_bAllowFloat ? kFloating : m_nMode;
      m_nDragEdge = m_nEdge;
      const bool across = m_nEdge == 1 || m_nEdge == 3;
      r.right = r.left + (across ? m_rcFloat.right - m_rcFloat.left : GetBarWidth(FALSE));
      r.bottom = r.top + (across ? GetBarHeight(FALSE) : m_rcFloat.bottom - m_rcFloat.top);
      POINT cursor{};
      GetCursorPos(&cursor);
      if (!Contains(r, cursor)) {
        if (cursor.x >= r.right) r.right = cursor.x + kSnapInflate;
        if (cursor.x < r.left) r.left = cursor.x - kSnapInflate;
      }
      m_bDragChanged = m_bAllowFloat;
    }
    m_rcDrag = r;
    pos->hwndInsertAfter = HWND_TOP;
    pos->flags &= ~(SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    pos->x = r.left;
    pos->y = r.top;
    pos->cx = r.right - r.left;
    pos->cy = r.bottom - r.top;
    return;
  }
  if (m_nMode == kDocked && !m_bInSizeMove && !m_bHidden && !m_bInDock && !m_bInSlide && moves) {
    RECT r{};
    if (!DockedRect(m_bRegistered ? m_nRegisteredEdge : m_nEdge, &r)) {
      RECT desktop{};
      GetWindowRect(GetDesktopWindow(), &desktop);
      r = RectInside(desktop, m_nEdge, TRUE);
    }
    pos->flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    pos->x = r.left;
    pos->y = r.top;
    pos->cx = r.right - r.left;
    pos->cy = r.bottom - r.top;
  }
}

void CPCWndZentaBar::OnExitSizeMove() {
  m_bInSizeMove = false;
  if (m_nLastHit != HTCAPTION) {
    m_rcFloat = WindowRect(m_hWnd);
    return;
  }
  if (m_bDragChanged) {
    Register(FALSE);
    m_nEdge = m_nDragEdge;
    SetPlacement(m_nDragMode);
  } else if (m_bAutomatic && m_nMode == kAttached && IsWindow(m_hBrowser)) {
    MoveBarTo(RectOutside(WindowRect(m_hBrowser), m_nEdge, FALSE));
  }
  m_bDragChanged = FALSE;
  if (m_nMode == kDocked) {
    m_nEdge = m_nDesktopEdge;
    Dock(m_nEdge);
    APPBARDATA abd{sizeof(APPBARDATA), m_hWnd, 0, static_cast<UINT>(m_nEdge), RECT{}, 0};
    SHAppBarMessage(ABM_WINDOWPOSCHANGED, &abd);
  }
}

void CPCWndZentaBar::OnPosChanged() {
  if (m_bInSizeMove || m_bInPosChanged || m_bInSlide) return;
  m_bInPosChanged = true;
  if (!m_bAutomatic && m_bAllowAttach && m_bAllowDock) m_bAutomatic = TRUE;
  if (m_nMode == kDocked) {
    APPBARDATA abd{sizeof(APPBARDATA), m_hWnd, 0, static_cast<UINT>(m_nEdge), RECT{}, 0};
    SHAppBarMessage(ABM_WINDOWPOSCHANGED, &abd);
  }
  m_bBrowserFullScreen = IsWindow(m_hBrowser) && IsFullScreen(m_hBrowser);
  if (!m_bBrowserFullScreen) MakeRoom();
  m_bInPosChanged = false;
}

LRESULT CPCWndZentaBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == AbdCallbackMessage()) {
    OnShellNotify(wparam, lparam);
    return 0;
  }
  switch (message) {
    case WM_ACTIVATE:
      OnActivate(LOWORD(wparam));
      break;
    case WM_NCHITTEST:
      return OnNcHitTest(lparam);
    case WM_ENTERSIZEMOVE:
      m_bInSizeMove = true;
      m_bDragChanged = FALSE;
      return 0;
    case WM_EXITSIZEMOVE:
      OnExitSizeMove();
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (auto* pos = static_cast<WINDOWPOS*>(lumora::ParamToPointer(lparam))) OnPosChanging(pos);
      return 0;
    case WM_WINDOWPOSCHANGED:
      OnPosChanged();
      return 0;
    case WM_TIMER:
      OnTimer(static_cast<UINT>(wparam));
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_MINIMIZE) {
        MinimizeBar(TRUE);
        return 0;
      }
      if ((wparam & 0xFFF0) == SC_RESTORE) {
        MinimizeBar(FALSE);
        return 0;
      }
      break;
    case WM_CLOSE:
      Register(FALSE);
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      Register(FALSE);
      break;
    default:
      break;
  }
  return DefWindowProc(m_hWnd, message, wparam, lparam);
}
