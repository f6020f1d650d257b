// The start-up splash window; see CSplashWnd.h.
#include "hub/CSplashWnd.h"

#include <memory>

#include "platform/windows/desktop.h"
#include "platform/windows/message.h"
#include "platform/windows/paint.h"
#include "platform/windows/window.h"

namespace {

// The messages that end the splash when the program hands them over.
constexpr UINT kWmKeyDown = 0x0100;
constexpr UINT kWmSysKeyDown = 0x0104;
constexpr UINT kWmLButtonDown = 0x0201;
constexpr UINT kWmRButtonDown = 0x0204;
constexpr UINT kWmMButtonDown = 0x0207;
constexpr UINT kWmNcLButtonDown = 0x00A1;
constexpr UINT kWmNcRButtonDown = 0x00A4;
constexpr UINT kWmNcMButtonDown = 0x00A7;

bool g_enabled = false;
std::unique_ptr<CSplashWnd> g_current;  // UI thread only

}  // namespace

void CSplashWnd::EnableSplashScreen(bool enable) { g_enabled = enable; }

CSplashWnd* CSplashWnd::Current() { return g_current.get(); }

void CSplashWnd::ShowSplashScreen(HWND parent) {
  if (!g_enabled || g_current != nullptr) return;
  g_current.reset(new CSplashWnd);
  CSplashWnd* splash = g_current.get();
  const SIZE size = splash->dib_.AttachResource(kBitmap) ? splash->dib_.GetDimensions() : SIZE{};
  splash->hwnd_ = lumora::CreateWindowWithHandler(
      "LMSplash", "", WS_POPUP | WS_VISIBLE, parent, 0,
      [splash](HWND, UINT m, WPARAM w, LPARAM l) { return splash->WindowProc(m, w, l); });
  if (splash->hwnd_ == 0 || size.cx <= 0) {
    g_current.reset();
    return;
  }
  RECT screen{};
  GetWindowRect(GetDesktopWindow(), &screen);
  MoveWindow(splash->hwnd_, (screen.right - size.cx) / 2, (screen.bottom - size.cy) / 2, size.cx,
             size.cy, TRUE);
  SetTimer(splash->hwnd_, kTimer, kTimerMs, nullptr);
  InvalidateRect(splash->hwnd_, nullptr, FALSE);
  UpdateWindow(splash->hwnd_);
}

bool CSplashWnd::PreTranslateAppMessage(const MSG& msg) {
  if (g_current == nullptr) return false;
  switch (msg.message) {
    case kWmKeyDown:
    case kWmSysKeyDown:
    case kWmLButtonDown:
    case kWmRButtonDown:
    case kWmMButtonDown:
    case kWmNcLButtonDown:
    case kWmNcRButtonDown:
    case kWmNcMButtonDown:
      HideSplashScreen();
      return true;
    default:
      return false;
  }
}

void CSplashWnd::HideSplashScreen() {
  // Null while the splash is destroyed, so that nothing its window is sent
  // meanwhile reaches it again.
  g_current.reset();
}

CSplashWnd::~CSplashWnd() {
  const HWND hwnd = hwnd_;
  hwnd_ = 0;
  if (hwnd != 0) DestroyWindow(hwnd);
}

LRESULT CSplashWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kTimer) {
    HideSplashScreen();
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    if (lumora::DeviceContext* dc = BeginPaint(hwnd_, &paint)) {
      dib_.Draw(dc, POINT{0, 0}, dib_.GetDimensions());
      EndPaint(hwnd_, &paint);
    }
    return 0;
  }
  return DefWindowProc(hwnd_, message, wparam, lparam);
}
