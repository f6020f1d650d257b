// The bar under the hook manager: hook events drive the real bar, first
// injected into this process's manager, then through the real hook library
// from a fake Navigator running as a program of its own.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "common/reg_helpers.h"
#include "hub/bar/CPCWndZentaBar.h"
#include "hub/contentsource/testing/content_source_fixture.h"
#include "hub/hooks/CPCHookManager.h"
#include "platform/com/automation.h"
#include "platform/kernel/process.h"
#include "platform/testing/test_root.h"
#include "platform/windows/desktop.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "toolbar/hook/CRegistryModuleIDs.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/hook/tests/fake_browser_process.h"
#include "toolbar/hook/tests/fake_tree.h"

namespace {

using hub::testing::ContentSourceFixture;
using hub::testing::Pump;
using lumora::testing::Eventually;
using tivhook::testing::FakeBrowserProcess;
using namespace tivhook::testing::fake_browser;

constexpr int kNavigator4Row = 7;
const RECT kScreen{0, 0, 1024, 768};
// The bar's template: 400 wide, 24 high below a caption of 19.
const RECT kTemplate{300, 300, 700, 343};

std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

std::string RectOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return Str(r);
}

std::string WorkArea() {
  RECT r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return Str(r);
}

// The window right below `hwnd` in the z-order.
HWND Below(HWND hwnd) { return GetWindow(hwnd, GW_HWNDNEXT); }

// A hook manager whose library cannot be loaded: SetBar keeps the bar and
// events are injected.
class NoLibraryHookManager : public CPCHookManager {
 public:
  using CPCHookManager::CPCHookManager;
  HookLibraryLoader& Loader() override { return loader_; }
  HookLibraryLoader loader_{"/nonexistent/libTivHook.so"};
};

class BarHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::ResetDesktop();
    lumora::SetDesktopGeometry(kScreen, kScreen);
    cs_.host().on_browser_subscription = [this](BOOL on) { hooks_.SetBrowserSubscription(on); };
    ASSERT_TRUE(bar_.Create(kTemplate));
    EXPECT_FALSE(hooks_.SetBar(bar_.GetHookBar()));
    target_ = hooks_.GetSafeHwnd();
    ASSERT_NE(0u, target_);
    tivhook::CRegistryModuleIDs::SetHookTargetWindow(target_);
  }
  void TearDown() override {
    hooks_.Uninstall();
    cs_.host().on_browser_subscription = nullptr;
    lumora::ClearAutomationClasses();
    lumora::ResetDesktop();
  }

  ContentSourceFixture cs_{false};
  NoLibraryHookManager hooks_{cs_.hook()};
  CPCWndZentaBar bar_{&tivhook::IdentifyBrowserWindow};
  HWND target_ = 0;
};

// Each row: what the browser does, then the event the hook library reports
// for it, then where the bar is once the target window's queue ran.
TEST_F(BarHookTest, EventTableDrivesTheRealBar) {
  const auto frame = tivhook::testing::BuildPatternFrame(kNavigator4Row);
  const HWND nav = frame.top;
  MoveWindow(nav, 100, 100, 800, 600, FALSE);
  ShowWindow(nav, SW_SHOW);
  const HWND bar = bar_.GetSafeHwnd();
  const std::string full = Str(kScreen);
  const std::string strip = "(0,0)-(1024,24)";
  struct Row {
    const char* what;
    std::function<void()> browser;
    HWND window;
    UINT message;
    WPARAM value;
    int mode;
    HWND attached;
    std::string bar_rect;
    bool bar_shown;
    std::string work_area;
  } const kRows[] = {
      {"a child of the frame is focused", [] {}, frame.first_child, WM_SETFOCUS, 0,
       CPCWndZentaBar::kAttached, nav, "(100,76)-(900,100)", true, full},
      {"the browser moved", [&] { MoveWindow(nav, 200, 150, 800, 600, TRUE); }, nav, WM_MOVE, 0,
       CPCWndZentaBar::kAttached, nav, "(200,126)-(1000,150)", true, full},
      {"the browser, alone, is minimised", [&] { ShowWindow(nav, SW_MINIMIZE); }, nav, WM_SIZE,
       SIZE_MINIMIZED, CPCWndZentaBar::kDocked, nav, strip, true, "(0,24)-(1024,768)"},
      {"restored", [&] { ShowWindow(nav, SW_RESTORE); }, nav, WM_SIZE, SIZE_RESTORED,
       CPCWndZentaBar::kAttached, nav, "(200,126)-(1000,150)", true, full},
      {"hidden", [&] { ShowWindow(nav, SW_HIDE); }, nav, WM_SHOWWINDOW, FALSE,
       CPCWndZentaBar::kAttached, nav, "", false, full},
      {"shown again", [&] { ShowWindow(nav, SW_SHOW); }, nav, WM_SHOWWINDOW, TRUE,
       CPCWndZentaBar::kAttached, nav, "(200,126)-(1000,150)", true, full},
      {"closed, no other browser", [] {}, nav, WM_CLOSE, 0, CPCWndZentaBar::kDocked, 0, strip, true,
       "(0,24)-(1024,768)"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    row.browser();
    hooks_.OnHookMessage(row.window, row.message, row.value, 0);
    Pump();
    EXPECT_EQ(row.mode, bar_.GetHookBar()->Mode());
    EXPECT_EQ(row.attached, bar_.GetHookBar()->AttachedBrowser());
    if (!row.bar_rect.empty()) {
      EXPECT_EQ(row.bar_rect, RectOf(bar));
    }
    EXPECT_EQ(row.bar_shown, IsWindowVisible(bar) && !IsIconic(bar));
    EXPECT_EQ(row.work_area, WorkArea());
    if (row.mode == CPCWndZentaBar::kAttached && row.bar_shown) {
      // Directly behind the browser, which keeps the foreground.
      EXPECT_EQ(bar, Below(nav));
      EXPECT_EQ(nav, GetForegroundWindow());
    }
    if (std::string(row.what) == "the browser moved") {
      // The size request of the attached browser: 24 high on edge 1 (+1).
      EXPECT_EQ((24 << 16) | 2, SendMessage(target_, HookMessages().min_max, nav, 0));
    }
  }
  DestroyWindow(nav);
}

struct FakeNavigator : FakeBrowserProcess {
  FakeNavigator() : FakeBrowserProcess("netscape", {std::to_string(kNavigator4Row), "4"}, Pump) {}
};

class BarProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::ResetDesktop();
    lumora::SetDesktopGeometry(kScreen, kScreen);
    // Hooks are installed only from the install folder: here, the build's,
    // where this program and its hook library lie.
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
    cs_.host().on_browser_subscription = [this](BOOL on) { hooks_.SetBrowserSubscription(on); };
    ASSERT_TRUE(bar_.Create(kTemplate));
    ASSERT_TRUE(hooks_.SetBar(bar_.GetHookBar()));
  }
  void TearDown() override {
    hooks_.Uninstall();
    cs_.host().on_browser_subscription = nullptr;
    lumora::ClearAutomationClasses();
    lumora::ResetDesktop();
  }
  template <typename Done>
  bool PumpUntil(Done done) {
    return Eventually([&] {
      Pump();
      return done();
    });
  }

  ContentSourceFixture cs_{false};
  CPCHookManager hooks_{cs_.hook()};
  CPCWndZentaBar bar_{&tivhook::IdentifyBrowserWindow};
};

TEST_F(BarProcessTest, BrowserOfAnotherProcessCarriesTheBar) {
  FakeNavigator nav;
  const HWND frame = nav.frame();
  const HWND bar = bar_.GetSafeHwnd();
  // At the work area's top, before any bar follows it.
  nav.Command(kMove, "100 0");
  nav.Command(kSize, "800 600");
  nav.Command(kShow);
  ASSERT_EQ("(100,0)-(900,600)", RectOf(frame));

  // Focus: the bar attaches, the browser moves down to make room and the bar
  // sits in that room directly behind it, the browser keeping the
  // foreground.
  nav.Command(kFocus);
  ASSERT_TRUE(
      PumpUntil([&] { return bar_.GetAttachedBrowser() == frame && IsWindowVisible(bar); }));
  EXPECT_TRUE(PumpUntil([&] { return RectOf(frame) == "(100,24)-(900,600)"; })) << RectOf(frame);
  EXPECT_TRUE(PumpUntil([&] { return RectOf(bar) == "(100,0)-(900,24)"; })) << RectOf(bar);
  EXPECT_EQ(bar, Below(frame));
  EXPECT_EQ(frame, GetForegroundWindow());

  // The browser moves by its own command; the hook manager's move event
  // brings the bar along.
  nav.Command(kMove, "150 200");
  EXPECT_TRUE(PumpUntil([&] { return RectOf(bar) == "(150,176)-(950,200)"; })) << RectOf(bar);
  EXPECT_EQ("(150,200)-(950,776)", RectOf(frame));
  EXPECT_EQ(bar, Below(frame));
}

}  // namespace
