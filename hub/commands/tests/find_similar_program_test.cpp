// Find similar through the real programs: the indexer serves with the bar
// agent registered, this process hands a browsed page over as the toolbar
// program does, and find similar on that page opens a search whose result
// page, fetched from the indexer's HTTP server, lists the page.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "foundry/ARpcServer.h"
#include "hub/commands/CPIFindSimilar.h"
#include "hub/commands/testing/fake_browser_page.h"
#include "hub/handover/ADocumentIndexer.h"
#include "indexer/tests/indexer_on_root.h"
#include "platform/controls/message_box.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"

namespace {

using lumora::testing::Eventually;
using lumora::testing::HttpGet;
using lumora::testing::IndexerRoot;
using lumora::testing::Program;
using lumora::testing::ServeIndexer;
using lumora::testing::SetUpIndexerRoot;
using lumora::testing::StopIndexer;
using lumora::testing::TestRoot;

// "My Browsed Pages" in the default search tree.
constexpr int kBrowsedPages = 3;
constexpr HWND kBrowser = 4244;

class FindSimilarProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ARpcServer::SetDefaultRetryDelay(0);
    ASSERT_TRUE(SetUpIndexerRoot({.app_files = {BRINDO_TEMPLATE, COMMON_WORDS},
                                  .libraries = {"TIV_FILE.so", "TIV_ZBA.so"},
                                  .bar_agent = true}));
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { shown_.push_back(r); });

    port_ = ServeIndexer(indexer_);
    ASSERT_NE(port_, 0) << indexer_->Output();
  }

  void TearDown() override {
    lumora::SetMessageBoxSink(nullptr);
    StopIndexer(indexer_);
  }

  std::optional<Program> indexer_;
  uint16_t port_ = 0;
  std::vector<lumora::MessageBoxRecord> shown_;
};

TEST_F(FindSimilarProgramTest, SimilarSearchOfAHandedOverPageListsIt) {
  const std::string url = "http://pages.example.org/lanterns.html";
  const std::string page =
      "<html><head><title>Harbour Lanterns</title></head><body>\n"
      "<p>Zephyrquill lanterns glow over the harbour. The zephyrquill fleet sails at dusk.\n"
      "<p>Lanterns guide the fleet home; the harbour keeps its lanterns lit.\n"
      "</body></html>\n";
  const std::string file = TestRoot() + "/cache-lanterns.htm";
  std::ofstream(file, std::ios::binary) << page;

  ADocumentIndexer handover;
  uint32_t size = static_cast<uint32_t>(page.size());
  // The agent's server comes up while the indexer loads its agents.
  ASSERT_TRUE(Eventually(
      [&] {
        size = static_cast<uint32_t>(page.size());
        return handover.IndexThis(url.c_str(), reinterpret_cast<const unsigned char*>(page.data()),
                                  &size, 900000000) == 1;
      },
      std::chrono::seconds(30)))
      << indexer_->Output();
  const std::string direct = "/?req=s&pg=q&svc=" + std::to_string(kBrowsedPages) + "&q=zephyrquill";
  ASSERT_TRUE(Eventually([&] { return HttpGet(port_, direct).find(url) != std::string::npos; },
                         std::chrono::seconds(30)))
      << indexer_->Output();

  hub::testing::TestCommandHost command_host;
  hub::testing::FakeBrowserPage browser(command_host, kBrowser);
  browser.page().url = url;
  browser.page().file = file;
  CPIFindSimilar similar;
  similar.SetSearchSettings(port_, kBrowsedPages, "");
  // With the numbers of key words and phrases the indexer's set-up wrote.
  ASSERT_TRUE(similar.Go(kBrowser));
  const auto opened = browser.TakeOpened();
  ASSERT_EQ(1u, opened.size());
  const std::string host = "http://127.0.0.1:" + std::to_string(port_);
  ASSERT_EQ(0u, opened[0].url.find(host + "/?")) << opened[0].url;
  // The page's repeated words, the most frequent first.
  EXPECT_NE(std::string::npos, opened[0].url.find("&q=lanterns+harbour+"));
  EXPECT_NE(std::string::npos, opened[0].url.find("zephyrquill")) << opened[0].url;
  RecordProperty("search", opened[0].url);
  const std::string results = HttpGet(port_, opened[0].url.substr(host.size()));
  ASSERT_NE(results.find("200 OK"), std::string::npos) << results;
  EXPECT_NE(results.find(url), std::string::npos) << results;
  EXPECT_NE(results.find("Harbour Lanterns"), std::string::npos) << results;
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
