// The toolbar program's DDE side against fake browsers, as the framework
// drives it: the drivers' verbs and errors, the verbs it answers as a
// server, URL echoes reaching the bar window as page contents through the
// framework's host, and the bus refusing peers of another user.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hub/contentsource/BrowserDdeHost.h"
#include "hub/contentsource/interfaces.h"
#include "hub/contentsource/testing/test_content_source_host.h"
#include "hub/dde/CDDEObject.h"
#include "hub/dde/CDDEService.h"
#include "hub/dde/CPCException.h"
#include "hub/dde/CPCSpyglassDriver.h"
#include "hub/dde/dde_args.h"
#include "platform/com/automation.h"
#include "platform/com/com.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/process.h"
#include "platform/rpc/unix_socket.h"
#include "platform/testing/fake_dde_browser.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/scoped_clock.h"
#include "platform/testing/test_root.h"
#include "platform/windows/dde.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace {

using lumora::testing::FakeBrowserKind;
using lumora::testing::FakeDdeBrowser;

struct Page {
  std::string url;
  LONG kind;
};

std::vector<Page>* g_pages = nullptr;

bool EndpointExists(const std::string& service) {
  std::string lower = service;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return std::filesystem::exists(lumora::EndpointPath("dde-" + lower));
}

std::string Message(const CPCException& e) {
  CString text;
  e.GetErrorMessage(text);
  return std::string(static_cast<const char*>(text));
}

// Runs what is posted to this thread's windows.
void Pump() {
  lumora::WaitForQueueInput(0);
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

class DdeServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pages = &pages_;
    lumora::ClearAutomationClasses();
    bar_ = lumora::CreateWindowWithHandler(
        "TestBar", "", 0, 0, 0, [](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
          if (message != WM_DDE_URL_ECHO) return DefWindowProc(hwnd, message, w, l);
          auto* content = static_cast<IContent*>(lumora::TakeParam(l));
          BSTR url = nullptr;
          LONG kind = -1;
          content->GetContentURL(&url);
          content->GetContentType(&kind);
          g_pages->push_back({url != nullptr ? std::string(url, SysStringLen(url)) : "", kind});
          SysFreeString(url);
          content->Release();
          return 0;
        });
    host_.bar_window = bar_;
    host_.dde_display_option = 0;
    service_ = std::make_unique<CDDEService>();
  }

  void TearDown() override {
    lumora::SetDdeCredentialSource({});
    service_.reset();
    host_.bar_window = 0;
    DestroyWindow(bar_);
    g_pages = nullptr;
  }

  // The object that a driver of `kind` made, registered and returned.
  static std::string Registered(CPCSpyglassDriver& driver) {
    driver.RegisterURLEcho();
    return std::string(static_cast<const char*>(driver.current()->GetServiceName()));
  }

  hub::testing::TestContentSourceHost host_;
  std::vector<Page> pages_;
  HWND bar_ = 0;
  std::unique_ptr<CDDEService> service_;
};

TEST_F(DdeServiceTest, EchoRegistrationAndPagesReachTheBar) {
  lumora::InstallFakeNavigatorNetwork({});
  struct Case {
    FakeBrowserKind fake;
    LONG kind;
    UINT registration;
  } const kCases[] = {
      {FakeBrowserKind::kNavigator, 2, XTYP_POKE},
      {FakeBrowserKind::kExplorer, 4, XTYP_REQUEST},
      {FakeBrowserKind::kTest, 0, XTYP_POKE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    pages_.clear();
    FakeDdeBrowser browser(c.fake);
    ASSERT_TRUE(browser.ok());
    CPCSpyglassDriver driver(c.kind, FrameworkDdeHost());
    const std::string name = Registered(driver);
    ASSERT_EQ(1u, browser.calls().size());
    EXPECT_EQ("WWW_RegisterURLEcho", browser.calls()[0].topic);
    EXPECT_EQ(c.registration, browser.calls()[0].type);
    EXPECT_EQ("\"" + name + "\"", browser.calls()[0].item);

    EXPECT_EQ(1, browser.ShowPage(7, "http://a/b?q=\"x\"", "text/html"));
    EXPECT_EQ(1, browser.ShowPage(7, "http://a/c", "internal/parser"));
    EXPECT_EQ(1, browser.ShowPage(7, "http://a/d", "x-unknown/type"));
    Pump();
    ASSERT_EQ(3u, pages_.size());
    EXPECT_EQ("http://a/b?q=\"x\"", pages_[0].url);
    EXPECT_EQ(1, pages_[0].kind);
    EXPECT_EQ("http://a/d", pages_[2].url);
    // An Internet Explorer content looks a kind of 0 up in the cache.
    if (c.fake != FakeBrowserKind::kExplorer) {
      EXPECT_EQ(0, pages_[1].kind);
      EXPECT_EQ(0, pages_[2].kind);
    }

    driver.UnRegisterURLEcho();
    EXPECT_EQ(0, browser.ShowPage(7, "http://a/e", "text/html"));
    driver.Shutdown();
  }
}

TEST_F(DdeServiceTest, NavigatorEchoWithoutNetworkObjectIsDropped) {
  // No stand-in network object: the Navigator content cannot be set.
  lumora::ClearAutomationClasses();
  FakeDdeBrowser browser(FakeBrowserKind::kNavigator);
  CPCSpyglassDriver driver(2, FrameworkDdeHost());
  driver.RegisterURLEcho();
  EXPECT_EQ(1, browser.ShowPage(1, "http://a/", "text/html"));
  Pump();
  EXPECT_TRUE(pages_.empty());
}

// Each echoed content holds one stand-in network object while it lives; an
// echo that cannot be posted releases its content.
TEST_F(DdeServiceTest, EchoThatCannotBePostedReleasesItsContent) {
  lumora::InstallFakeNavigatorNetwork({});
  FakeDdeBrowser browser(FakeBrowserKind::kNavigator);
  CPCSpyglassDriver driver(2, FrameworkDdeHost());
  driver.RegisterURLEcho();
  const int live = lumora::FakeNavigatorNetworkStats().live_objects;
  const HWND gone = lumora::CreateWindowWithHandler("Gone", "", 0, 0, 0, nullptr);
  DestroyWindow(gone);
  for (HWND bar : {HWND{0}, gone}) {
    SCOPED_TRACE(bar);
    host_.bar_window = bar;
    EXPECT_EQ(1, browser.ShowPage(1, "http://a/", "text/html"));
    EXPECT_EQ(live, lumora::FakeNavigatorNetworkStats().live_objects);
  }
  host_.bar_window = bar_;
  EXPECT_EQ(1, browser.ShowPage(1, "http://b/", "text/html"));
  Pump();
  EXPECT_EQ(1u, pages_.size());
  EXPECT_EQ(live, lumora::FakeNavigatorNetworkStats().live_objects);
}

TEST_F(DdeServiceTest, ListInfoAndOpenRoundTrips) {
  FakeDdeBrowser browser(FakeBrowserKind::kNavigator);
  browser.AddWindow(3, "http://a/", "A");
  browser.AddWindow(9, "http://b/", "B \"quoted\"");
  CPCSpyglassDriver driver(2, FrameworkDdeHost());

  std::vector<uint32_t> ids = driver.ListWindows();
  EXPECT_EQ((std::vector<uint32_t>{3, 9}), ids);
  EXPECT_EQ("WWW_ListWindows", browser.calls().back().item);

  DdeWindowInfo info;
  driver.GetWindowInfo(3, &info);
  EXPECT_STREQ("http://a/", info.url);
  EXPECT_STREQ("A", info.title);
  EXPECT_EQ("3", browser.calls().back().item);

  // With the hex option the id is written 0xffffffff, the browser's last window.
  host_.dde_display_option = 1;
  driver.GetWindowInfo(0xFFFFFFFF, &info);
  EXPECT_EQ("0xffffffff", browser.calls().back().item);
  EXPECT_STREQ("B \"quoted\"", info.title);
  host_.dde_display_option = 0;

  EXPECT_EQ(9u, driver.OpenURL("http://c/\"q\"", "", 9, 0, "", "text/html", ""));
  EXPECT_EQ(R"("http://c/\"q\"",,9,0,,"text/html",)", browser.calls().back().item);

  // A long text reply is read from its first 254 bytes and a quote; a window
  // list without its 0 ends with the data.
  browser.set_info_reply("\"" + std::string(298, 'u') + "\"");
  driver.GetWindowInfo(3, &info);
  EXPECT_EQ(std::string(253, 'u'), std::string(static_cast<const char*>(info.url)));
  browser.set_list_reply(std::string("\x05\0\0\0\x06\0\0\0", 8));
  ids = driver.ListWindows();
  EXPECT_EQ((std::vector<uint32_t>{5, 6}), ids);
}

TEST_F(DdeServiceTest, DriverErrorsCarryTheirTexts) {
  CPCSpyglassDriver driver(0, FrameworkDdeHost());
  try {
    driver.ListWindows();
    FAIL() << "no browser, yet no exception";
  } catch (const CPCException& e) {
    EXPECT_EQ("NO_CONV_ESTABLISHED", Message(e));
  }
  // The driver stays usable: the next call connects again.
  {
    FakeDdeBrowser browser(FakeBrowserKind::kTest);
    browser.AddWindow(1, "http://t/", "T");
    EXPECT_EQ(1u, driver.ListWindows().size());

    driver.Detach();
    const size_t calls = browser.calls().size();
    try {
      driver.RegisterURLEcho();
      FAIL() << "a detached driver went on";
    } catch (const CPCException& e) {
      EXPECT_EQ("Trying to use detached DDE Object.", Message(e));
    }
    EXPECT_EQ(calls, browser.calls().size());
  }
}

TEST_F(DdeServiceTest, ShutdownWhenIdleUnregistersAtOnce) {
  FakeDdeBrowser browser(FakeBrowserKind::kNavigator);
  CPCSpyglassDriver first(2, FrameworkDdeHost());
  CPCSpyglassDriver second(2, FrameworkDdeHost());
  const std::string a = Registered(first);
  const std::string b = Registered(second);
  ASSERT_EQ(0u, a.rfind("NSTEST", 0));
  const unsigned n = std::stoul(a.substr(6));
  EXPECT_EQ("NSTEST" + std::to_string(n + 1), b);
  EXPECT_EQ((std::vector<std::string>{a, b}), browser.echo_names());

  // A connect to a name no object owns is refused.
  DWORD inst = 0;
  ASSERT_EQ(DMLERR_NO_ERROR, DdeInitialize(
                                 &inst,
                                 [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, uintptr_t,
                                    uintptr_t) -> HDDEDATA { return nullptr; },
                                 0, 0));
  const std::string third = "NSTEST" + std::to_string(n + 2);
  HSZ service = DdeCreateStringHandle(inst, third.c_str(), CP_WINANSI);
  HSZ topic = DdeCreateStringHandle(inst, "WWW_URLEcho", CP_WINANSI);
  EXPECT_EQ(nullptr, DdeConnect(inst, service, topic, nullptr));
  EXPECT_EQ(DMLERR_NO_CONV_ESTABLISHED, DdeGetLastError(inst));
  DdeFreeStringHandle(inst, service);
  DdeFreeStringHandle(inst, topic);
  DdeUninitialize(inst);

  EXPECT_TRUE(EndpointExists(a));
  first.Shutdown();
  EXPECT_FALSE(EndpointExists(a));
  EXPECT_EQ(nullptr, first.current());
  EXPECT_TRUE(EndpointExists(b));
}

TEST_F(DdeServiceTest, ShutdownInsideATransactionWaitsForItsEnd) {
  FakeDdeBrowser browser(FakeBrowserKind::kNavigator);
  browser.AddWindow(1, "http://a/", "A");
  CPCSpyglassDriver driver(2, FrameworkDdeHost());
  const std::string name = Registered(driver);
  bool ran = false;
  // The fake answers on this thread, inside the driver's wait.
  browser.on_call = [&](const lumora::testing::FakeBrowserCall&) {
    ran = true;
    driver.Shutdown();
    EXPECT_EQ(1, driver.references());
    EXPECT_TRUE(EndpointExists(name));
  };
  driver.ListWindows();
  EXPECT_TRUE(ran);
  EXPECT_EQ(0, driver.references());
  EXPECT_FALSE(EndpointExists(name));
}

TEST_F(DdeServiceTest, ServerVerbsAnswer) {
  ASSERT_TRUE(CDDEService::Initialize());
  CDDEObject object(FrameworkDdeHost(), 2);
  const std::string name(static_cast<const char*>(object.GetServiceName()));

  DWORD inst = 0;
  ASSERT_EQ(DMLERR_NO_ERROR, DdeInitialize(
                                 &inst,
                                 [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, uintptr_t,
                                    uintptr_t) -> HDDEDATA { return nullptr; },
                                 0, 0));
  struct Case {
    const char* topic;
    UINT type;
    const char* item;
    enum { kAck, kNone, kTime, kBytes, kViewer } answer;
    std::string bytes;
  } const kCases[] = {
      {"WWW_URLEcho", XTYP_POKE, R"("http://a/","text/html",1,"")", Case::kAck, ""},
      {"WWW_ViewDocFile", XTYP_POKE, R"("f","u","text/html",1)", Case::kAck, ""},
      {"WWW_WindowChange", XTYP_POKE, "1,2,3,4,5,6", Case::kAck, ""},
      {"WWW_EndProgress", XTYP_POKE, "1", Case::kAck, ""},
      {"WWW_SetProgressRange", XTYP_POKE, "1,100", Case::kAck, ""},
      {"WWW_Activate", XTYP_POKE, "1,0", Case::kNone, ""},
      {"WWW_BeginProgress", XTYP_REQUEST, R"(1,"loading")", Case::kTime, ""},
      {"WWW_OpenURL", XTYP_REQUEST, R"("http://a/",,1,0,,,)", Case::kTime, ""},
      {"WWW_MakingProgress", XTYP_REQUEST, R"(1,"x",50)", Case::kBytes, std::string(2, '\0')},
      {"WWW_Alert", XTYP_REQUEST, R"("hi",1,0)", Case::kBytes, std::string(4, '\0')},
      {"WWW_Activate", XTYP_REQUEST, "1,0", Case::kNone, ""},
      {"WWW_QueryViewer", XTYP_REQUEST, R"("http://a/","text/x")", Case::kViewer, ""},
  };
  HSZ service = DdeCreateStringHandle(inst, name.c_str(), CP_WINANSI);
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.topic) + (c.type == XTYP_POKE ? " poke" : " request"));
    HSZ topic = DdeCreateStringHandle(inst, c.topic, CP_WINANSI);
    HCONV conv = DdeConnect(inst, service, topic, nullptr);
    ASSERT_NE(nullptr, conv);
    HSZ item = DdeCreateStringHandle(inst, c.item, CP_WINANSI);
    const uint32_t before = static_cast<uint32_t>(time(nullptr));
    DWORD flags = 0;
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, c.type, 5000, &flags);
    const uint32_t after = static_cast<uint32_t>(time(nullptr));
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    const std::string got =
        bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), size) : "";
    switch (c.answer) {
      case Case::kAck:
        EXPECT_NE(nullptr, data);
        EXPECT_EQ(DDE_FACK, flags);
        break;
      case Case::kNone:
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(DMLERR_NOTPROCESSED, DdeGetLastError(inst));
        break;
      case Case::kTime: {
        ASSERT_EQ(4u, got.size());
        const uint32_t t = DdeReplyDW(got);
        EXPECT_LE(before, t);
        EXPECT_GE(after, t);
        break;
      }
      case Case::kBytes:
        EXPECT_EQ(c.bytes, got);
        break;
      case Case::kViewer: {
        const std::string path = DdeArgQCS(DdeReplyText(got), 1);
        EXPECT_EQ(0u, std::filesystem::path(path).filename().string().rfind("nstest", 0)) << path;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
        EXPECT_EQ(0u, path.rfind(lumora::testing::TestRoot(), 0)) << path;
        break;
      }
    }
    DdeFreeDataHandle(data);
    DdeFreeStringHandle(inst, item);
    DdeDisconnect(conv);
    DdeFreeStringHandle(inst, topic);
  }
  DdeFreeStringHandle(inst, service);
  DdeUninitialize(inst);
}

// A browser that takes the conversation but does not answer in time: the
// wait ends on the process's clock and the driver names the time-out.
TEST_F(DdeServiceTest, TransactionTimesOutOnTheClock) {
  lumora::ManualClock clock;
  lumora::testing::ScopedClock scoped_clock(&clock);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<DWORD> ready;
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  std::thread browser_thread([&] {
    FakeDdeBrowser browser(FakeBrowserKind::kNavigator);
    browser.on_call = [&](const lumora::testing::FakeBrowserCall&) {
      entered = true;
      released.wait();
    };
    ready.set_value(browser.ok() ? lumora::CurrentThreadId() : 0);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
  });
  const DWORD browser_tid = ready.get_future().get();
  ASSERT_NE(0u, browser_tid);
  std::thread ticker([&] {
    lumora::testing::Eventually([&] {
      if (entered) clock.Advance(1000);
      return finished.load();
    });
  });

  CPCSpyglassDriver driver(2, FrameworkDdeHost());
  std::string error;
  try {
    driver.ListWindows();
  } catch (const CPCException& e) {
    error = Message(e);
  }
  finished = true;
  ticker.join();
  EXPECT_EQ("DATAACKTIMEOUT", error);
  EXPECT_GE(clock.NowMs(), 1000u + 5000u);

  release.set_value();
  PostThreadMessage(browser_tid, WM_QUIT, 0, 0);
  browser_thread.join();
  driver.Shutdown();
}

TEST_F(DdeServiceTest, EchoFromAnotherUserIsRefused) {
  lumora::InstallFakeNavigatorNetwork({});
  FakeDdeBrowser browser(FakeBrowserKind::kNavigator);
  CPCSpyglassDriver driver(2, FrameworkDdeHost());
  driver.RegisterURLEcho();
  EXPECT_EQ(1, browser.ShowPage(1, "http://mine/", "text/html"));

  lumora::SetDdeCredentialSource([](int fd, lumora::PeerCredentials* out) {
    if (!lumora::KernelPeerCredentials(fd, out)) return false;
    out->uid += 1;
    return true;
  });
  EXPECT_EQ(0, browser.ShowPage(1, "http://theirs/", "text/html"));
  Pump();
  ASSERT_EQ(1u, pages_.size());
  EXPECT_EQ("http://mine/", pages_[0].url);
}

TEST_F(DdeServiceTest, NavigatorInItsOwnProcess) {
  lumora::InstallFakeNavigatorNetwork({});
  auto child = lumora::Process::Start({lumora::testing::BinDir() + "/netscape", "dde"});
  ASSERT_TRUE(child.has_value());
  // A failing step leaves no browser behind to hold the test's output open.
  lumora::testing::ProcessGuard end_child(*child);
  ASSERT_TRUE(lumora::testing::Eventually([] { return EndpointExists("NETSCAPE"); }));

  CPCSpyglassDriver driver(2, FrameworkDdeHost());
  driver.RegisterURLEcho();
  EXPECT_EQ((std::vector<uint32_t>{1}), driver.ListWindows());
  DdeWindowInfo info;
  driver.GetWindowInfo(1, &info);
  EXPECT_STREQ("about:blank", info.url);
  EXPECT_STREQ("Blank", info.title);

  // The page the browser opens is echoed back while the open waits.
  EXPECT_EQ(1u, driver.OpenURL("http://a/b", "", 1, 0, "", "", ""));
  Pump();
  ASSERT_EQ(1u, pages_.size());
  EXPECT_EQ("http://a/b", pages_[0].url);
  EXPECT_EQ(1, pages_[0].kind);

  driver.Shutdown();
  lumora::EndProcess(child->pid());
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), child->Wait(10000));
}

}  // namespace
