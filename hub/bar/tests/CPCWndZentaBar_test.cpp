// Tests of the bar's window: its sizes, its place at a screen edge or on a browser, and minimising.

#include "hub/bar/CPCWndZentaBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/windows/desktop.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/hook/tests/fake_tree.h"

namespace {

constexpr int kNavigator4Row = 7;
const RECT kScreen{0, 0, 1024, 768};

std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

RECT Rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

RECT WorkArea() {
  RECT r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// The bar as the bar dialog sees it: its state and its settings.
class TestBar : public CPCWndZentaBar {
 public:
  TestBar() : CPCWndZentaBar(&tivhook::IdentifyBrowserWindow) {}
  void Allow(BOOL attach, BOOL dock, BOOL floating) {
    m_bAllowAttach = attach;
    m_bAllowDock = dock;
    m_bAllowFloat = floating;
  }
  void WantAutoHide(BOOL on) { m_bAutoHideWanted = on; }
  void SetSizes(int docked_w, int docked_h, int attached_w, int attached_h) {
    m_nDockedWidth = docked_w;
    m_nDockedHeight = docked_h;
    m_nAttachedWidth = attached_w;
    m_nAttachedHeight = attached_h;
  }
  int mode() const { return m_nMode; }
  int edge() const { return m_nEdge; }
  HWND browser() const { return m_hBrowser; }
  bool registered() const { return m_bRegistered != FALSE; }
  bool auto_hide() const { return m_bAutoHide != FALSE; }
  bool hidden() const { return m_bHidden != FALSE; }

  std::vector<RECT> slide_positions;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_WINDOWPOSCHANGED && m_bInSlide) slide_positions.push_back(Rect(m_hWnd));
    return CPCWndZentaBar::WindowProc(message, wparam, lparam);
  }
};

class BarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::SetClock(&clock_);
    lumora::ResetDesktop();
    lumora::SetDesktopGeometry(kScreen, kScreen);
    bar_ = std::make_unique<TestBar>();
    // A template 400 wide and 24 high below a caption of 19.
    ASSERT_TRUE(bar_->Create(RECT{300, 300, 700, 343}));
    hbar_ = bar_->GetSafeHwnd();
  }
  void TearDown() override {
    bar_.reset();
    for (HWND h : made_) DestroyWindow(h);
    Pump();
    g_bScopeTreeOpen = false;
    lumora::ResetDesktop();
    lumora::SetClock(nullptr);
  }

  // A visible Navigator 4 frame whose moves, sizes and hides reach the bar
  // the way the hook library reports them.
  HWND Browser(RECT r, bool hooked = true) {
    HWND top = tivhook::testing::BuildPatternFrame(kNavigator4Row).top;
    made_.push_back(top);
    MoveWindow(top, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    ShowWindow(top, SW_SHOW);
    if (hooked) {
      lumora::SetWindowHandler(top, [this](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_MOVE) bar_->OnBrowserMoved(w);
        if (m == WM_SIZE && wp == SIZE_MINIMIZED) bar_->OnBrowserMinimized(w);
        if (m == WM_SIZE && wp == SIZE_RESTORED) bar_->OnBrowserRestored(w);
        if (m == WM_SIZE && wp == SIZE_MAXIMIZED) bar_->OnBrowserMaximized(w);
        return DefWindowProc(w, m, wp, lp);
      });
    }
    return top;
  }
  HWND Plain(bool visible = true) {
    HWND h = CreateWindowEx(0, "Plain", "", visible ? WS_VISIBLE : 0, 0, 0, 10, 10, 0, 0);
    made_.push_back(h);
    return h;
  }
  // A fresh bar and desktop, for a table whose cases each start anew.
  void Restart() {
    TearDown();
    SetUp();
  }
  void Advance(uint64_t ms) {
    clock_.Advance(ms);
    Pump();
  }

  lumora::SteppingClock clock_;
  std::unique_ptr<TestBar> bar_;
  HWND hbar_ = 0;
  std::vector<HWND> made_;
};

TEST_F(BarTest, InitialSizesComeFromTheTemplateBelowItsCaption) {
  char title[32];
  GetWindowText(hbar_, title, sizeof title);
  EXPECT_STREQ(title, "Lumora Trovix");
  EXPECT_EQ(bar_->GetBarHeight(FALSE), 24);
  EXPECT_EQ(bar_->GetBarHeight(TRUE), 24);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hbar_, GWL_STYLE)) & WS_CAPTION, 0u);
}

TEST_F(BarTest, RectanglesAtAnEdge) {
  // Attached sizes below the minimums (64 wide, 16 high) are raised to them.
  bar_->SetSizes(80, 20, 10, 8);
  const RECT b{100, 100, 900, 700};
  struct Case {
    int edge;
    BOOL docked;
    RECT outside;
    RECT inside;
  };
  const Case cases[] = {
      {0, TRUE, {20, 100, 100, 700}, {100, 100, 180, 700}},
      {1, TRUE, {100, 80, 900, 100}, {100, 100, 900, 120}},
      {2, TRUE, {900, 100, 980, 700}, {820, 100, 900, 700}},
      {3, TRUE, {100, 700, 900, 720}, {100, 680, 900, 700}},
      {0, FALSE, {36, 100, 100, 700}, {100, 100, 164, 700}},
      {1, FALSE, {100, 84, 900, 100}, {100, 100, 900, 116}},
      {2, FALSE, {900, 100, 964, 700}, {836, 100, 900, 700}},
      {3, FALSE, {100, 700, 900, 716}, {100, 684, 900, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("edge " + std::to_string(c.edge) + " docked " + std::to_string(c.docked));
    EXPECT_EQ(Str(bar_->RectOutside(b, c.edge, c.docked)), Str(c.outside));
    EXPECT_EQ(Str(bar_->RectInside(b, c.edge, c.docked)), Str(c.inside));
  }
  EXPECT_EQ(bar_->GetThickness(0), 64);
  EXPECT_EQ(bar_->GetThickness(3), 16);
}

TEST_F(BarTest, AttachedBarSitsBehindTheBrowserAndFollowsIt) {
  HWND browser = Browser({100, 100, 900, 700});
  HWND child = GetWindow(browser, GW_CHILD);
  ASSERT_TRUE(bar_->AttachToBrowser(child));  // any window of the browser
  EXPECT_EQ(bar_->browser(), browser);
  EXPECT_EQ(Str(Rect(hbar_)), "(100,76)-(900,100)");
  EXPECT_TRUE(IsWindowVisible(hbar_));
  EXPECT_FALSE(IsIconic(hbar_));
  EXPECT_EQ(GetWindow(browser, GW_HWNDNEXT), hbar_);  // directly behind
  EXPECT_EQ(GetForegroundWindow(), browser);          // the bar was not activated

  SetWindowPos(browser, 0, 200, 150, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(Str(Rect(hbar_)), "(200,126)-(900,150)");
  EXPECT_EQ(GetWindow(browser, GW_HWNDNEXT), hbar_);

  // Activating the bar brings the browser along, directly behind it.
  Plain();
  ASSERT_TRUE(SetForegroundWindow(hbar_));
  EXPECT_EQ(GetWindow(hbar_, GW_HWNDNEXT), browser);
}

TEST_F(BarTest, MinimisedByTheUserStaysSoUntilRestored) {
  HWND browser = Browser({100, 100, 900, 700});
  ASSERT_TRUE(bar_->AttachToBrowser(browser));
  SendMessage(hbar_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(hbar_));
  SetWindowPos(browser, 0, 200, 200, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  bar_->AttachToBrowser(browser);
  EXPECT_TRUE(IsIconic(hbar_));
  SendMessage(hbar_, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(hbar_));
  EXPECT_EQ(Str(Rect(hbar_)), "(200,176)-(800,200)");
}

TEST_F(BarTest, ClosingEndsTheToolbarRegistrationAndTheProgram) {
  ASSERT_TRUE(bar_->SetMode(CPCWndZentaBar::kDocked));
  ASSERT_EQ(Str(WorkArea()), "(0,24)-(1024,768)");
  SendMessage(hbar_, WM_CLOSE, 0, 0);
  EXPECT_EQ(Str(WorkArea()), Str(kScreen));
  MSG msg;
  bool quit = false;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(BarTest, NoBarForFullScreenBorderlessOrOffWorkAreaBrowsers) {
  struct Case {
    const char* name;
    RECT rect;
    bool sizing_border;
  };
  const Case cases[] = {
      {"no sizing border", {100, 100, 900, 700}, false},
      {"screen plus one pixel", {-1, -1, 1025, 769}, true},
      {"outside the work area", {2000, 100, 2600, 700}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    HWND browser = Browser(c.rect, false);
    if (!c.sizing_border) SetWindowLong(browser, GWL_STYLE, WS_VISIBLE);
    const RECT before = Rect(hbar_);
    EXPECT_FALSE(bar_->AttachToBrowser(browser));
    EXPECT_EQ(Str(Rect(hbar_)), Str(before));
    EXPECT_EQ(Str(Rect(browser)), Str(c.rect));  // not fitted either
    EXPECT_FALSE(IsWindowVisible(hbar_) && !IsIconic(hbar_));
  }
}

TEST_F(BarTest, AttachingMakesRoomAboveTheBrowser) {
  HWND browser = Browser({100, 0, 900, 700});
  ASSERT_TRUE(bar_->AttachToBrowser(browser));
  EXPECT_EQ(Str(Rect(browser)), "(100,24)-(900,700)");
  EXPECT_EQ(Str(Rect(hbar_)), "(100,0)-(900,24)");
}

TEST_F(BarTest, MaximisedBrowserGetsTheWorkAreaLessTheBarStrip) {
  HWND browser = Browser({100, 100, 900, 700});
  ASSERT_TRUE(bar_->AttachToBrowser(browser));
  // Maximising: the state, then the system's move onto the work area.
  ShowWindow(browser, SW_SHOWMAXIMIZED);
  SetWindowPos(browser, 0, 0, 0, 1024, 768, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(Str(Rect(browser)), "(0,24)-(1024,768)");
  EXPECT_EQ(Str(Rect(hbar_)), "(0,0)-(1024,24)");
}

TEST_F(BarTest, DockingTakesAStripAndAutoHideNeedsAFreeEdge) {
  bar_->Allow(TRUE, TRUE, FALSE);
  ASSERT_TRUE(bar_->SetMode(CPCWndZentaBar::kDocked));
  EXPECT_TRUE(bar_->registered());
  EXPECT_FALSE(bar_->auto_hide());
  EXPECT_EQ(Str(Rect(hbar_)), "(0,0)-(1024,24)");
  EXPECT_EQ(Str(WorkArea()), "(0,24)-(1024,768)");
  EXPECT_TRUE(lumora::IsTopmost(hbar_));

  // Back to attached: the strip and the topmost place are given up.
  HWND browser = Browser({100, 100, 900, 700}, false);
  bar_->AttachToBrowser(browser);
  ASSERT_TRUE(bar_->SetMode(CPCWndZentaBar::kAttached));
  EXPECT_FALSE(bar_->registered());
  EXPECT_EQ(Str(WorkArea()), Str(kScreen));
  EXPECT_FALSE(lumora::IsTopmost(hbar_));

  // Another auto-hide bar holds the top edge: a plain toolbar instead.
  HWND other = Plain();
  APPBARDATA abd{sizeof(APPBARDATA), other, 0, ABE_TOP, {}, TRUE};
  ASSERT_TRUE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &abd));
  bar_->WantAutoHide(TRUE);
  ASSERT_TRUE(bar_->SetMode(CPCWndZentaBar::kDocked));
  EXPECT_TRUE(bar_->registered());
  EXPECT_FALSE(bar_->auto_hide());
  EXPECT_EQ(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &abd), other);
  EXPECT_EQ(Str(WorkArea()), "(0,24)-(1024,768)");
}

class AutoHideTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    other_ = Plain();
    bar_->WantAutoHide(TRUE);
    ASSERT_TRUE(bar_->SetMode(CPCWndZentaBar::kDocked));
    bar_->ShowBar(TRUE, FALSE);
    ASSERT_TRUE(bar_->auto_hide());
    ASSERT_EQ(Str(Rect(hbar_)), "(0,0)-(1024,24)");
    SetCursorPos(500, 400);
    SetForegroundWindow(hbar_);
    SetForegroundWindow(other_);  // deactivated
  }
  void HoverBar() {
    SetCursorPos(500, 1);
    SendMessage(hbar_, WM_NCHITTEST, 0, MAKELPARAM(500, 1));
  }
  HWND other_ = 0;
};

TEST_F(AutoHideTest, HidesAfterTheDelayAndRevealsUnderTheCursor) {
  EXPECT_EQ(Str(WorkArea()), Str(kScreen));  // an auto-hide bar takes no strip
  Advance(1499);
  EXPECT_FALSE(bar_->hidden());
  Advance(1);
  ASSERT_TRUE(bar_->hidden());
  // The strip one frame high at the edge of the slightly enlarged work
  // area, clipped to the work area.
  EXPECT_EQ(Str(Rect(hbar_)), "(0,0)-(1024,2)");
  ASSERT_FALSE(bar_->slide_positions.empty());
  EXPECT_LE(bar_->slide_positions.size(), 21u);  // 20 steps and the target
  for (const RECT& r : bar_->slide_positions) {
    EXPECT_GE(r.top, 0) << Str(r);
    EXPECT_GE(r.left, 0) << Str(r);
  }
  EXPECT_EQ(Str(bar_->slide_positions.back()), "(0,0)-(1024,2)");

  bar_->slide_positions.clear();
  HoverBar();
  Advance(49);
  EXPECT_TRUE(bar_->hidden());
  Advance(1);
  EXPECT_FALSE(bar_->hidden());
  EXPECT_EQ(Str(Rect(hbar_)), "(0,0)-(1024,24)");
  EXPECT_LE(bar_->slide_positions.size(), 21u);
  EXPECT_GT(bar_->slide_positions.size(), 2u);  // it slid, not jumped
}

TEST_F(AutoHideTest, CursorLeavingBeforeTheRevealKeepsItHidden) {
  Advance(1500);
  ASSERT_TRUE(bar_->hidden());
  HoverBar();
  SetCursorPos(500, 400);
  Advance(50);
  EXPECT_TRUE(bar_->hidden());
}

TEST_F(AutoHideTest, StaysWhileTheCursorIsNearOrTheScopeTreeIsOpen) {
  g_bScopeTreeOpen = true;
  Advance(1500);
  EXPECT_FALSE(bar_->hidden());
  g_bScopeTreeOpen = false;
  SetCursorPos(500, 28);  // within 5 pixels below the bar
  Advance(1500);
  EXPECT_FALSE(bar_->hidden());
  SetCursorPos(500, 400);
  Advance(1500);
  EXPECT_TRUE(bar_->hidden());
}

TEST_F(BarTest, BrowserSearchTakesTheFirstOtherBrowserInZOrder) {
  HWND lower = Browser({100, 100, 900, 700}, false);
  HWND minimised = Browser({100, 100, 900, 700}, false);
  ShowWindow(minimised, SW_MINIMIZE);
  HWND given = Browser({100, 100, 900, 700}, false);
  Plain();
  // Minimised ones count only when allowed: the given window is skipped.
  EXPECT_TRUE(bar_->PlaceElsewhere(given, FALSE, FALSE));
  EXPECT_EQ(bar_->browser(), lower);
  // Only the given one may be used again when nothing else is open.
  DestroyWindow(lower);
  EXPECT_TRUE(bar_->PlaceElsewhere(given, FALSE, TRUE));
  EXPECT_EQ(bar_->browser(), given);
}

TEST_F(BarTest, BrowserSearchGivesUpAfterAThousandWindows) {
  // The bar, made first, sits below; the browser is the (others + 1)th.
  for (int others : {999, 1000}) {
    SCOPED_TRACE(others);
    Restart();
    bar_->Allow(TRUE, FALSE, FALSE);
    bar_->SetAutomatic(FALSE);
    HWND browser = Browser({100, 100, 900, 700}, false);
    for (int i = 0; i < others; ++i) Plain(false);
    EXPECT_EQ(bar_->PlaceElsewhere(0, FALSE, FALSE), others < 1000 ? TRUE : FALSE);
    EXPECT_EQ(bar_->browser(), others < 1000 ? browser : 0u);
  }
}

TEST_F(BarTest, AttachOnlyBarWaitsMinimisedForABrowser) {
  bar_->Allow(TRUE, FALSE, FALSE);
  bar_->SetAutomatic(FALSE);
  EXPECT_FALSE(bar_->PlaceElsewhere(hbar_, FALSE, FALSE));
  EXPECT_TRUE(IsIconic(hbar_));
  HWND browser = Browser({100, 100, 900, 700});
  ASSERT_TRUE(bar_->AttachToBrowser(browser));  // the browser got the focus
  EXPECT_FALSE(IsIconic(hbar_));
  EXPECT_TRUE(IsWindowVisible(hbar_));
  EXPECT_EQ(Str(Rect(hbar_)), "(100,76)-(900,100)");
}

TEST_F(BarTest, AutomaticBarDocksWhileItsOnlyBrowserIsMinimised) {
  HWND browser = Browser({100, 100, 900, 700});
  ASSERT_TRUE(bar_->AttachToBrowser(browser));
  ShowWindow(browser, SW_MINIMIZE);
  EXPECT_EQ(bar_->mode(), CPCWndZentaBar::kDocked);
  EXPECT_TRUE(bar_->registered());
  EXPECT_EQ(Str(Rect(hbar_)), "(0,0)-(1024,24)");
  EXPECT_TRUE(IsWindowVisible(hbar_));

  ShowWindow(browser, SW_RESTORE);
  EXPECT_EQ(bar_->mode(), CPCWndZentaBar::kAttached);
  EXPECT_FALSE(bar_->registered());
  EXPECT_EQ(Str(WorkArea()), Str(kScreen));
  EXPECT_EQ(Str(Rect(hbar_)), "(100,76)-(900,100)");
}

TEST_F(BarTest, DragsMoveTheBarBetweenPlacements) {
  struct Case {
    const char* name;
    BOOL allow_float;
    POINT to;  // the cursor's end; the drag starts on the bar at x 200
    int mode;
    const char* rect;
  };
  // The browser at (100,300)-(900,500) with the bar attached above it at
  // (100,276)-(900,300). With floating allowed the bar is first dragged
  // away to float at (100,88)-(500,112): 400 wide as its template. The
  // work area's top band is 768 / 48 = 16 deep.
  const Case cases[] = {
      {"across the browser's top edge",
       TRUE,
       {200, 300},
       CPCWndZentaBar::kAttached,
       "(100,276)-(900,300)"},
      // The drag's edge stands, whatever the browser edge setting says.
      {"across the browser's bottom edge",
       TRUE,
       {200, 500},
       CPCWndZentaBar::kAttached,
       "(100,500)-(900,524)"},
      {"into the top band", FALSE, {200, 10}, CPCWndZentaBar::kDocked, "(0,0)-(1024,24)"},
      {"elsewhere, floating allowed",
       TRUE,
       {200, 600},
       CPCWndZentaBar::kFloating,
       "(100,588)-(500,612)"},
      {"elsewhere, floating not allowed",
       FALSE,
       {200, 600},
       CPCWndZentaBar::kAttached,
       "(100,276)-(900,300)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    bar_->Allow(TRUE, TRUE, c.allow_float);
    HWND browser = Browser({100, 300, 900, 500});
    ASSERT_TRUE(bar_->AttachToBrowser(browser));
    POINT from{200, 288};
    if (c.allow_float) {
      ASSERT_TRUE(lumora::DragWindow(hbar_, {from, {200, 100}}));
      ASSERT_EQ(bar_->mode(), CPCWndZentaBar::kFloating);
      ASSERT_EQ(Str(Rect(hbar_)), "(100,88)-(500,112)");
      from = POINT{200, 100};
    }
    ASSERT_TRUE(lumora::DragWindow(hbar_, {from, c.to}));
    EXPECT_EQ(bar_->mode(), c.mode);
    EXPECT_EQ(Str(Rect(hbar_)), c.rect);
  }
}

TEST_F(BarTest, HitTestingMakesTheBarDraggableAndSizesOnlyAFloatingBarSideways) {
  bar_->Allow(TRUE, TRUE, TRUE);
  ASSERT_TRUE(bar_->SetMode(CPCWndZentaBar::kFloating));
  ShowWindow(hbar_, SW_SHOW);
  ASSERT_EQ(Str(Rect(hbar_)), "(300,300)-(700,324)");
  struct Case {
    POINT at;
    LRESULT hit;
  };
  const Case cases[] = {
      {{500, 312}, HTCAPTION},  // client
      {{500, 301}, HTCAPTION},  // top border
      {{301, 312}, HTLEFT},     // left border
      {{698, 312}, HTRIGHT},    // right border
      {{300, 300}, HTLEFT},     // corner at the left edge
      {{302, 301}, HTCAPTION},  // corner off the edge
      {{699, 323}, HTRIGHT},    // corner at the right edge
      {{800, 312}, HTNOWHERE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    EXPECT_EQ(SendMessage(hbar_, WM_NCHITTEST, 0,
                          MAKELPARAM(static_cast<WORD>(c.at.x), static_cast<WORD>(c.at.y))),
              c.hit);
  }
  // Sizing the floating bar by its right border keeps the new size for
  // later floating.
  ASSERT_TRUE(lumora::DragWindow(hbar_, {{698, 312}, {798, 312}}));
  EXPECT_EQ(Str(Rect(hbar_)), "(300,300)-(800,324)");
  // Docked, every part of the bar drags it.
  ASSERT_TRUE(bar_->SetMode(CPCWndZentaBar::kDocked));
  ASSERT_EQ(Str(Rect(hbar_)), "(0,0)-(1024,24)");
  for (POINT p : {POINT{1, 12}, POINT{0, 0}, POINT{1022, 12}, POINT{500, 1}, POINT{500, 12}}) {
    EXPECT_EQ(SendMessage(hbar_, WM_NCHITTEST, 0,
                          MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y))),
              HTCAPTION);
  }
  ASSERT_TRUE(bar_->SetMode(CPCWndZentaBar::kFloating));
  EXPECT_EQ(Str(Rect(hbar_)), "(300,300)-(800,324)");
}

TEST_F(BarTest, ClosingTheAttachedBrowserMovesTheBarToAnother) {
  HWND first = Browser({100, 100, 900, 700});
  HWND second = Browser({200, 200, 800, 600});
  ASSERT_TRUE(bar_->AttachToBrowser(second));
  // Events of a window other than the attached one change nothing.
  bar_->OnBrowserClosed(first);
  EXPECT_EQ(bar_->browser(), second);
  HWND child = GetWindow(second, GW_CHILD);
  DestroyWindow(second);
  bar_->OnBrowserClosed(child);
  EXPECT_EQ(bar_->browser(), first);
  EXPECT_EQ(Str(Rect(hbar_)), "(100,76)-(900,100)");
}

TEST_F(BarTest, ShellStateDecidesTheDockedBarsLayer) {
  Plain();
  ASSERT_TRUE(bar_->SetMode(CPCWndZentaBar::kDocked));
  ASSERT_TRUE(lumora::IsTopmost(hbar_));
  lumora::SetTaskbarOnTop(false);
  EXPECT_FALSE(lumora::IsTopmost(hbar_));
  EXPECT_EQ(lumora::ZOrder().back(), hbar_);
  lumora::SetTaskbarOnTop(true);
  EXPECT_TRUE(lumora::IsTopmost(hbar_));
  // A full-screen window opening while the taskbar is not on top sends the
  // bar down; its closing leaves it there.
  lumora::SetTaskbarOnTop(false);
  SetWindowPos(hbar_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  lumora::NotifyFullScreenApp(false);
  EXPECT_NE(lumora::ZOrder().back(), hbar_);
  lumora::NotifyFullScreenApp(true);
  EXPECT_EQ(lumora::ZOrder().back(), hbar_);
}

}  // namespace
