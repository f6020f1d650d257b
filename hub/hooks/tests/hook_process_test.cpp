// Through the real hook library: this process is the toolbar program (hook
// manager, content-source manager, a recording bar) and a fake Navigator
// runs as a program of its own.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/reg_helpers.h"
#include "hub/contentsource/testing/content_source_fixture.h"
#include "hub/hooks/CPCHookManager.h"
#include "hub/hooks/testing/recording_bar.h"
#include "platform/com/automation.h"
#include "platform/kernel/process.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "toolbar/hook/CRegistryModuleIDs.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/hook/tests/fake_browser_process.h"

namespace {

using hub::testing::BarCall;
using hub::testing::ContentSourceFixture;
using hub::testing::Pump;
using hub::testing::RecordingBar;
using hub::testing::RecordingSubscriber;
using lumora::testing::Eventually;
using tivhook::testing::FakeBrowserProcess;
using namespace tivhook::testing::fake_browser;

// Navigator 4: pattern row 7, address-box row 4.
struct FakeNavigator : FakeBrowserProcess {
  FakeNavigator() : FakeBrowserProcess("netscape", {"7", "4"}, Pump) {}
};

class HookProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hooks are installed only from the install folder: here, the build's,
    // where this program and its hook library lie.
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
    cs_.host().on_browser_subscription = [this](BOOL on) { hooks_.SetBrowserSubscription(on); };
    ASSERT_TRUE(hooks_.SetBar(&bar_));
    ASSERT_EQ(hooks_.GetSafeHwnd(), tivhook::CRegistryModuleIDs::GetHookTargetWindow());
    ASSERT_NE(0u, hooks_.msg_hook());
    ASSERT_NE(0u, hooks_.wnd_hook());
  }
  void TearDown() override {
    hooks_.Uninstall();
    cs_.host().on_browser_subscription = nullptr;
    lumora::ClearAutomationClasses();
  }
  // Runs this thread's messages until `done` holds.
  template <typename Done>
  bool PumpUntil(Done done) {
    return Eventually([&] {
      Pump();
      return done();
    });
  }
  bool HasController(HWND window) {
    IContentSourceCtlr* ctlr = nullptr;
    if (FAILED(cs_.hook()->ResolveContentSourceCtlr(window, &ctlr))) return false;
    ctlr->Release();
    return true;
  }

  ContentSourceFixture cs_{false};
  CPCHookManager hooks_{cs_.hook()};
  RecordingBar bar_;
};

TEST_F(HookProcessTest, CloseOfABrowserFrameReachesTheBarAndUninstallClearsTheStore) {
  FakeNavigator nav;
  nav.Command(kClose);
  ASSERT_TRUE(PumpUntil([&] { return !bar_.calls.empty(); }));
  // The frame's close and its children's destruction come as a burst:
  // only the last of them reaches the bar.
  EXPECT_EQ("closed", bar_.calls.front().op);

  EXPECT_TRUE(hooks_.Uninstall());
  EXPECT_EQ(0u, tivhook::CRegistryModuleIDs::GetHookTargetWindow());
  EXPECT_EQ(0u, hooks_.msg_hook());
  EXPECT_EQ(0u, hooks_.wnd_hook());
}

TEST_F(HookProcessTest, FocusedNavigatorGetsAControllerAndDeliversItsPages) {
  lumora::InstallFakeNavigatorNetwork({{"http://nav.example/", {"text/html", ""}}});
  RecordingSubscriber pages;
  cs_.mgr()->Subscribe(1, &pages);
  FakeNavigator nav;
  const HWND frame = nav.frame();
  int kind = 0;
  int depth = 0;
  ASSERT_NE(0, tivhook::IdentifyBrowserWindow(frame, &kind, &depth));
  ASSERT_EQ(tivhook::kNavigator4, kind);

  nav.Command(kFocus);
  ASSERT_TRUE(PumpUntil([&] { return HasController(frame); }));
  ASSERT_TRUE(PumpUntil([&] { return !bar_.calls.empty(); }));
  EXPECT_EQ((BarCall{"attach", frame}), bar_.calls.front());
  EXPECT_TRUE(hooks_.browser_subscription());  // the Navigator application subscribed

  nav.Command(kAddress, "http://nav.example/");
  ASSERT_TRUE(PumpUntil([&] { return !pages.pages.empty(); }));
  EXPECT_EQ("http://nav.example/", pages.pages[0].url);
  EXPECT_EQ(1, pages.pages[0].kind);

  nav.Command(kClose);
  EXPECT_TRUE(PumpUntil([&] { return !HasController(frame); }));
}

}  // namespace
