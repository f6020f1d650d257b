// The hook manager over injected hook events: its target window, the
// coalescing of focus and close events, the bar calls, controllers and the
// address-box pages. No hook is installed here.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hub/contentsource/CPCCSCtlrNavIContentSourceCtlr.h"
#include "hub/contentsource/testing/content_source_fixture.h"
#include "hub/hooks/CPCHookManager.h"
#include "hub/hooks/testing/recording_bar.h"
#include "platform/coding.h"
#include "platform/com/automation.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "toolbar/hook/CRegistryModuleIDs.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/hook/hook_events.h"
#include "toolbar/hook/tests/fake_tree.h"

namespace {

using hub::testing::BarCall;
using hub::testing::ContentSourceFixture;
using hub::testing::Pump;
using hub::testing::RecordingBar;
using hub::testing::RecordingSubscriber;
using tivhook::testing::BuildAddressBox;
using tivhook::testing::BuildPatternFrame;

// A hook manager whose library cannot be loaded: SetBar makes the window and
// fails to hook.
class NoLibraryHookManager : public CPCHookManager {
 public:
  using CPCHookManager::CPCHookManager;
  HookLibraryLoader& Loader() override { return loader_; }
  HookLibraryLoader loader_{"/nonexistent/libTivHook.so"};
};

class WindowlessHookManager : public NoLibraryHookManager {
 public:
  using NoLibraryHookManager::NoLibraryHookManager;
  HWND CreateTargetWindow() override { return 0; }
};

class HookManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks_ = std::make_unique<NoLibraryHookManager>(cs_.hook());
    cs_.host().on_browser_subscription = [this](BOOL on) { hooks_->SetBrowserSubscription(on); };
    ASSERT_FALSE(hooks_->SetBar(&bar_));
    target_ = hooks_->GetSafeHwnd();
    ASSERT_NE(0u, target_);
    EXPECT_EQ(0u, tivhook::CRegistryModuleIDs::GetHookTargetWindow());
    // Events need the store to name the window, as a successful install
    // leaves it.
    tivhook::CRegistryModuleIDs::SetHookTargetWindow(target_);
    ids_ = HookMessages();
  }
  void TearDown() override {
    cs_.host().on_browser_subscription = nullptr;
    lumora::ClearAutomationClasses();
  }

  // A hook event as the hook library posts it.
  void PostEvent(HWND window, UINT message, WPARAM value) {
    PostMessage(target_, ids_.posted, window, tivhook::PackPostedEvent(message, value));
  }
  bool HasController(HWND window) {
    IContentSourceCtlr* ctlr = nullptr;
    if (FAILED(cs_.hook()->ResolveContentSourceCtlr(window, &ctlr))) return false;
    ctlr->Release();
    return true;
  }
  // The first queued message `message` of the target window, taken.
  std::optional<MSG> Take(UINT message) {
    MSG msg;
    if (!PeekMessage(&msg, target_, message, message, PM_REMOVE)) return std::nullopt;
    return msg;
  }

  ContentSourceFixture cs_;
  RecordingBar bar_;
  std::unique_ptr<NoLibraryHookManager> hooks_;
  HWND target_ = 0;
  HookMessageIds ids_{};
};

TEST_F(HookManagerTest, TargetWindowAndInstallFailures) {
  char text[64];
  GetClassName(target_, text, sizeof(text));
  EXPECT_STREQ("TIVHookTargetClass", text);
  GetWindowText(target_, text, sizeof(text));
  EXPECT_STREQ("TIVHookTargetWindow", text);
  RECT r{};
  GetWindowRect(target_, &r);
  EXPECT_EQ(-1000, r.left);
  EXPECT_EQ(-1000, r.top);
  EXPECT_EQ(-990, r.right);
  EXPECT_EQ(-990, r.bottom);
  EXPECT_FALSE(IsWindowVisible(target_));
  EXPECT_EQ(0u, hooks_->msg_hook());
  EXPECT_EQ(0u, hooks_->wnd_hook());

  // A window that cannot be made stops the install before any hook.
  WindowlessHookManager windowless(cs_.hook());
  EXPECT_FALSE(windowless.Install());
  EXPECT_EQ(0u, windowless.GetSafeHwnd());
  EXPECT_EQ(0u, windowless.msg_hook());
  EXPECT_EQ(target_, tivhook::CRegistryModuleIDs::GetHookTargetWindow());

  EXPECT_TRUE(hooks_->Uninstall());
  EXPECT_EQ(0u, tivhook::CRegistryModuleIDs::GetHookTargetWindow());
  EXPECT_TRUE(IsWindow(target_));
}

TEST_F(HookManagerTest, LoaderSlots) {
  HookLibraryLoader loader("/nonexistent/lib.so");
  EXPECT_EQ(nullptr, loader.module());
  EXPECT_EQ(11u, loader.Add(11));
  EXPECT_EQ(11u, loader.slot(7));
  EXPECT_EQ(12u, loader.Add(12));
  EXPECT_EQ(12u, loader.slot(6));
  for (HHOOK h = 13; h <= 18; ++h) loader.Add(h);
  EXPECT_EQ(19u, loader.Add(19));  // no slot left: given back, not kept
  HHOOK missing = 19;
  EXPECT_FALSE(loader.Remove(missing));
  EXPECT_EQ(19u, missing);
  HHOOK kept = 12;
  EXPECT_TRUE(loader.Remove(kept));
  EXPECT_EQ(0u, kept);
  EXPECT_EQ(0u, loader.slot(6));
  for (int i = 0; i < HookLibraryLoader::kSlots; ++i) {
    HHOOK h = loader.slot(i);
    if (h != 0) loader.Remove(h);
  }
}

TEST_F(HookManagerTest, SingleEventAnswers) {
  const auto attached = BuildPatternFrame(10);
  const auto other = BuildPatternFrame(10);
  bar_.attached = attached.top;
  struct Case {
    const char* what;
    HWND window;
    UINT message;
    WPARAM value;
    BOOL result;
    std::vector<BarCall> calls;
    UINT posted;  // what the target window got, 0: nothing
  } const kCases[] = {
      {"move of another window", other.top, WM_MOVE, 0, TRUE, {}, 0},
      {"move of the attached window", attached.top, WM_MOVE, 0, TRUE, {}, ids_.move},
      {"size of another window", other.top, WM_SIZE, 1, TRUE, {}, 0},
      {"size of the attached window", attached.top, WM_SIZE, 1, TRUE, {}, ids_.size},
      {"shown", attached.top, WM_SHOWWINDOW, 1, TRUE, {{"shown", attached.top}}, 0},
      {"another window shown", other.top, WM_SHOWWINDOW, 1, TRUE, {}, 0},
      {"focus", other.first_child, WM_SETFOCUS, 0, TRUE, {}, ids_.set_focus},
      {"text, switch off", other.top, WM_SETTEXT, 0, TRUE, {}, 0},
      {"unknown hooked message", other.top, 25, 0, FALSE, {}, 0},
      {"close of a window without controller",
       other.top,
       WM_CLOSE,
       0,
       TRUE,
       {},
       ids_.close_destroy},
      {"bar move", attached.top, ids_.move, 0, TRUE, {{"moved", attached.top}}, 0},
      {"bar size 0", attached.top, ids_.size, 0, TRUE, {{"restored", attached.top}}, 0},
      {"bar size 1", attached.top, ids_.size, 1, TRUE, {{"minimized", attached.top}}, 0},
      {"bar size 2", attached.top, ids_.size, 2, TRUE, {{"maximized", attached.top}}, 0},
      {"bar size 3", attached.top, ids_.size, 3, TRUE, {}, 0},
      {"bar size 4", attached.top, ids_.size, 4, TRUE, {}, 0},
      {"set text", attached.top, ids_.set_text, 0, TRUE, {}, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.result, hooks_->OnHookMessage(c.window, c.message, c.value, 0)) << c.what;
    EXPECT_EQ(c.calls, bar_.Take()) << c.what;
    MSG msg;
    const bool got = PeekMessage(&msg, target_, 0, 0, PM_REMOVE);
    EXPECT_EQ(c.posted != 0, got) << c.what;
    if (got) {
      EXPECT_EQ(c.posted, msg.message) << c.what;
    }
  }

  // Without a bar the bar's own messages answer FALSE.
  hooks_->Uninstall();
  EXPECT_FALSE(hooks_->OnHookMessage(attached.top, ids_.move, 0, 0));
  EXPECT_FALSE(hooks_->OnHookMessage(attached.top, ids_.size, 0, 0));
  EXPECT_FALSE(hooks_->OnHookMessage(attached.top, ids_.close_destroy, 0, 0));
}

TEST_F(HookManagerTest, SizeRequestAnswersTheAttachedWindowOnly) {
  const auto attached = BuildPatternFrame(10);
  const auto other = BuildPatternFrame(10);
  bar_.attached = attached.top;
  struct Case {
    const char* what;
    HWND asked;
    int mode;
    int edge;
    LRESULT reply;
  } const kCases[] = {
      {"top edge, 24 high", attached.top, HookBar::kAttached, HookBar::kTop, (24 << 16) | 2},
      {"left edge", attached.top, HookBar::kAttached, HookBar::kLeft, (24 << 16) | 1},
      {"another window", other.top, HookBar::kAttached, HookBar::kTop, 0},
      {"docked on the desktop", attached.top, 1, HookBar::kTop, 0},
  };
  for (const Case& c : kCases) {
    bar_.mode = c.mode;
    bar_.edge = c.edge;
    EXPECT_EQ(c.reply, SendMessage(target_, ids_.min_max, c.asked, 0)) << c.what;
  }
}

TEST_F(HookManagerTest, FocusMakesAControllerAndAttachesTheBar) {
  const auto frame = BuildPatternFrame(10);
  PostEvent(frame.top, WM_SETFOCUS, 0);
  Pump();
  EXPECT_TRUE(HasController(frame.top));
  EXPECT_EQ((std::vector<BarCall>{{"attach", frame.top}}), bar_.Take());

  // A focus outside any browser with nothing remembered does nothing.
  const auto plain = BuildPatternFrame(4);
  PostEvent(plain.top, WM_SETFOCUS, 0);
  Pump();
  EXPECT_TRUE(bar_.Take().empty());

  // A close destroys the controller and says so to the target window.
  EXPECT_TRUE(hooks_->OnHookMessage(frame.top, WM_CLOSE, 0, 0));
  EXPECT_FALSE(HasController(frame.top));
  auto posted = Take(ids_.close_destroy);
  ASSERT_TRUE(posted);
  EXPECT_EQ(frame.top, posted->wParam);
  EXPECT_EQ(1, posted->lParam);
  DispatchMessage(&*posted);
  EXPECT_EQ((std::vector<BarCall>{{"closed", frame.top}}), bar_.Take());
}

TEST_F(HookManagerTest, FocusAndCloseBurstsCoalesce) {
  const auto a = BuildPatternFrame(10);
  const auto b = BuildPatternFrame(10);
  const auto plain = BuildPatternFrame(4);

  // Two focus changes back to back: the first is only remembered.
  PostMessage(target_, ids_.set_focus, 0, a.top);
  PostMessage(target_, ids_.set_focus, 0, b.top);
  Pump();
  EXPECT_EQ((std::vector<BarCall>{{"attach", b.top}}), bar_.Take());
  EXPECT_EQ(a.top, hooks_->pending_window());
  EXPECT_EQ(ids_.set_focus, hooks_->pending_message());
  EXPECT_FALSE(HasController(a.top));
  // A focus outside any browser flushes it.
  PostMessage(target_, ids_.set_focus, 0, plain.top);
  Pump();
  EXPECT_EQ((std::vector<BarCall>{{"attach", a.top}}), bar_.Take());
  EXPECT_TRUE(HasController(a.top));
  EXPECT_EQ(0u, hooks_->pending_window());

  // A remembered close of a window is not replaced by a focus on it.
  PostMessage(target_, ids_.close_destroy, a.top, 1);
  PostMessage(target_, ids_.set_focus, 0, a.top);
  PostMessage(target_, ids_.set_focus, 0, b.top);
  MSG msg;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessage(&msg, target_, 0, 0, PM_REMOVE));
    DispatchMessage(&msg);
    EXPECT_EQ(a.top, hooks_->pending_window());
    EXPECT_EQ(ids_.close_destroy, hooks_->pending_message());
  }
  Pump();  // the focus on b, the queue drained
  EXPECT_EQ((std::vector<BarCall>{{"attach", b.top}}), bar_.Take());
  PostMessage(target_, ids_.set_focus, 0, plain.top);
  Pump();
  EXPECT_EQ((std::vector<BarCall>{{"closed", a.top}}), bar_.Take());

  // A close with no controller destroyed, while others wait, is dropped; a
  // close with the queue drained attaches to a remembered focus.
  PostMessage(target_, ids_.close_destroy, a.top, 0);
  PostMessage(target_, ids_.set_focus, 0, a.top);
  PostMessage(target_, ids_.close_destroy, b.top, 1);
  ASSERT_TRUE(PeekMessage(&msg, target_, 0, 0, PM_REMOVE));
  DispatchMessage(&msg);
  EXPECT_EQ(0u, hooks_->pending_window());
  ASSERT_TRUE(PeekMessage(&msg, target_, 0, 0, PM_REMOVE));
  DispatchMessage(&msg);
  EXPECT_EQ(a.top, hooks_->pending_window());
  Pump();  // the close of b, queue empty: attach to the remembered a
  EXPECT_EQ((std::vector<BarCall>{{"attach", a.top}}), bar_.Take());
  bar_.attach_result = FALSE;
  PostMessage(target_, ids_.set_focus, 0, b.top);
  PostMessage(target_, ids_.close_destroy, b.top, 1);
  Pump();
  EXPECT_EQ((std::vector<BarCall>{{"attach", b.top}, {"elsewhere", b.top}}), bar_.Take());
}

TEST_F(HookManagerTest, AddressTextsBecomePagesWhileSubscribed) {
  lumora::InstallFakeNavigatorNetwork({{"http://nav/page", {"text/plain", ""}}});
  const auto ie = BuildPatternFrame(10);
  const HWND ie_edit = BuildAddressBox(ie.top, 3);
  const auto nav = BuildPatternFrame(7);
  const HWND nav_edit = BuildAddressBox(nav.top, 4);
  RecordingSubscriber html, text;
  cs_.mgr()->Subscribe(1, &html);
  cs_.mgr()->Subscribe(2, &text);
  hooks_->SetBrowserSubscription(FALSE);

  const std::string long_text = "http://long/" + std::string(5000 - 12, 'x');
  struct Case {
    const char* what;
    BOOL subscribed;
    HWND edit;
    std::string text;
    RecordingSubscriber* receiver;
    std::string delivered;
  } const kCases[] = {
      {"switch off", FALSE, ie_edit, "http://ie/off", nullptr, ""},
      {"IE page, kind unknown: text/html", TRUE, ie_edit, "http://ie/page", &html,
       "http://ie/page"},
      {"Navigator page, kind from the network object", TRUE, nav_edit, "http://nav/page", &text,
       "http://nav/page"},
      {"empty text", TRUE, ie_edit, "", nullptr, ""},
      {"5000 characters", TRUE, ie_edit, long_text, &html, long_text.substr(0, 4095)},
  };
  for (const Case& c : kCases) {
    hooks_->SetBrowserSubscription(c.subscribed);
    SetWindowText(c.edit, c.text.c_str());
    const size_t html_before = html.pages.size();
    const size_t text_before = text.pages.size();
    EXPECT_TRUE(hooks_->OnHookMessage(c.edit, WM_SETTEXT, 0, 0)) << c.what;
    const size_t delivered = html.pages.size() - html_before + text.pages.size() - text_before;
    EXPECT_EQ(c.receiver != nullptr ? 1u : 0u, delivered) << c.what;
    if (c.receiver != nullptr && !c.receiver->pages.empty()) {
      EXPECT_EQ(c.delivered, c.receiver->pages.back().url) << c.what;
    }
  }
}

// The whole road of a Navigator 4 frame, its events injected as the hook
// library posts them.
TEST_F(HookManagerTest, NavigatorFrameFromFocusToClose) {
  lumora::InstallFakeNavigatorNetwork({{"http://nav.example/", {"text/html", ""}}});
  RecordingSubscriber pages;
  cs_.mgr()->Subscribe(1, &pages);
  const auto frame = BuildPatternFrame(7);
  const HWND edit = BuildAddressBox(frame.top, 4);

  PostEvent(frame.top, WM_SETFOCUS, 0);
  Pump();
  IContentSourceCtlr* ctlr = nullptr;
  ASSERT_EQ(S_OK, cs_.hook()->ResolveContentSourceCtlr(frame.top, &ctlr));
  EXPECT_NE(nullptr, dynamic_cast<CPCCSCtlrNav4IContentSourceCtlr*>(ctlr));
  ctlr->Release();
  EXPECT_EQ((std::vector<BarCall>{{"attach", frame.top}}), bar_.Take());
  EXPECT_TRUE(hooks_->browser_subscription());

  SetWindowText(edit, "http://nav.example/");
  PostEvent(edit, WM_SETTEXT, 0);
  Pump();
  ASSERT_EQ(1u, pages.pages.size());
  EXPECT_EQ("http://nav.example/", pages.pages[0].url);
  EXPECT_EQ(1, pages.pages[0].kind);

  PostEvent(frame.top, WM_CLOSE, 0);
  Pump();
  EXPECT_FALSE(HasController(frame.top));
  EXPECT_EQ((std::vector<BarCall>{{"closed", frame.top}}), bar_.Take());
  EXPECT_TRUE(hooks_->Uninstall());
  EXPECT_EQ(0u, tivhook::CRegistryModuleIDs::GetHookTargetWindow());
}

TEST_F(HookManagerTest, EventBlocksAreCheckedBeforeUse) {
  const auto frame = BuildPatternFrame(10);
  struct Case {
    const char* what;
    std::string block;
    bool handled;
  };
  std::string good = tivhook::EncodeHookEventBlock(frame.top, 0, "abc", 3);
  std::string lying = good;
  lying[12] = 9;  // claims 9 data bytes; 3 arrived
  std::string big = good + std::string(tivhook::kMaxHookEventBlock, '\0');
  const Case kCases[] = {
      {"whole block", good, true},
      {"data length beyond what arrived", lying, false},
      {"over 1040 bytes", big, false},
      {"shorter than its header", good.substr(0, 10), false},
  };
  for (const Case& c : kCases) {
    // A WM_SETFOCUS block: the manager posts a focus event when it acts.
    COPYDATASTRUCT copy{WM_SETFOCUS, static_cast<DWORD>(c.block.size()), c.block.data()};
    lumora::ScopedParam token(&copy);
    SendMessage(target_, WM_COPYDATA, 0, token.param());
    EXPECT_EQ(c.handled, Take(ids_.set_focus).has_value()) << c.what;
  }
}

}  // namespace
