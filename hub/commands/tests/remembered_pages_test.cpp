// Remembered pages end to end: the indexer runs on a test root with the bar
// agent registered; this process is the toolbar program (hook manager,
// content-source manager, the index command attached, a window that plays
// the bar and works the index queue on a manual clock); a fake Internet
// Explorer runs as a program of its own and puts its page into the URL
// cache before it shows the page's address. The page is found through the
// indexer's HTTP server with its title and URL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "common/zb_wire.h"
#include "foundry/ARpcServer.h"
#include "hub/commands/CPIIndex.h"
#include "hub/commands/testing/test_command_host.h"
#include "hub/contentsource/testing/content_source_fixture.h"
#include "hub/handover/ADocumentIndexer.h"
#include "hub/handover/hub_log.h"
#include "hub/hooks/CPCHookManager.h"
#include "hub/hooks/testing/recording_bar.h"
#include "indexer/tests/indexer_on_root.h"
#include "platform/com/automation.h"
#include "platform/controls/message_box.h"
#include "platform/files/paths.h"
#include "platform/kernel/process.h"
#include "platform/rpc/rpc_wire.h"
#include "platform/rpc/unix_socket.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/hook/tests/fake_browser_process.h"

namespace {

namespace fs = std::filesystem;
using hub::testing::BarCall;
using hub::testing::ContentSourceFixture;
using hub::testing::Pump;
using hub::testing::RecordingBar;
using lumora::testing::Eventually;
using lumora::testing::HttpGet;
using lumora::testing::IndexerRoot;
using lumora::testing::Program;
using lumora::testing::ReadWholeFile;
using lumora::testing::ServeIndexer;
using lumora::testing::SetUpIndexerRoot;
using lumora::testing::StopIndexer;
using lumora::testing::TestRoot;
using tivhook::testing::FakeBrowserProcess;
using namespace tivhook::testing::fake_browser;

// "My Browsed Pages" in the default search tree.
constexpr int kBrowsedPages = 3;

// Internet Explorer 4 (pattern row 10) with its address box (row 3).
struct FakeExplorer : FakeBrowserProcess {
  FakeExplorer() : FakeBrowserProcess("iexplore", {"10", "3"}, Pump) {}
};

// The toolbar program's hooks as installed: from the hook library in the
// install folder, the only place hooks load from.
class InstalledHookManager : public CPCHookManager {
 public:
  using CPCHookManager::CPCHookManager;

 protected:
  HookLibraryLoader& Loader() override { return loader_; }

 private:
  HookLibraryLoader loader_{TestRoot() + "/app/libTivHook.so"};
};

class RememberedPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ARpcServer::SetDefaultRetryDelay(0);
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) {
      std::lock_guard<std::mutex> l(mu_);
      boxes_.push_back(r.text);
    });
  }
  void TearDown() override {
    if (index_) {
      host_.SetPlugIn(0, nullptr);
      index_.reset();
    }
    if (hooks_) {
      hooks_->Uninstall();
      host_.hook_manager = nullptr;
      hooks_.reset();
    }
    host_.hook = nullptr;
    host_.manager = nullptr;
    host_.bar_window = 0;
    cs_.reset();
    lumora::ClearAutomationClasses();
    lumora::SetMessageBoxSink(nullptr);
    gHubLogFlag = 0;
    StopIndexer(indexer_);
  }

  // The indexer's first-run settings on a folder of one plain file, the
  // bar agent registered as the toolbar program's setup does, the search
  // tree; then the resident indexer. Its HTTP port once it serves.
  uint16_t StartIndexer() {
    EXPECT_TRUE(SetUpIndexerRoot(
        {.app_files = {BRINDO_TEMPLATE, lumora::testing::BinDir() + "/libTivHook.so"},
         .libraries = {"TIV_FILE.so", "TIV_ZBA.so"},
         .bar_agent = true}));
    return ServeIndexer(indexer_);
  }

  // The toolbar program's side: made after the indexer's settings, so that
  // its log goes to the root's logs folder.
  void StartToolbar() {
    cs_ = std::make_unique<ContentSourceFixture>(true);
    host_.UseContentSources(*cs_);
    cs_->host().on_browser_subscription = [this](BOOL on) {
      if (hooks_) hooks_->SetBrowserSubscription(on);
    };
    cs_->set_timer_handler([this](WPARAM id) {
      if (id != CPIIndex::kQueueTimer) return;
      if (auto* index = dynamic_cast<CPIIndex*>(host_.GetPlugIn(0))) index->ProcessIndexQueue();
    });
    hooks_ = std::make_unique<InstalledHookManager>(cs_->hook());
    host_.hook_manager = hooks_.get();
    ASSERT_TRUE(hooks_->SetBar(&bar_));
    index_ = std::make_unique<CPIIndex>();
    host_.SetPlugIn(0, index_.get());
    index_->AttachToManager();
  }

  // One pass of the index queue: the bar window's timer on the manual clock.
  void Tick() {
    cs_->clock().Advance(CPIIndex::kQueuePeriodMs);
    Pump();
  }

  template <typename Done>
  bool PumpUntil(Done done) {
    return Eventually([&] {
      Pump();
      return done();
    });
  }

  // Every log of the root (the toolbar program's among them).
  static std::string Logs() {
    CString base;
    if (!GetRegValue(kProductRoot, "BasePath", base)) return "";
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base.str() + "/logs", ec))
      all += ReadWholeFile(e.path().string());
    return all;
  }

  std::vector<std::string> Boxes() {
    std::lock_guard<std::mutex> l(mu_);
    return boxes_;
  }

  std::optional<Program> indexer_;
  hub::testing::TestCommandHost host_;
  std::unique_ptr<ContentSourceFixture> cs_;
  std::unique_ptr<CPCHookManager> hooks_;
  RecordingBar bar_;
  std::unique_ptr<CPIIndex> index_;
  std::mutex mu_;
  std::vector<std::string> boxes_;  // guarded by mu_
};

TEST_F(RememberedPagesTest, PageShownInTheBrowserIsFoundThroughTheHttpServer) {
  const uint16_t port = StartIndexer();
  ASSERT_NE(port, 0) << indexer_->Output();
  StartToolbar();
  gHubLogFlag = 1;  // the agent's end reports are read from the log
  // The agent inside the indexer serves once the indexer has loaded it.
  const std::string agent_endpoint = lumora::InstallationEndpointPath(
      lumora::RpcEndpointName(lumora::zb::kAgentIndexUuid, lumora::zb::kMajor, lumora::zb::kMinor));
  ASSERT_TRUE(Eventually([&] { return fs::exists(agent_endpoint); })) << indexer_->Output();

  FakeExplorer ie;
  const HWND frame = ie.frame();
  int kind = 0;
  int depth = 0;
  ASSERT_NE(0, tivhook::IdentifyBrowserWindow(frame, &kind, &depth));
  ASSERT_EQ(tivhook::kIE4, kind);
  ie.Command(kFocus);
  ASSERT_TRUE(PumpUntil([&] { return !bar_.calls.empty(); }));
  EXPECT_EQ((BarCall{"attach", frame}), bar_.calls.front());
  ASSERT_TRUE(hooks_->browser_subscription());

  const std::string url = "http://pages.example.org/lantern.html";
  const std::string page =
      "<html><head><title>Lantern Quay Notes</title></head><body><p>Evening notes from the "
      "quay: the lamps, the tide and one quorvantile word.</p></body></html>";
  ASSERT_EQ(ie.Command(kCache, url + "\n" + page), 1);
  ie.Command(kAddress, url);
  ASSERT_TRUE(PumpUntil([&] { return index_->Waiting() == 1; }));
  EXPECT_TRUE(index_->timer_set());

  Tick();
  EXPECT_EQ(index_->Waiting(), 0u);
  EXPECT_FALSE(index_->timer_set());
  // Handed over, and dropped from the list once the agent reports its end.
  ASSERT_TRUE(Eventually([&] { return !index_->indexer()->IsListed(url.c_str()); }))
      << indexer_->Output();
  EXPECT_NE(Logs().find("ObjectIndexStatus called with status 0."), std::string::npos);

  const std::string results =
      HttpGet(port, "/?req=s&pg=q&svc=" + std::to_string(kBrowsedPages) + "&q=quorvantile");
  ASSERT_NE(results.find("200 OK"), std::string::npos) << results;
  // Counted, not ignored: a query of words that no page has lists the
  // whole space.
  EXPECT_NE(results.find("Word Count: quorvantile: 1 "), std::string::npos) << results;
  EXPECT_NE(results.find("Lantern Quay Notes"), std::string::npos) << results;
  EXPECT_NE(results.find(url), std::string::npos) << results;

  // The same page again: handed over, and already in the index.
  ie.Command(kAddress, url);
  ASSERT_TRUE(PumpUntil([&] { return index_->Waiting() == 1; }));
  Tick();
  EXPECT_EQ(index_->Waiting(), 0u);
  EXPECT_TRUE(Eventually([&] {
    return Logs().find("ObjectIndexStatus called with status 1.") != std::string::npos;
  })) << indexer_->Output();
  EXPECT_FALSE(index_->indexer()->IsListed(url.c_str()));
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

// The content kind comes from the media type of the cached page's
// Content-Type: a character set or other parameter and the letters' case
// do not change it, and a type the index command does not take is never
// handed to the indexer.
TEST_F(RememberedPagesTest, ContentTypeWithParametersIsRemembered) {
  const uint16_t port = StartIndexer();
  ASSERT_NE(port, 0) << indexer_->Output();
  StartToolbar();
  const std::string agent_endpoint = lumora::InstallationEndpointPath(
      lumora::RpcEndpointName(lumora::zb::kAgentIndexUuid, lumora::zb::kMajor, lumora::zb::kMinor));
  ASSERT_TRUE(Eventually([&] { return fs::exists(agent_endpoint); })) << indexer_->Output();
  FakeExplorer ie;
  ie.Command(kFocus);
  ASSERT_TRUE(PumpUntil([&] { return !bar_.calls.empty(); }));
  ASSERT_TRUE(hooks_->browser_subscription());
  gHubLogFlag = 1;

  const struct {
    const char* type;
    const char* word;
    bool remembered;
  } kRows[] = {
      {"text/html; charset=UTF-8", "brindlewhorl", true},
      {"TEXT/HTML;charset=iso-8859-1", "quillfarrow", true},
      {"image/png", "mossberquin", false},
  };
  int n = 0;
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.type);
    const std::string url = "http://pages.example.org/typed" + std::to_string(n++) + ".html";
    ASSERT_EQ(1, ie.Command(kCacheTyped, url + "\n" + row.type +
                                             "\n<html><head><title>Typed</title></head><body><p>" +
                                             row.word + "</p></body></html>"));
    ie.Command(kAddress, url);
    // After a page the index command does not take, a plain page that is
    // handed over shows that the browser's pages were followed.
    const std::string plain = url + ".plain.html";
    if (!row.remembered) {
      ASSERT_EQ(1, ie.Command(kCache, plain + "\n<html><body><p>plain</p></body></html>"));
      ie.Command(kAddress, plain);
    }
    const size_t queued = row.remembered ? 1 : 2;
    ASSERT_TRUE(PumpUntil([&] { return index_->Waiting() == queued; }));
    for (size_t i = 0; i < queued && index_->Waiting() > 0; ++i) Tick();
    EXPECT_EQ(index_->Waiting(), 0u);
    ASSERT_TRUE(Eventually([&] {
      return !index_->indexer()->IsListed(url.c_str()) &&
             !index_->indexer()->IsListed(plain.c_str());
    })) << indexer_->Output();
    const std::string results =
        HttpGet(port, "/?req=s&pg=q&svc=" + std::to_string(kBrowsedPages) + "&q=" + row.word);
    ASSERT_NE(results.find("200 OK"), std::string::npos) << results;
    EXPECT_EQ(row.remembered, results.find(url) != std::string::npos) << results;
  }
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

}  // namespace
