// Browser applications and controllers against the browsers' DDE fakes and
// an Internet Explorer automation fake.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hub/contentsource/CPCCSAppIContentSourceAdmin.h"
#include "hub/contentsource/CPCCSCtlrIContentSourceCtlr.h"
#include "hub/contentsource/CPCCSCtlrIEIContentSourceCtlr.h"
#include "hub/contentsource/CPCCSCtlrNavIContentSourceCtlr.h"
#include "hub/contentsource/CPCContentSourceCtlr.h"
#include "hub/contentsource/class_table.h"
#include "hub/contentsource/testing/content_source_fixture.h"
#include "platform/com/automation.h"
#include "platform/testing/fake_dde_browser.h"
#include "platform/windows/window.h"

namespace {

using hub::testing::ContentSourceFixture;
using lumora::testing::FakeBrowserKind;
using lumora::testing::FakeBrowserWindow;
using lumora::testing::FakeDdeBrowser;

// Internet Explorer's application object: a window of its own, the last
// page navigated to and whether it was made visible.
class FakeWebBrowser final : public IWebBrowserApp {
 public:
  static inline int made = 0;
  static inline HWND last_window = 0;
  static inline bool last_visible = false;
  static inline std::string last_url;
  static inline HRESULT navigate_result = S_OK;

  FakeWebBrowser() {
    ++made;
    window_ = lumora::CreateWindowWithHandler("IEFrame", "", 0, 0, 0, nullptr);
    last_window = window_;
    last_visible = false;
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IWebBrowserApp)) return E_NOINTERFACE;
    *object = static_cast<IWebBrowserApp*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT get_LocationURL(BSTR* url) override {
    *url = SysAllocString(last_url.c_str());
    return S_OK;
  }
  HRESULT get_HWND(LONG* hwnd) override {
    *hwnd = static_cast<LONG>(window_);
    return S_OK;
  }
  HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    if (SUCCEEDED(navigate_result)) last_url = url;
    return navigate_result;
  }
  HRESULT put_Visible(VARIANT_BOOL visible) override {
    last_visible = visible != VARIANT_FALSE;
    return S_OK;
  }

 private:
  ~FakeWebBrowser() { DestroyWindow(window_); }
  ULONG count_ = 1;
  HWND window_ = 0;
};

void InstallFakeExplorer() {
  FakeWebBrowser::made = 0;
  FakeWebBrowser::navigate_result = S_OK;
  lumora::RegisterAutomationClass("InternetExplorer.Application", CLSID_InternetExplorer,
                                  [] { return static_cast<IUnknown*>(new FakeWebBrowser()); });
}

// A controller of `clsid` for `window`, as the manager makes one.
IContentSourceCtlr* NewController(const CLSID& clsid, HWND window) {
  void* factory = nullptr;
  EXPECT_EQ(S_OK, GetClassObject(clsid, 7, nullptr, IID_IClassFactory, &factory));
  void* made = nullptr;
  static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IContentSourceCtlr, &made);
  static_cast<IClassFactory*>(factory)->Release();
  auto* ctlr = static_cast<IContentSourceCtlr*>(made);
  ctlr->SetWindow(window);
  return ctlr;
}

struct Page {
  HRESULT hr = E_FAIL;
  std::string url;
  LONG kind = -1;
  std::string file;
};

Page PageOf(IContentSourceCtlr* ctlr) {
  IContent* content = nullptr;
  Page page;
  page.hr = ctlr->GetContent(&content);
  if (content == nullptr) return page;
  BSTR text = nullptr;
  content->GetContentURL(&text);
  page.url = text != nullptr ? text : "";
  SysFreeString(text);
  if (SUCCEEDED(page.hr)) {
    content->GetContentType(&page.kind);
    BSTR file = nullptr;
    content->GetContentsFile(&file);
    page.file = file != nullptr ? file : "";
    SysFreeString(file);
  }
  content->Release();
  return page;
}

HWND Frame(const char* title) {
  return lumora::CreateWindowWithHandler("FakeFrame", title, 0, 0, 0, nullptr);
}

BSTR Text(const char* s) { return SysAllocString(s); }

class BrowserSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::ClearAutomationClasses();
    cs_.host().on_browser_subscription = [this](BOOL on) { browser_switch_ = on; };
  }
  void TearDown() override {
    cs_.host().on_browser_subscription = nullptr;
    lumora::ClearAutomationClasses();
  }

  ContentSourceFixture cs_;
  // The program's browser-subscription switch, as the host is told it.
  BOOL browser_switch_ = FALSE;
};

TEST_F(BrowserSourcesTest, AdministrationSubscriptionsAndTheSwitch) {
  CPCCSAppIContentSourceAdmin* ie = cs_.Admin(4);
  CPCCSAppIContentSourceAdmin* nav = cs_.Admin(3);
  ASSERT_NE(nullptr, ie);
  ASSERT_NE(nullptr, nav);
  struct Step {
    const char* what;
    CPCCSAppIContentSourceAdmin* admin;
    bool subscribe;
    LONG kind;
    HRESULT hr;
    bool subscribed_after;
    BOOL switch_after;
  } const kSteps[] = {
      {"31 is no kind", ie, true, 31, E_INVALIDARG, false, FALSE},
      {"first kind subscribes", ie, true, 5, S_OK, true, TRUE},
      {"second kind", ie, true, 7, S_OK, true, TRUE},
      {"one kind left", ie, false, 5, S_OK, true, TRUE},
      {"31 out of range", ie, false, 31, E_INVALIDARG, true, TRUE},
      {"last kind unsubscribes", ie, false, 7, S_OK, false, FALSE},
      // One switch for every browser kind: the last call decides.
      {"Navigator on", nav, true, 1, S_OK, true, TRUE},
      {"IE on", ie, true, 1, S_OK, true, TRUE},
      {"IE off turns Navigator's off too", ie, false, 1, S_OK, false, FALSE},
  };
  for (const Step& s : kSteps) {
    const HRESULT hr = s.subscribe ? s.admin->Subscribe(s.kind) : s.admin->Unsubscribe(s.kind);
    EXPECT_EQ(s.hr, hr) << s.what;
    EXPECT_EQ(s.subscribed_after, s.admin->subscribed()) << s.what;
    EXPECT_EQ(s.switch_after, browser_switch_) << s.what;
  }
  EXPECT_FALSE(ie->wanted(31));
  EXPECT_TRUE(nav->subscribed());
}

TEST_F(BrowserSourcesTest, TestBrowserSubscribesOverDde) {
  CPCCSAppIContentSourceAdmin* admin = cs_.Admin(6);
  ASSERT_NE(nullptr, admin);
  EXPECT_EQ(E_FAIL, admin->Subscribe(3));  // no browser yet
  EXPECT_FALSE(admin->subscribed());
  FakeDdeBrowser browser(FakeBrowserKind::kTest);
  EXPECT_EQ(S_OK, admin->Subscribe(3));
  EXPECT_EQ(1u, browser.echo_names().size());
  EXPECT_EQ(S_OK, admin->Unsubscribe(3));
  EXPECT_TRUE(browser.echo_names().empty());
  EXPECT_FALSE(browser_switch_);  // DDE, not the switch
}

TEST_F(BrowserSourcesTest, NavigatorFindsItsWindowByTitle) {
  // Navigator contents need the browser's network object.
  lumora::InstallFakeNavigatorNetwork({});
  const HWND one = Frame("Something else");
  const HWND titled = Frame("Page B - Netscape");
  const HWND untitled = Frame("Netscape");
  struct Case {
    const char* what;
    const CLSID& clsid;
    HWND window;
    std::vector<FakeBrowserWindow> windows;
    HRESULT hr;
    std::string url;
  };
  const Case kCases[] = {
      {"one window, any title",
       CLSID_CPCContentSourceCtlrNav4,
       one,
       {{4, "http://a/", "A"}},
       S_OK,
       "http://a/"},
      {"Navigator 4 title",
       CLSID_CPCContentSourceCtlrNav4,
       titled,
       {{4, "http://a/", "Page A"}, {5, "http://b/", "Page B"}},
       S_OK,
       "http://b/"},
      {"untitled page",
       CLSID_CPCContentSourceCtlrNav4,
       untitled,
       {{4, "http://a/", "Page A"}, {6, "http://c/", ""}},
       S_OK,
       "http://c/"},
      {"Navigator 3 needs the same title",
       CLSID_CPCContentSourceCtlrNav3,
       titled,
       {{4, "http://a/", "Page A"}, {5, "http://b/", "Page B"}},
       E_FAIL,
       ""},
      {"no match",
       CLSID_CPCContentSourceCtlrNav4,
       one,
       {{4, "http://a/", "Page A"}, {5, "http://b/", "Page B"}},
       E_FAIL,
       ""},
  };
  for (const Case& c : kCases) {
    FakeDdeBrowser fresh(FakeBrowserKind::kNavigator);
    ASSERT_TRUE(fresh.ok());
    for (const auto& w : c.windows) fresh.AddWindow(w.id, w.url, w.title);
    IContentSourceCtlr* ctlr = NewController(c.clsid, c.window);
    const Page page = PageOf(ctlr);
    EXPECT_EQ(c.hr, page.hr) << c.what;
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(c.url, page.url) << c.what;
    }
    ctlr->Release();
  }
}

TEST_F(BrowserSourcesTest, NavigatorOpensUrls) {
  const HWND frame = Frame("Page B - Netscape");
  IContentSourceCtlr* ctlr = NewController(CLSID_CPCContentSourceCtlrNav4, frame);
  BSTR url = Text("http://new/");
  EXPECT_EQ(E_FAIL, ctlr->OpenURL(url, 0));  // no browser to ask
  {
    FakeDdeBrowser browser(FakeBrowserKind::kNavigator);
    browser.AddWindow(4, "http://a/", "Page A");
    browser.AddWindow(5, "http://b/", "Page B");
    struct Case {
      LONG mode;
      HRESULT hr;
      std::string window_arg;
    } const kCases[] = {
        {0, S_OK, "5"}, {1, S_OK, "4294967295"}, {2, S_OK, "0"}, {3, E_INVALIDARG, ""}};
    for (const auto& c : kCases) {
      const size_t before = browser.calls().size();
      EXPECT_EQ(c.hr, ctlr->OpenURL(url, c.mode)) << c.mode;
      if (c.window_arg.empty()) {
        EXPECT_EQ(before, browser.calls().size());
        continue;
      }
      ASSERT_LT(before, browser.calls().size());
      const std::string item = browser.calls().back().item;
      EXPECT_NE(std::string::npos, item.find(",," + c.window_arg + ",")) << item;
    }
  }
  SysFreeString(url);
  EXPECT_EQ(S_OK, ctlr->Detach());
  ctlr->Release();
}

TEST_F(BrowserSourcesTest, ExplorerPagesComeFromItsOwnWindow) {
  FakeDdeBrowser browser(FakeBrowserKind::kExplorer);
  ASSERT_TRUE(browser.ok());
  browser.AddWindow(7, "http://b/", "Page B");
  browser.AddWindow(8, "http://a/", "Page A");  // the last active one
  const HWND b = Frame("Page B - Microsoft Internet Explorer");
  const HWND none = Frame("Elsewhere");
  IContentSourceCtlr* ctlr = NewController(CLSID_CPCContentSourceCtlrIE4, b);
  IContentSourceCtlr* lost = NewController(CLSID_CPCContentSourceCtlrIE3, none);
  EXPECT_EQ("http://b/", PageOf(ctlr).url);
  // A window that no listed window matches gets no page, rather than the
  // last active window's.
  EXPECT_EQ(E_FAIL, PageOf(lost).hr);

  // Handed an automation object, the controller reads the page from it.
  InstallFakeExplorer();
  void* made = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_InternetExplorer, nullptr, 5, IID_IUnknown, &made));
  auto* object = static_cast<IUnknown*>(made);
  FakeWebBrowser::last_url = "http://automation/";
  EXPECT_EQ(E_FAIL, ctlr->AttachBrowserObject(object, IID_IUnknown));
  EXPECT_EQ(E_FAIL, ctlr->AttachBrowserObject(nullptr, IID_IWebBrowserApp));
  EXPECT_EQ(S_OK, ctlr->AttachBrowserObject(object, IID_IWebBrowserApp));
  object->Release();
  EXPECT_EQ("http://automation/", PageOf(ctlr).url);
  ctlr->Release();
  lost->Release();
}

TEST_F(BrowserSourcesTest, ExplorerOpensUrls) {
  IContentSourceCtlr* ctlr = NewController(CLSID_CPCContentSourceCtlrIE4, Frame("x"));
  BSTR url = Text("http://open/");
  // No browser and no automation object: nothing was shown.
  EXPECT_EQ(E_FAIL, ctlr->OpenURL(url, 0));
  EXPECT_EQ(E_FAIL, ctlr->OpenURL(url, 2));
  EXPECT_EQ(E_INVALIDARG, ctlr->OpenURL(url, 4));

  InstallFakeExplorer();
  struct Case {
    LONG mode;
    HRESULT navigate;
    HRESULT hr;
    bool visible;
  } const kCases[] = {
      {2, S_OK, S_OK, true},
      {3, S_OK, S_OK, false},
      {2, E_FAIL, E_FAIL, false},
  };
  for (const Case& c : kCases) {
    FakeWebBrowser::navigate_result = c.navigate;
    const int made = FakeWebBrowser::made;
    EXPECT_EQ(c.hr, ctlr->OpenURL(url, c.mode)) << c.mode;
    EXPECT_EQ(made + 1, FakeWebBrowser::made);
    EXPECT_EQ(c.visible, FakeWebBrowser::last_visible) << c.mode;
    // The new window has a controller of kind 5 holding the object.
    IContentSourceCtlr* opened = nullptr;
    ASSERT_EQ(S_OK, cs_.hook()->ResolveContentSourceCtlr(FakeWebBrowser::last_window, &opened));
    auto* ie = dynamic_cast<CPCCSCtlrIE4IContentSourceCtlr*>(opened);
    ASSERT_NE(nullptr, ie);
    EXPECT_NE(nullptr, ie->browser_object());
    opened->Release();
    cs_.hook()->DestroyContentSourceCtlr(FakeWebBrowser::last_window);
  }
  FakeWebBrowser::navigate_result = S_OK;

  // With a browser on the DDE side, modes 0 and 1 go there.
  FakeDdeBrowser browser(FakeBrowserKind::kExplorer);
  browser.AddWindow(3, "http://a/", "A");
  const int made = FakeWebBrowser::made;
  EXPECT_EQ(S_OK, ctlr->OpenURL(url, 0));
  EXPECT_EQ(S_OK, ctlr->OpenURL(url, 1));
  EXPECT_EQ(made, FakeWebBrowser::made);
  SysFreeString(url);
  ctlr->Release();
}

TEST_F(BrowserSourcesTest, TestControllerAndReservedSlots) {
  IContentSourceCtlr* test = NewController(CLSID_CPCContentSourceCtlrTest, 0);
  const Page page = PageOf(test);
  EXPECT_EQ(S_OK, page.hr);
  EXPECT_EQ(CPCCSCtlrTestIContentSourceCtlr::kTestURL, page.url);
  EXPECT_EQ(2, page.kind);
  EXPECT_EQ("content.htm", page.file);
  IContentSourceCtlr* nav = NewController(CLSID_CPCContentSourceCtlrNav3, 0);
  IContentSourceCtlr* ie = NewController(CLSID_CPCContentSourceCtlrIE3, 0);
  struct Case {
    const char* what;
    HRESULT test, nav, ie;
    std::function<HRESULT(IContentSourceCtlr*)> op;
  } const kCases[] = {
      {"slot 5", S_OK, E_NOTIMPL, E_NOTIMPL, [](auto* c) { return c->Reserved5(0); }},
      {"slot 7", S_OK, S_OK, E_NOTIMPL, [](auto* c) { return c->Reserved7(0, 0); }},
      {"detach", E_NOTIMPL, S_OK, S_OK, [](auto* c) { return c->Detach(); }},
      {"slot 12", E_NOTIMPL, E_NOTIMPL, E_NOTIMPL, [](auto* c) { return c->Reserved12(0, 0); }},
      {"attach object", E_NOTIMPL, E_NOTIMPL, E_FAIL,
       [](auto* c) { return c->AttachBrowserObject(nullptr, IID_IUnknown); }},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.test, c.op(test)) << c.what;
    EXPECT_EQ(c.nav, c.op(nav)) << c.what;
    EXPECT_EQ(c.ie, c.op(ie)) << c.what;
  }
  test->Release();
  nav->Release();
  ie->Release();
}

}  // namespace
