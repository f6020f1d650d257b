// The summarize command against a browser window whose page and opened URLs
// a test controls, and its key phrases in find-similar's query.
#include "hub/summary/CPISummarize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "hub/commands/CPIFindSimilar.h"
#include "hub/commands/testing/fake_browser_page.h"
#include "hub/commands/testing/test_command_host.h"
#include "platform/controls/message_box.h"
#include "platform/testing/test_root.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

namespace fs = std::filesystem;
using hub::testing::FakeBrowserPage;
using hub::testing::OpenedURL;

constexpr HWND kBrowser = 4243;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CPISummarizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = lumora::testing::TestRoot() + "/app";
    const auto overwrite = fs::copy_options::overwrite_existing | fs::copy_options::recursive;
    fs::create_directories(app_);
    fs::copy(LUMORA_SUMMARY_DATA, app_, overwrite);
    SetRegValue(kProductRoot, "AppPath", CString(app_));
    // By sentences, 2 of them.
    gZBConfigInfoData.SetAllConfigData(0, 0, 0, 0, 0, 2, 0, 0, 0, 0);
    CString folder;
    ASSERT_TRUE(host_.GetTempDirectory(folder));
    fs::create_directories(folder.str());
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { shown_.push_back(r); });
  }
  void TearDown() override {
    // A test's key-phrase source is a local of its body: gone on any way out.
    host_.SetPlugIn(CPIFindSimilar::kKeyPhraseSlot, nullptr);
    lumora::SetMessageBoxSink(nullptr);
    gZBConfigInfoData.SetAllConfigData(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const OpenedURL& o : opened_) {
      if (o.url.rfind("file://", 0) == 0) fs::remove(o.url.substr(7));
    }
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = lumora::testing::TestRoot() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::vector<OpenedURL> TakeOpened() {
    auto opened = browser_.TakeOpened();
    opened_.insert(opened_.end(), opened.begin(), opened.end());
    return opened;
  }

  std::string app_;
  hub::testing::TestCommandHost host_;
  FakeBrowserPage browser_{host_, kBrowser};
  std::vector<lumora::MessageBoxRecord> shown_;
  std::vector<OpenedURL> opened_;  // summary files, removed at the end
};

TEST_F(CPISummarizeTest, WritesTheSummaryToATemporaryFileAndOpensIt) {
  CPISummarize summarize;
  browser_.page().url = "http://news.example/wind%20power/";
  browser_.page().file =
      Write("page.htm",
            "<html><title>Wind power</title><p>The valley has a new wind farm. Forty turbines make "
            "power.\n<p>Farmers lease fields to the farm. Sheep graze under the turbines.\n");
  ASSERT_TRUE(summarize.Go(kBrowser));
  const auto opened = TakeOpened();
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(0, opened[0].mode);
  CString folder;
  host_.GetTempDirectory(folder);
  ASSERT_EQ(0u, opened[0].url.find("file://" + folder.str() + "LMTrovix"));
  const std::string page = Read(opened[0].url.substr(7));
  // The heading links the decoded address without its trailing "/".
  EXPECT_NE(std::string::npos,
            page.find("<A HREF=\"http://news.example/wind power\">Wind power</A>"));
  // Two sentences from the bar's settings, after the title's.
  int paragraphs = 0;
  for (size_t p = page.find("\n<P>"); p != std::string::npos; p = page.find("\n<P>", p + 1)) {
    ++paragraphs;
  }
  EXPECT_EQ(2, paragraphs);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(CPISummarizeTest, FailuresShow501AndOpenNothing) {
  CPISummarize summarize;
  struct Case {
    const char* name;
    bool has_page;
    bool file_fails;
  } cases[] = {{"no page", false, false}, {"no local file", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser_.page().has_page = c.has_page;
    browser_.page().file_fails = c.file_fails;
    EXPECT_FALSE(summarize.Go(kBrowser));
  }
  // The kit cannot set up: nothing is written or opened.
  browser_.page() = {};
  browser_.page().file = Write("p.htm", "<p>Some text here.\n");
  fs::remove(app_ + "/english.is");
  EXPECT_FALSE(summarize.Go(kBrowser));
  EXPECT_STREQ("xlt_make_fsm (stemmer)", summarize.Summarizer().Engine()->FailedStep());
  ASSERT_EQ(3u, shown_.size());
  for (const auto& r : shown_) EXPECT_EQ("This could not be summarized.", r.text);
  EXPECT_TRUE(TakeOpened().empty());
}

TEST_F(CPISummarizeTest, FindSimilarTakesItsKeyPhrases) {
  CPISummarize summarize;
  host_.SetPlugIn(CPIFindSimilar::kKeyPhraseSlot, &summarize);
  SetRegValue(kZentabarKey, "FindSimWords", 1u);
  SetRegValue(kZentabarKey, "FindSimPhrases", 1u);
  CPIFindSimilar similar;
  similar.SetSearchSettings(8080, -1, "");
  browser_.page().file = Write("p.htm",
                               "<title>Solar panels</title><p>Solar panels work well. Cheap solar "
                               "panels sell. Roofs hold panels.\n");
  EXPECT_TRUE(similar.Go(kBrowser));
  EXPECT_EQ((std::vector<OpenedURL>{{"http://127.0.0.1:8080/?pg=q&req=s"
                                     "&q=%22solar+panels%22+panels",
                                     0}}),
            TakeOpened());
  host_.SetPlugIn(CPIFindSimilar::kKeyPhraseSlot, nullptr);
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
