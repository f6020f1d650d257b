// The page hand-over through the real programs: the indexer with the bar
// agent registered, the tree builder, and the fake toolbar program. A page
// handed over is found within seconds by a search in "My Browsed Pages"
// through the HTTP server; the toolbar program hears the outcome. Without
// the agent, that search space stays off.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agents/baragent/tests/zb_fake_hub.h"
#include "common/reg_helpers.h"
#include "indexer/tests/indexer_on_root.h"
#include "platform/files/paths.h"
#include "platform/net/tcp.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"

namespace zba {
namespace {

using lumora::testing::Eventually;
using lumora::testing::HttpGet;
using lumora::testing::IndexerRoot;
using lumora::testing::kAllDocumentsSpace;
using lumora::testing::kDocumentsAndMailSpace;
using lumora::testing::Program;
using lumora::testing::ReadWholeFile;
using lumora::testing::ServeIndexer;
using lumora::testing::SetUpIndexerRoot;
using lumora::testing::StopIndexer;
using lumora::testing::TestRoot;
using std::chrono::milliseconds;

// Node indexes of the default tree, which the forms carry as "svc": the
// root, "World Wide Web", "My Browsed Pages", "My Documents and Mail", five
// folders, then "All Documents" (indexer_on_root.h has the last two).
constexpr int kBrowsedPages = 3;

class BarAgentProgramTest : public ::testing::Test {
 protected:
  // The indexer on the test's root, the bar agent registered or not; its
  // port once it serves.
  uint16_t Serve(bool with_agent) {
    EXPECT_TRUE(SetUpIndexerRoot({.app_files = {BRINDO_TEMPLATE},
                                  .libraries = {"TIV_FILE.so", "TIV_ZBA.so"},
                                  .bar_agent = with_agent}));
    return ServeIndexer(indexer_);
  }

  void TearDown() override { StopIndexer(indexer_); }

  std::optional<Program> indexer_;
};

TEST_F(BarAgentProgramTest, PageHandedOverIsFoundInMyBrowsedPages) {
  const uint16_t port = Serve(true);
  ASSERT_NE(port, 0) << indexer_->Output();
  // The first local space, which the forms carry.
  const std::string start = HttpGet(port, "/?req=d");
  EXPECT_NE(start.find("name=\"svc\" value=\"" + std::to_string(kBrowsedPages) + "\""),
            std::string::npos)
      << start;

  testing::FakeHub hub;
  ASSERT_TRUE(hub.ready());
  const std::string url = "http://pages.example.org/harbour.html";
  std::string text;
  for (int i = 0; text.size() < 10000; ++i) {
    text += i == 500 ? "zephyrquill " : "harbour words " + std::to_string(i) + " ";
  }
  text.resize(10000);
  // Enough links that the attribute record is longer than a first guess.
  testing::PageSpec page{url, text, "Harbour+Lights+Tonight", 900000000};
  page.links = 60;
  // The agent's server comes up while the indexer loads its agents.
  ASSERT_TRUE(Eventually([&] { return hub.Hand(page) == "result 0"; }, std::chrono::seconds(30)))
      << indexer_->Output();
  ASSERT_TRUE(
      Eventually([&] { return hub.Send("stats " + url).find("statuses 0,") != std::string::npos; },
                 std::chrono::seconds(30)))
      << hub.Send("stats " + url) << indexer_->Output();
  EXPECT_NE(hub.Send("stats " + url).find("listed 0"), std::string::npos);

  const std::string results =
      HttpGet(port, "/?req=s&pg=q&svc=" + std::to_string(kBrowsedPages) + "&q=zephyrquill");
  ASSERT_NE(results.find("200 OK"), std::string::npos) << results;
  EXPECT_NE(results.find("Harbour Lights Tonight"), std::string::npos) << results;
  EXPECT_NE(results.find(url), std::string::npos) << results;
  // The documents' space holds no pages. While the crawl of the files still
  // runs, a search with no match says so instead of counting.
  std::string elsewhere;
  ASSERT_TRUE(Eventually(
      [&] {
        elsewhere = HttpGet(
            port, "/?req=s&pg=q&svc=" + std::to_string(kAllDocumentsSpace) + "&q=zephyrquill");
        return elsewhere.find(">0 matching documents") != std::string::npos;
      },
      std::chrono::seconds(30)))
      << elsewhere;
  EXPECT_EQ(elsewhere.find(url), std::string::npos) << elsewhere;

  // The same page again is already in the index.
  ASSERT_EQ(hub.Hand(page), "result 0");
  EXPECT_TRUE(Eventually(
      [&] { return hub.Send("stats " + url).find("statuses 0,1,") != std::string::npos; },
      std::chrono::seconds(30)))
      << hub.Send("stats " + url);
}

TEST_F(BarAgentProgramTest, WithoutTheAgentMyBrowsedPagesStaysOff) {
  const uint16_t port = Serve(false);
  ASSERT_NE(port, 0) << indexer_->Output();
  const std::string start = HttpGet(port, "/?req=d");
  ASSERT_NE(start.find("200 OK"), std::string::npos) << start;
  // The form passes over the switched-off space to the next local one.
  EXPECT_NE(start.find("name=\"svc\" value=\"" + std::to_string(kDocumentsAndMailSpace) + "\""),
            std::string::npos)
      << start;
}

}  // namespace
}  // namespace zba
