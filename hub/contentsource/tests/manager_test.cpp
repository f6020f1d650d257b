// The content-source manager: subscriptions, deliveries, controllers per
// window, applications per browser kind and the subscription retry timer.
#include <gtest/gtest.h>

#include <memory>

#include "hub/contentsource/CPCCSAppIContentSourceAdmin.h"
#include "hub/contentsource/CPCCSMapMT.h"
#include "hub/contentsource/CPCCSMgrContentSourceMgr1.h"
#include "hub/contentsource/CPCCSMgrHook1.h"
#include "hub/contentsource/class_table.h"
#include "hub/contentsource/testing/content_source_fixture.h"
#include "platform/kernel/sync.h"
#include "platform/testing/fake_dde_browser.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/hook/tests/fake_tree.h"

namespace {

using hub::testing::ContentSourceFixture;
using hub::testing::NewTestContent;
using hub::testing::Pump;
using hub::testing::RecordingSubscriber;
using lumora::testing::FakeBrowserKind;
using lumora::testing::FakeDdeBrowser;

// The reference count, read without changing it.
ULONG Count(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

class ManagerTest : public ::testing::Test {
 protected:
  ContentSourceFixture cs_;
};

TEST_F(ManagerTest, SubscriptionEdgeCases) {
  RecordingSubscriber a, b;
  struct Case {
    const char* what;
    HRESULT hr;
  };
  const Case kCases[] = {
      {"subscribe kind 31", cs_.mgr()->Subscribe(31, &a)},
      {"subscribe kind -1", cs_.mgr()->Subscribe(-1, &a)},
      {"unsubscribe kind 31", cs_.mgr()->Unsubscribe(31, &a)},
      {"deliver kind 31", cs_.mgr()->DeliverContent(31, NewTestContent("http://x/"))},
  };
  for (const Case& c : kCases) EXPECT_EQ(E_INVALIDARG, c.hr) << c.what;

  // The IE4 application marks what is wanted.
  CPCCSAppIContentSourceAdmin* ie4 = cs_.Admin(5);
  ASSERT_NE(nullptr, ie4);
  EXPECT_EQ(S_OK, cs_.mgr()->Subscribe(2, &a));
  EXPECT_EQ(S_OK, cs_.mgr()->Subscribe(2, &a));
  EXPECT_EQ(S_OK, cs_.mgr()->Subscribe(2, &b));
  EXPECT_EQ((std::list<ContentSubscriber*>{&b, &a}), cs_.mgr_impl()->Subscribers(2));
  EXPECT_TRUE(ie4->wanted(2));

  // Kind 0 is stored nowhere.
  EXPECT_EQ(S_OK, cs_.mgr()->Subscribe(0, &a));
  EXPECT_TRUE(cs_.mgr_impl()->Subscribers(0).empty());
  EXPECT_TRUE(ie4->wanted(0));

  // Not a member: nothing changes; the last one out unsubscribes the kind.
  RecordingSubscriber stranger;
  EXPECT_EQ(S_OK, cs_.mgr()->Unsubscribe(2, &stranger));
  EXPECT_EQ(S_OK, cs_.mgr()->Unsubscribe(2, &a));
  EXPECT_TRUE(ie4->wanted(2));
  EXPECT_EQ(S_OK, cs_.mgr()->Unsubscribe(2, &b));
  EXPECT_FALSE(ie4->wanted(2));
  EXPECT_TRUE(cs_.mgr_impl()->Subscribers(2).empty());
}

TEST_F(ManagerTest, SecondSubscribeOfTheSameKindAsksNoApplication) {
  RecordingSubscriber a;
  ASSERT_EQ(S_OK, cs_.mgr()->Subscribe(4, &a));
  // With no test browser running, the test application cannot subscribe.
  CPCCSAppIContentSourceAdmin* test_admin = cs_.Admin(6);
  ASSERT_NE(nullptr, test_admin);
  EXPECT_FALSE(test_admin->subscribed());
  EXPECT_TRUE(cs_.mgr_impl()->retry_timer_set());

  FakeDdeBrowser browser(FakeBrowserKind::kTest);
  ASSERT_TRUE(browser.ok());
  EXPECT_EQ(S_OK, cs_.mgr()->Subscribe(4, &a));
  EXPECT_TRUE(browser.calls().empty());
  EXPECT_TRUE(cs_.mgr_impl()->retry_timer_set());

  // Kind 0 runs every application's subscription again; all succeed, so
  // the timer stops.
  EXPECT_EQ(S_OK, cs_.mgr()->Subscribe(0, &a));
  EXPECT_TRUE(test_admin->subscribed());
  EXPECT_EQ(1u, browser.echo_names().size());
  EXPECT_FALSE(cs_.mgr_impl()->retry_timer_set());
}

TEST_F(ManagerTest, DeliveryReferences) {
  IContent* content = NewTestContent("http://page/");
  content->AddRef();  // ours, to look at it afterwards
  EXPECT_EQ(S_OK, cs_.mgr()->DeliverContent(1, content));
  EXPECT_EQ(1u, Count(content));

  RecordingSubscriber first(true), second(true);
  cs_.mgr()->Subscribe(1, &first);
  cs_.mgr()->Subscribe(1, &second);
  content->AddRef();  // the caller's, which the delivery consumes
  EXPECT_EQ(S_OK, cs_.mgr()->DeliverContent(1, content));
  EXPECT_EQ(3u, Count(content));
  ASSERT_EQ(1u, first.pages.size());
  ASSERT_EQ(1u, second.pages.size());
  EXPECT_EQ("http://page/", first.pages[0].url);
  EXPECT_EQ(1, second.pages[0].kind);
  content->Release();
}

TEST_F(ManagerTest, SubscribersLeavingDuringADeliveryAreSkippedAndRemoved) {
  RecordingSubscriber third, second, first, late;
  // Most recent first: first, second, third.
  cs_.mgr()->Subscribe(1, &third);
  cs_.mgr()->Subscribe(1, &second);
  cs_.mgr()->Subscribe(1, &first);
  first.on_content = [&] {
    cs_.mgr()->Unsubscribe(1, &first);
    cs_.mgr()->Unsubscribe(1, &second);
    cs_.mgr()->Subscribe(1, &late);
  };
  // A nested delivery from inside a subscriber leaves the marks alone.
  third.on_content = [&] {
    third.on_content = nullptr;
    cs_.mgr()->DeliverContent(1, NewTestContent("http://nested/"));
  };
  EXPECT_EQ(S_OK, cs_.mgr()->DeliverContent(1, NewTestContent("http://one/")));
  EXPECT_EQ(1u, first.pages.size());
  EXPECT_TRUE(second.pages.empty());
  EXPECT_EQ(2u, third.pages.size());
  EXPECT_EQ(1u, late.pages.size());  // only the nested delivery
  EXPECT_EQ((std::list<ContentSubscriber*>{&late, &third}), cs_.mgr_impl()->Subscribers(1));

  // A subscriber that unsubscribes itself while it is the only one.
  third.on_content = [&] { cs_.mgr()->Unsubscribe(1, &third); };
  cs_.mgr()->Unsubscribe(1, &late);
  cs_.mgr()->DeliverContent(1, NewTestContent("http://two/"));
  EXPECT_TRUE(cs_.mgr_impl()->Subscribers(1).empty());
}

TEST_F(ManagerTest, ControllerEdgeCases) {
  const auto nav2 = tivhook::testing::BuildPatternFrame(1);
  const auto other = tivhook::testing::BuildPatternFrame(4);  // an exclusion row
  struct Case {
    const char* what;
    HWND window;
    LONG kind;
    HRESULT hr;
  } const kCases[] = {
      {"Navigator 2 by kind", nav2.top, 1, E_NOTIMPL},
      {"Navigator 2 identified", nav2.top, 0, E_NOTIMPL},
      {"no browser", other.top, 0, E_FAIL},
      {"no window", 0x00FFFFF0, 0, E_FAIL},
      {"test kind", nav2.top, 6, E_FAIL},
      {"unknown kind", nav2.top, 9, E_FAIL},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.hr, cs_.hook()->CreateContentSourceCtlr(c.window, c.kind)) << c.what;
  }
  IContentSourceCtlr* ctlr = reinterpret_cast<IContentSourceCtlr*>(1);
  EXPECT_EQ(E_FAIL, cs_.hook()->ResolveContentSourceCtlr(nav2.top, &ctlr));
  EXPECT_EQ(nullptr, ctlr);
  EXPECT_EQ(E_FAIL, cs_.hook()->DestroyContentSourceCtlr(nav2.top));
  IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(E_FAIL, cs_.hook()->GetContentSourceMgr(0, &unknown));
  EXPECT_EQ(nullptr, unknown);
}

TEST_F(ManagerTest, LocksHeldElsewhereGivePending) {
  const auto ie4 = tivhook::testing::BuildPatternFrame(10);
  ASSERT_EQ(S_OK, cs_.hook()->CreateContentSourceCtlr(ie4.top, 0));
  for (HANDLE lock : {cs_.hook_impl()->creation_lock(), cs_.hook_impl()->removal_lock()}) {
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lock, 0));
    IContentSourceCtlr* ctlr = nullptr;
    EXPECT_EQ(E_PENDING, cs_.hook()->ResolveContentSourceCtlr(ie4.top, &ctlr));
    ReleaseSemaphore(lock, 1, nullptr);
  }
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(cs_.hook_impl()->creation_lock(), 0));
  EXPECT_EQ(E_PENDING, cs_.hook()->CreateContentSourceCtlr(ie4.top, 0));
  // Removal does not wait for creation.
  EXPECT_EQ(S_OK, cs_.hook()->DestroyContentSourceCtlr(ie4.top));
  ReleaseSemaphore(cs_.hook_impl()->creation_lock(), 1, nullptr);
}

TEST_F(ManagerTest, ControllersPerWindowAndTheirApplication) {
  const auto a = tivhook::testing::BuildPatternFrame(10);
  const auto b = tivhook::testing::BuildPatternFrame(10);
  RecordingSubscriber page_reader;
  cs_.mgr()->Subscribe(1, &page_reader);
  cs_.mgr()->Subscribe(7, &page_reader);
  const LONG locks = ModuleLockCount();

  // The first IE4 window makes the IE4 application, subscribed to the kinds
  // that have subscribers.
  ASSERT_EQ(S_OK, cs_.hook()->CreateContentSourceCtlr(a.top, 0));
  EXPECT_EQ(locks + 2, ModuleLockCount());  // the controller and the application
  CPCCSAppIContentSourceAdmin* admin = cs_.Admin(5);
  ASSERT_NE(nullptr, admin);
  EXPECT_TRUE(admin->subscribed());
  EXPECT_TRUE(admin->wanted(1));
  EXPECT_TRUE(admin->wanted(7));
  EXPECT_FALSE(admin->wanted(2));

  // The controller answers for its window only.
  IContentSourceCtlr* ctlr = nullptr;
  ASSERT_EQ(S_OK, cs_.hook()->ResolveContentSourceCtlr(a.top, &ctlr));
  ASSERT_NE(nullptr, ctlr);
  ctlr->Release();
  EXPECT_EQ(E_FAIL, cs_.hook()->ResolveContentSourceCtlr(b.top, &ctlr));
  EXPECT_EQ(nullptr, ctlr);

  // A second window of the kind shares the application; a window made a
  // controller again keeps only the new one.
  ASSERT_EQ(S_OK, cs_.hook()->CreateContentSourceCtlr(b.top, 5));
  EXPECT_EQ(locks + 3, ModuleLockCount());
  IContentSourceCtlr* before = nullptr;
  ASSERT_EQ(S_OK, cs_.hook()->ResolveContentSourceCtlr(b.top, &before));
  ASSERT_EQ(S_OK, cs_.hook()->CreateContentSourceCtlr(b.top, 5));
  EXPECT_EQ(locks + 4, ModuleLockCount());  // `before` is still held here
  before->Release();
  EXPECT_EQ(locks + 3, ModuleLockCount());
  IContentSourceCtlr* after = nullptr;
  ASSERT_EQ(S_OK, cs_.hook()->ResolveContentSourceCtlr(b.top, &after));
  EXPECT_NE(before, after);
  after->Release();

  EXPECT_EQ(S_OK, cs_.hook()->DestroyContentSourceCtlr(a.top));
  EXPECT_EQ(S_OK, cs_.hook()->DestroyContentSourceCtlr(b.top));
  EXPECT_EQ(locks + 1, ModuleLockCount());  // applications stay
  EXPECT_EQ(E_FAIL, cs_.hook()->ResolveContentSourceCtlr(a.top, &ctlr));
}

TEST_F(ManagerTest, RetryTimerTicksUntilTheTestBrowserAnswers) {
  RecordingSubscriber a;
  ASSERT_EQ(S_OK, cs_.mgr()->Subscribe(2, &a));
  IUnknown* app = nullptr;
  ASSERT_EQ(S_OK, cs_.mgr()->GetContentSourceApp(6, &app));
  app->Release();
  EXPECT_TRUE(cs_.mgr_impl()->retry_timer_set());

  // Each 5000 ms tick subscribes again and, failing, leaves the timer on.
  for (int tick = 1; tick <= 2; ++tick) {
    cs_.clock().Advance(4999);
    Pump();
    EXPECT_EQ(tick - 1, cs_.ticks());
    cs_.clock().Advance(1);
    Pump();
    EXPECT_EQ(tick, cs_.ticks());
    EXPECT_TRUE(cs_.mgr_impl()->retry_timer_set());
  }

  FakeDdeBrowser browser(FakeBrowserKind::kTest);
  cs_.clock().Advance(5000);
  Pump();
  EXPECT_EQ(3, cs_.ticks());
  EXPECT_FALSE(cs_.mgr_impl()->retry_timer_set());
  EXPECT_EQ(1u, browser.echo_names().size());
  cs_.clock().Advance(20000);
  Pump();
  EXPECT_EQ(3, cs_.ticks());
}

TEST_F(ManagerTest, RetryTimerNeedsTheBarWindow) {
  cs_.host().bar_window = 0;
  RecordingSubscriber a;
  cs_.mgr()->Subscribe(2, &a);
  IUnknown* app = nullptr;
  ASSERT_EQ(S_OK, cs_.mgr()->GetContentSourceApp(6, &app));
  app->Release();
  EXPECT_FALSE(cs_.mgr_impl()->retry_timer_set());
  cs_.host().bar_window = cs_.bar();
}

// The client holder of IContentSourceMgr: operations answer whether they
// did not fail and keep their result; it holds its references only while
// it lives, and an object without the interface leaves it empty.
TEST_F(ManagerTest, ContentSourceMgrHolderWrapsSubscriptionAndApplications) {
  RecordingSubscriber a;
  const ULONG before = Count(cs_.hook());
  {
    CPCCSMgrContentSourceMgr1 holder(cs_.hook());
    ASSERT_TRUE(holder.ok());
    EXPECT_GT(Count(cs_.hook()), before);
    EXPECT_FALSE(holder.Subscribe(31, &a));
    EXPECT_EQ(E_INVALIDARG, holder.LastResult());
    EXPECT_TRUE(holder.Subscribe(3, &a));
    EXPECT_EQ((std::list<ContentSubscriber*>{&a}), cs_.mgr_impl()->Subscribers(3));
    IUnknown* app = nullptr;
    EXPECT_TRUE(holder.GetContentSourceApp(5, &app));
    ASSERT_NE(nullptr, app);
    app->Release();
    EXPECT_TRUE(holder.Unsubscribe(3, &a));
    EXPECT_EQ(S_OK, holder.LastResult());
    EXPECT_TRUE(cs_.mgr_impl()->Subscribers(3).empty());
  }
  EXPECT_EQ(before, Count(cs_.hook()));

  IContent* content = NewTestContent("http://x/");
  {
    CPCCSMgrContentSourceMgr1 holder(content);
    EXPECT_FALSE(holder.ok());
    EXPECT_TRUE(FAILED(holder.LastResult()));
    EXPECT_FALSE(holder.Subscribe(3, &a));
    EXPECT_EQ(E_FAIL, holder.LastResult());
    IUnknown* app = nullptr;
    EXPECT_FALSE(holder.GetContentSourceApp(5, &app));
    EXPECT_EQ(nullptr, app);
  }
  EXPECT_EQ(1u, Count(content));
  content->Release();
  EXPECT_EQ(E_POINTER, CPCCSMgrContentSourceMgr1(nullptr).LastResult());
}

TEST(LockedMapTest, TimedOutLockThrowsItsText) {
  CPCCSAppMapMT apps(false, 10);
  CPCCSCtlrMapMT ctlrs(false, 10);
  apps.mutex().lock();
  ctlrs.mutex().lock();
  IUnknown* value = nullptr;
  struct Case {
    std::function<void()> op;
    const char* text;
  } const kCases[] = {
      {[&] { apps.Lookup(1, value); }, "Lookup on CSAppMapMT map timed out."},
      {[&] { apps.SetAt(1, nullptr); }, "SetAt on CSAppMapMT map timed out."},
      {[&] { apps.RemoveKey(1); }, "RemoveKey on CSAppMapMT map timed out."},
      {[&] { apps.GetStartPosition(); }, "GetStartPosition on CSAppMapMT map timed out."},
      {[&] { ctlrs.Lookup(1, value); }, "Lookup on CSCtlr map timed out."},
      {[&] { ctlrs.SetAt(1, nullptr); }, "SetAt on CSCtlr map timed out."},
      {[&] { ctlrs.RemoveKey(1); }, "RemoveKey on CSCtlr map timed out."},
  };
  for (const Case& c : kCases) {
    try {
      c.op();
      ADD_FAILURE() << c.text << ": no exception";
    } catch (const CPCException& e) {
      CString text;
      e.GetErrorMessage(text);
      EXPECT_STREQ(c.text, text);
    }
  }
  apps.mutex().unlock();
  ctlrs.mutex().unlock();
}

TEST(LockedMapTest, WalkSurvivesRemovalBetweenSteps) {
  CPCCSAppMapMT apps(false, CPCCSAppMapMT::kInfinite);
  for (LONG k : {1, 3, 5}) apps.SetAt(k, nullptr);
  auto pos = apps.GetStartPosition();
  LONG key = 0;
  IUnknown* value = nullptr;
  apps.GetNextAssoc(pos, key, value);
  EXPECT_EQ(1, key);
  apps.RemoveKey(3);
  apps.GetNextAssoc(pos, key, value);
  EXPECT_EQ(5, key);
  EXPECT_FALSE(pos.has_value());
}

}  // namespace
