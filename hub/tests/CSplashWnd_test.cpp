// The splash window: shown once at the bitmap's size while enabled, gone on
// a key press or a click, which it takes.
#include "hub/CSplashWnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/paint.h"
#include "platform/windows/window.h"

namespace {

TEST(CSplashWndTest, OneSplashOfTheBitmapsSizeOnlyWhenEnabled) {
  CSplashWnd::EnableSplashScreen(false);
  CSplashWnd::ShowSplashScreen(0);
  EXPECT_EQ(nullptr, CSplashWnd::Current());
  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen(0);
  ASSERT_NE(nullptr, CSplashWnd::Current());
  const HWND first = CSplashWnd::Current()->hwnd();
  CSplashWnd::ShowSplashScreen(0);
  EXPECT_EQ(first, CSplashWnd::Current()->hwnd());
  RECT r{};
  GetWindowRect(first, &r);
  EXPECT_EQ(160, r.right - r.left);
  EXPECT_EQ(100, r.bottom - r.top);
  // Painted at once: the bitmap at the origin, at its own size.
  const std::vector<lumora::DrawRecord> painted = lumora::LastPaint(first);
  ASSERT_EQ(1u, painted.size());
  EXPECT_EQ("StretchDIBits", painted[0].op);
  EXPECT_EQ(0, painted[0].rect.left);
  EXPECT_EQ(0, painted[0].rect.top);
  EXPECT_EQ(160, painted[0].rect.right);
  EXPECT_EQ(100, painted[0].rect.bottom);
  CSplashWnd::HideSplashScreen();
  EXPECT_EQ(nullptr, CSplashWnd::Current());
  EXPECT_FALSE(IsWindow(first));
  CSplashWnd::EnableSplashScreen(false);
}

// Handed a key press or a click, the splash goes and takes the message;
// other messages pass, and nothing is taken without a splash.
TEST(CSplashWndTest, KeysAndClicksHideTheSplashAndAreTaken) {
  const struct {
    UINT message;
    bool taken;
  } cases[] = {{0x0100, true},  {0x0104, true},  {0x0201, true}, {0x0204, true},
               {0x0207, true},  {0x00A1, true},  {0x00A4, true}, {0x00A7, true},
               {0x0200, false}, {0x0102, false}, {0x0202, false}};
  CSplashWnd::EnableSplashScreen(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    CSplashWnd::ShowSplashScreen(0);
    ASSERT_NE(nullptr, CSplashWnd::Current());
    const MSG msg{0, c.message, 0, 0, 0, {}};
    EXPECT_EQ(c.taken, CSplashWnd::PreTranslateAppMessage(msg));
    EXPECT_EQ(c.taken, CSplashWnd::Current() == nullptr);
    CSplashWnd::HideSplashScreen();
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(msg));
  }
  CSplashWnd::EnableSplashScreen(false);
}

}  // namespace
