// The command base's searches: the URL each one opens through the shell
// opener (no browser controller for the window), what is refused, and the
// offline handling of a local server URL.
#include "hub/commands/CPCPlugIn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "applib/AOfflineWorkaroundReq.h"
#include "common/reg_helpers.h"
#include "hub/commands/testing/recording_plug_in.h"
#include "hub/commands/testing/test_command_host.h"
#include "platform/shell/shell_open.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_messages.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

class CommandBase : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::SetShellOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    lumora::SetShellOpener(nullptr);
    SetRegValue(kZentabarKey, "WebEngineURL", CString());
  }
  std::vector<std::string> Opened() { return std::exchange(opened_, {}); }

  hub::testing::TestCommandHost host_;
  std::vector<std::string> opened_;
};

std::string WriteFile(const std::string& name, mode_t mode) {
  const std::string path = lumora::testing::TestRoot() + "/" + name;
  std::ofstream(path) << "x";
  chmod(path.c_str(), mode);
  return path;
}

TEST_F(CommandBase, SearchesOpenTheirURLOrAreRefused) {
  const std::string local = "http://127.0.0.1:8080/?";
  // The longest URL that is opened: 235 characters.
  const std::string simple_prefix = local + "pg=q&req=s&q=";
  const std::string q235(235 - simple_prefix.size(), 'a');
  const struct {
    const char* what;
    bool advanced;
    std::string query;
    bool refine;
    int port, space;
    const char* language;
    const char* engine;
    bool result;
    std::string opened;  // empty: nothing opened
  } kCases[] = {
      {"simple", false, "abc", false, 8080, -1, "", "", true, local + "pg=q&req=s&q=abc"},
      {"advanced", true, "abc", false, 8080, -1, "", "", true,
       local + "pg=aq&req=s&q=x%20y&r=abc&d0=1/2/98&d1=3/4/98"},
      {"search space and language", false, "abc", false, 8080, 3, "de", "", true,
       local + "pg=q&svc=3&kl=de&req=s&q=abc"},
      {"refine", false, "abc", true, 8080, -1, "", "", true, local + "pg=q&req=s&q=abc&refine="},
      {"empty query: the default page", false, "", false, 8080, -1, "", "", true,
       local + "pg=q&req=d"},
      {"235 characters", false, q235, false, 8080, -1, "", "", true, simple_prefix + q235},
      {"236 characters", false, q235 + "a", false, 8080, -1, "", "", false, ""},
      {"web engine without an address", false, "abc", false, -1, 3, "", "", false, ""},
      {"web engine", false, "abc", false, -1, 3, "", "http://engine.test", true,
       "http://engine.test/cgi-bin/query?pg=q&what=web&kl=XX&q=abc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SetRegValue(kZentabarKey, "WebEngineURL", CString(c.engine));
    CPCPlugIn command;
    command.SetSearchSettings(c.port, c.space, c.language);
    const bool result = c.advanced ? command.OpenSearchURL(true, c.query.c_str(), "x%20y", "1/2/98",
                                                           "3/4/98", true, false, false)
                                   : command.OpenQuery(c.query.c_str(), true, c.refine);
    EXPECT_EQ(result, c.result);
    const auto opened = Opened();
    if (c.opened.empty()) {
      EXPECT_TRUE(opened.empty());
    } else {
      EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    }
  }
}

TEST_F(CommandBase, OnlyWebPagesAndPlainFilesAreOpened) {
  const std::string plain = "file://" + WriteFile("plain.htm", 0644);
  const std::string program = "file://" + WriteFile("tool", 0755);
  const std::string entry = "file://" + WriteFile("app.desktop", 0644);
  const struct {
    std::string text;
    bool opened;
  } kCases[] = {
      {"https://a.example/x?y=1 2", true},
      {"HTTP://a.example/", true},
      {plain, true},
      {"notepad.exe", false},
      {"javascript:x", false},
      {program, false},
      {entry, false},
      {plain + ".missing", false},
      {"file://" + lumora::testing::TestRoot(), false},
      {"-x", false},
      {"", false},
  };
  CPCPlugIn command;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Not a search: the text is the URL.
    EXPECT_EQ(command.OpenQuery(c.text.c_str(), false, false), c.opened);
    const auto opened = Opened();
    if (c.opened) {
      EXPECT_EQ(opened, std::vector<std::string>{c.text});
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
}

TEST_F(CommandBase, OfflineURLFetchesTheAnswerOrAsksOnce) {
  const std::string url = "http://127.0.0.1:8080/?pg=q&req=s&q=abc";
  CPCPlugIn command;
  CPCPlugIn::ResetOfflineState();
  // The application's temporary folder may lie in an earlier test's root.
  CString temp;
  ASSERT_TRUE(host_.GetTempDirectory(temp));
  std::filesystem::create_directories(static_cast<const char*>(temp));
  // Connected: no workaround, the URL stays.
  SetOfflineProbes({});
  AOfflineWorkaroundReq::ResetProcessState();
  EXPECT_STREQ(command.OfflineURL(url.c_str()), url.c_str());

  // Offline: the server's answer is fetched into a temporary file.
  OfflineProbes offline;
  offline.internet_get_connected_state = [](uint32_t* flags) {
    *flags = 1;
    return false;
  };
  SetOfflineProbes(offline);
  AOfflineWorkaroundReq::ResetProcessState();
  std::vector<std::string> fetched;
  int notices = 0;
  bool help = false, dont_show = false;
  CPCPlugIn::SetOfflineHooks({[&](const CString& u, const CString& file) {
                                fetched.push_back(std::string(u) + " > " + std::string(file));
                                return true;
                              },
                              [&](bool* dont) {
                                ++notices;
                                *dont = dont_show;
                                return help ? 1 : 0;
                              }});
  const CString file_url = command.OfflineURL(url.c_str());
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(std::string(file_url), "file://" + fetched[0].substr(url.size() + 3));

  // With offline files disabled: the notice, whose Help drops the search
  // and whose tick stops it for the process.
  SetRegValue(kZentabarKey, "DisableOfflineFile", 1u);
  CPCPlugIn::ResetOfflineState();
  help = true;
  EXPECT_STREQ(command.OfflineURL(url.c_str()), "");
  help = false;
  dont_show = true;
  EXPECT_STREQ(command.OfflineURL(url.c_str()), url.c_str());
  EXPECT_STREQ(command.OfflineURL(url.c_str()), url.c_str());
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(fetched.size(), 1u);

  SetRegValue(kZentabarKey, "DisableOfflineFile", 0u);
  CPCPlugIn::SetOfflineHooks({});
  CPCPlugIn::ResetOfflineState();
  SetOfflineProbes({});
  AOfflineWorkaroundReq::ResetProcessState();
}

}  // namespace

namespace {

// A browser window's controller that records what it is asked to open and
// answers with a fixed page.
class FakeController : public IContentSourceCtlr {
 public:
  std::vector<std::pair<std::string, LONG>> opened;
  IContent* page = nullptr;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetContent(IContent** content) override {
    *content = page;
    return page != nullptr ? S_OK : E_FAIL;
  }
  HRESULT Reserved5(LONG) override { return S_OK; }
  HRESULT OpenURL(BSTR url, LONG mode) override {
    opened.emplace_back(url != nullptr ? url : "", mode);
    return S_OK;
  }
  HRESULT Reserved7(LONG, LONG) override { return S_OK; }
  HRESULT SetWindow(HWND) override { return S_OK; }
  HRESULT Detach() override { return S_OK; }
  HRESULT AttachBrowserObject(IUnknown*, REFIID) override { return S_OK; }
  HRESULT Reserved11(LONG, void**) override { return S_OK; }
  HRESULT Reserved12(LONG, LONG) override { return S_OK; }
  HRESULT Reserved13(LONG, void**) override { return S_OK; }
  HRESULT Reserved14(LONG, LONG) override { return S_OK; }
  HRESULT Reserved15(LONG, void**) override { return S_OK; }
};

// The manager's window side: every window has the one controller.
class FakeHook : public IHook {
 public:
  explicit FakeHook(FakeController* controller) : controller_(controller) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IHook && iid != IID_IUnknown) return E_NOINTERFACE;
    *out = static_cast<IHook*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT ResolveContentSourceCtlr(HWND, IContentSourceCtlr** controller) override {
    *controller = controller_;
    return S_OK;
  }
  HRESULT GetContentSourceMgr(DWORD, IUnknown**) override { return E_NOTIMPL; }
  HRESULT CreateContentSourceCtlr(HWND, LONG) override { return E_NOTIMPL; }
  HRESULT DestroyContentSourceCtlr(HWND) override { return E_NOTIMPL; }

 private:
  FakeController* controller_;
};

TEST_F(CommandBase, WithABrowserControllerResultsGoToItsWindow) {
  FakeController controller;
  FakeHook hook(&controller);
  host_.hook = &hook;
  const HWND browser = lumora::CreateWindowWithHandler(
      "TestBrowserFrame", "", 0, 0, 0,
      [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); });
  ShowWindow(browser, SW_MINIMIZE);
  const int display = gZBConfigInfoData.GetDisplay();

  CPCPlugIn command;
  command.Go(browser);
  command.SetSearchSettings(8080, -1, "");
  gZBConfigInfoData.SetDisplay(0);
  EXPECT_TRUE(command.OpenQuery("abc", true, false));
  EXPECT_FALSE(IsIconic(browser));  // the same window, restored
  gZBConfigInfoData.SetDisplay(1);
  EXPECT_TRUE(command.OpenQuery("https://a.example/", false, false));
  EXPECT_FALSE(command.OpenQuery("javascript:x", false, false));
  const std::vector<std::pair<std::string, LONG>> expected = {
      {"http://127.0.0.1:8080/?pg=q&req=s&q=abc", 0}, {"https://a.example/", 2}};
  EXPECT_EQ(controller.opened, expected);
  EXPECT_TRUE(Opened().empty());

  // The page of the window: without one, the command has nothing.
  CString url;
  EXPECT_FALSE(command.GetPageURL(url));
  LONG kind = 0;
  EXPECT_FALSE(command.GetPageKind(&kind));

  gZBConfigInfoData.SetDisplay(display);
  DestroyWindow(browser);
  host_.hook = nullptr;
}

TEST_F(CommandBase, PlugInAttachesThroughTheProgramsManager) {
  hub::testing::ContentSourceFixture cs_;
  host_.UseContentSources(cs_);
  {
    hub::testing::RecordingPlugIn command;
    command.attach_kind = 12;
    command.AttachToManager();
    command.AttachToManager();
    EXPECT_TRUE(command.attached());
    EXPECT_EQ((std::list<ContentSubscriber*>{&command}), cs_.mgr_impl()->Subscribers(12));
    command.DetachFromManager();
    EXPECT_FALSE(command.attached());
    EXPECT_TRUE(cs_.mgr_impl()->Subscribers(12).empty());
    command.AttachToManager();
  }
  // Gone while attached: unsubscribed on the way out.
  EXPECT_TRUE(cs_.mgr_impl()->Subscribers(12).empty());

  CPCPlugIn plain;
  EXPECT_TRUE(plain.Go(0x12345));
  EXPECT_EQ(0x12345u, plain.window());
  IContent* content = hub::testing::NewTestContent("http://x/");
  EXPECT_EQ(0u, plain.OnContent(1, content));
}

}  // namespace
