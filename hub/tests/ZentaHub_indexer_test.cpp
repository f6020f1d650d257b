// The toolbar program beside the real indexer: the server's answer fetched
// into a file at the port the server bound (its configured one taken), the
// commands' offline handling with the program's worker and notice, and the
// running program re-placed by the options page and attached to a browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "applib/AOfflineWorkaroundReq.h"
#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "dispatcher/AUseDispatcher.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CDispatcherApp.h"
#include "hub/AQueryFile.h"
#include "hub/CZentaHubApp.h"
#include "hub/bar/ADlgOffline.h"
#include "hub/bar/CDlgZentaBar.h"
#include "hub/bar/CLangInfo.h"
#include "hub/commands/CPCPlugIn.h"
#include "hub/commands/CommandHost.h"
#include "indexer/tests/indexer_on_root.h"
#include "platform/controls/dialog.h"
#include "platform/controls/help.h"
#include "platform/controls/menu.h"
#include "platform/controls/property_sheet.h"
#include "platform/kernel/process.h"
#include "platform/net/tcp.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"
#include "platform/windows/desktop.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/settings/AZBConfigInfoData.h"
#include "toolbar/settings/AZBPropertyPage.h"

namespace {

namespace fs = std::filesystem;
using lumora::testing::Eventually;
using lumora::testing::HttpGet;
using lumora::testing::IndexerRoot;
using lumora::testing::Program;
using lumora::testing::ReadWholeFile;
using lumora::testing::ServeIndexer;
using lumora::testing::SetUpIndexerRoot;
using lumora::testing::StopIndexer;
using lumora::testing::TestRoot;

constexpr char kTitle[] = "Lumora Trovix";
constexpr RECT kScreen{0, 0, 1024, 768};

// The fake browser program's commands (toolbar/hook/tests/fake_browser.cpp).
constexpr DWORD kMove = 1;
constexpr DWORD kSize = 2;
constexpr DWORD kShow = 6;
constexpr DWORD kFocus = 8;

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

std::string WorkArea() {
  RECT r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return Str(r);
}

std::string RectOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return Str(r);
}

std::string Body(const std::string& reply) {
  const size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? "" : reply.substr(end + 4);
}

// The language the stored tree gives the web service; -1 when unknown.
int StoredWebLanguage() {
  if (!DispatcherApp().Server().Config().LoadTree(AFolderTree::kValueName)) return -1;
  return DispatcherApp().Server().Config().WithTree([](AFolderTree& tree) {
    auto* web = dynamic_cast<ASearchService*>(tree.FindIdent(1005));
    return web == nullptr ? -1 : static_cast<int>(web->Languages().CurrentLanguage());
  });
}

uint32_t ThreadIdValue() {
  uint32_t id = 0;
  GetRegValue(kZentabarKey, kZBThreadIDValue, &id);
  return id;
}

class HubWithIndexerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::ResetDesktop();
    lumora::SetDesktopGeometry(kScreen, kScreen);
    // The configured port is taken: the server binds another one.
    taken_ = lumora::TcpListener::Listen("127.0.0.1", 0);
    ASSERT_TRUE(taken_);
    ASSERT_TRUE(SetUpIndexerRoot(
        {.app_files = {BRINDO_TEMPLATE}, .port = static_cast<uint32_t>(taken_->port())}));
    port_ = ServeIndexer(indexer_);
    ASSERT_NE(port_, 0) << indexer_->Output();
    ASSERT_NE(port_, taken_->port());
  }

  void TearDown() override {
    lumora::ResetDesktop();
    StopIndexer(indexer_);
  }

  std::string QueryURL(const std::string& query) {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + query;
  }

  std::optional<lumora::TcpListener> taken_;
  std::optional<Program> indexer_;
  uint16_t port_ = 0;
};

TEST_F(HubWithIndexerTest, AnswersAreFetchedFromTheBoundPortAndOfflineSearchesUseThem) {
  // Another process learns the bound port, not the configured one.
  EXPECT_EQ(AUseDispatcher().GetPort(), port_);

  const std::string query = "?req=d";
  const std::string direct = Body(HttpGet(port_, "/" + query + "&offline="));
  ASSERT_FALSE(direct.empty());
  const std::string file = TestRoot() + "/answer.htm";
  ASSERT_TRUE(RunQueryFile(file.c_str(), QueryURL(query).c_str()));
  EXPECT_EQ(ReadWholeFile(file), direct);

  // Offline: the program's worker fetches the answer into a temporary file
  // that the browser can show instead.
  CString temp;
  ASSERT_TRUE(ZentaHubApp().GetTempDirectory(temp));
  fs::create_directories(static_cast<const char*>(temp));
  OfflineProbes offline;
  offline.internet_get_connected_state = [](uint32_t* flags) {
    *flags = 1;
    return false;
  };
  SetOfflineProbes(offline);
  AOfflineWorkaroundReq::ResetProcessState();
  CPCPlugIn::SetOfflineHooks(CZentaHubApp::OfflineHooks());
  CPCPlugIn::ResetOfflineState();
  CPCPlugIn command;
  const CString url = QueryURL(query).c_str();
  const std::string answer_url = command.OfflineURL(url).str();
  ASSERT_EQ(0u, answer_url.find("file://" + temp.str() + "LMTrovix")) << answer_url;
  EXPECT_EQ(ReadWholeFile(answer_url.substr(7)), direct);

  // Offline files disabled: the offline notice; left through Help the
  // search is dropped; with "Don't show" ticked it is not shown again.
  SetRegValue(kZentabarKey, "DisableOfflineFile", 1u);
  CPCPlugIn::ResetOfflineState();
  int notices = 0;
  std::vector<lumora::HelpRequest> help;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { help.push_back(r); });
  UINT press = ADlgOffline::kHelp;
  {
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      ++notices;
      if (press == IDOK) d.CheckDlgButton(ADlgOffline::kDontShow, 1);
      d.Click(press);
    });
    EXPECT_STREQ("", command.OfflineURL(url));
    EXPECT_EQ(1u, help.size());
    press = IDOK;
    EXPECT_STREQ(url, command.OfflineURL(url));
    EXPECT_STREQ(url, command.OfflineURL(url));
  }
  EXPECT_EQ(2, notices);
  lumora::SetHelpRecorder(nullptr);
  SetRegValue(kZentabarKey, "DisableOfflineFile", 0u);
  CPCPlugIn::SetOfflineHooks({});
  CPCPlugIn::ResetOfflineState();
  SetOfflineProbes({});
  AOfflineWorkaroundReq::ResetProcessState();
}

TEST_F(HubWithIndexerTest, OptionsMoveTheRunningBarFromTheDesktopToABrowser) {
  // On the desktop, at the top, not hiding.
  gZBConfigInfoData.SetAllConfigData(0, 1, 0, 0, 0, 5, 20, 0, 0, 1);
  // Hook libraries load only from the install folder: the bar runs from
  // there, as installed, with its hook library beside it.
  const std::string app = lumora::testing::TestRoot() + "/app";
  for (const char* file : {"ZentaHub", "libTivHook.so"}) {
    std::filesystem::copy_file(lumora::testing::BinDir() + "/" + file, app + "/" + file);
  }
  auto hub = lumora::Process::Start({app + "/ZentaHub"});
  ASSERT_TRUE(hub);
  lumora::testing::ProcessGuard end_hub(*hub);
  HWND bar = 0;
  ASSERT_TRUE(Eventually([&] {
    bar = FindWindow("#32770", kTitle);
    return bar != 0 && ThreadIdValue() != 0;
  }));
  ASSERT_TRUE(Eventually([&] { return WorkArea() != Str(kScreen); })) << WorkArea();
  const std::string docked = WorkArea();

  // The options page's OK with "attach to a browser only": the bar leaves
  // the desktop, which gets its whole work area back.
  {
    AZBPropertyPage page;
    lumora::PropertySheetModel sheet("Options");
    sheet.AddPage(&page);
    lumora::ScopedModalDriver driver([&](lumora::DialogModel&) {
      page.Click(1010);
      sheet.PressOK();
    });
    sheet.DoModal();
  }
  EXPECT_TRUE(Eventually([&] { return WorkArea() == Str(kScreen); }))
      << "still " << WorkArea() << ", docked " << docked;

  // A browser's frame taking the focus gets the bar: above the frame,
  // which moves down to make room.
  auto ie = lumora::Process::Start({lumora::testing::BinDir() + "/iexplore", "10", "3"});
  ASSERT_TRUE(ie);
  lumora::testing::ProcessGuard end_ie(*ie);
  HWND control = 0, frame = 0;
  ASSERT_TRUE(Eventually([&] {
    Pump();
    control = FindWindow("FakeBrowserControl", nullptr);
    frame = FindWindow("FakeFrame", nullptr);
    return control != 0 && frame != 0;
  }));
  auto command = [&](DWORD what, const std::string& args = "") {
    COPYDATASTRUCT copy{what, static_cast<DWORD>(args.size()), args.data()};
    lumora::ScopedParam token(&copy);
    return SendMessage(control, WM_COPYDATA, 0, token.param());
  };
  command(kMove, "100 0");
  command(kSize, "800 600");
  command(kShow);
  command(kFocus);
  EXPECT_TRUE(Eventually([&] {
    Pump();
    RECT b{}, f{};
    GetWindowRect(bar, &b);
    GetWindowRect(frame, &f);
    return IsWindowVisible(bar) && !IsIconic(bar) && b.bottom == f.top && b.left == f.left &&
           b.right == f.right;
  })) << "bar "
      << RectOf(bar) << ", frame " << RectOf(frame);
  EXPECT_EQ(Str(kScreen), WorkArea());

  PostMessage(control, WM_CLOSE, 0, 0);
  EXPECT_EQ(WAIT_OBJECT_0, ie->Wait(10000));
  // The product's stop asks the bar to close (the indexer keeps serving).
  PostMessage(bar, CDlgZentaBar::kClose, 0, 0);
  ASSERT_TRUE(Eventually([&] {
    Pump();
    return hub->Wait(0) == WAIT_OBJECT_0;
  }));
  EXPECT_EQ(0u, ThreadIdValue());
}

TEST_F(HubWithIndexerTest, ALanguageChosenInTheBarReachesTheIndexersTree) {
  using L = ASrchSrvLanguage;
  auto hub = lumora::Process::Start({lumora::testing::BinDir() + "/ZentaHub"});
  ASSERT_TRUE(hub);
  lumora::testing::ProcessGuard end_hub(*hub);
  HWND bar = 0;
  ASSERT_TRUE(Eventually([&] {
    bar = FindWindow("#32770", kTitle);
    return bar != 0 && ThreadIdValue() != 0;
  }));
  // The bar starts on the tree's selected service, the web; French is the
  // entry the bar lists at its position in the language menu.
  auto web_language = [] { return StoredWebLanguage(); };
  const LanguageMenu menu = DispatcherApp().Server().Config().WithTree([](AFolderTree& tree) {
    auto* web = dynamic_cast<ASearchService*>(tree.FindIdent(1005));
    return web == nullptr ? LanguageMenu{} : BuildLanguageMenu(*web);
  });
  int french = -1;
  for (size_t i = 0; i < menu.entries.size(); ++i) {
    if (menu.entries[i].m_nLanguage == L::French) french = static_cast<int>(i);
  }
  ASSERT_GE(french, 0);
  ASSERT_NE(L::French, web_language());

  SendMessage(bar, WM_COMMAND, kFirstLanguageCommand + static_cast<UINT>(french), 0);
  // The indexer keeps its tree in memory: it stores it when asked, after
  // the bar's language message it got before.
  EXPECT_TRUE(Eventually([&] {
    AUseDispatcher().SaveScopeTree();
    return web_language() == L::French;
  })) << web_language();

  PostMessage(bar, CDlgZentaBar::kClose, 0, 0);
  ASSERT_TRUE(Eventually([&] {
    Pump();
    return hub->Wait(0) == WAIT_OBJECT_0;
  }));
}

// The bar in this process beside the real indexer: a double click on its
// language display opens the language menu, the language picked there
// reaches the indexer, and the bar's end has the indexer store its tree.
TEST_F(HubWithIndexerTest, ALanguagePickedFromTheDisplaysMenuIsStoredByTheIndexer) {
  using L = ASrchSrvLanguage;
  ASSERT_NE(L::French, StoredWebLanguage());
  g_lSelectedScopeId = 0;
  {
    CDlgZentaBar bar(&tivhook::IdentifyBrowserWindow, CommandsHost());
    ASSERT_TRUE(bar.Create());
    // It starts on the tree's selected service, the web.
    ASSERT_EQ(DispatcherApp().Server().Config().WithTree([](AFolderTree& tree) {
      return static_cast<long>(tree.FindIdent(1005)->LINKIndex());
    }),
              g_lSelectedScopeId.load());
    lumora::SetMenuDriver([](const lumora::Menu& menu) -> UINT {
      for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (menu.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION) == "French") {
          return menu.GetMenuItemID(i);
        }
      }
      return 0;
    });
    SendMessage(bar.Control(CDlgZentaBar::kLanguage), WM_LBUTTONDBLCLK, 0, 0);
    lumora::SetMenuDriver(nullptr);
    Pump();
    EXPECT_STREQ("French", bar.language_display());
  }
  g_lSelectedScopeId = 0;
  EXPECT_TRUE(Eventually([] { return StoredWebLanguage() == L::French; })) << StoredWebLanguage();
}

}  // namespace
