// The bar's search commands against a browser window whose page and
// opened URLs a test controls, the shell opener recorded and a recording
// bar.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "hub/commands/CPIFindSimilar.h"
#include "hub/commands/CPIProfile.h"
#include "hub/commands/CPIReferring.h"
#include "hub/commands/CPISearch.h"
#include "hub/commands/CPISiteURLs.h"
#include "hub/commands/CPIZentaBar.h"
#include "hub/commands/KeyPhraseSource.h"
#include "hub/commands/testing/fake_browser_page.h"
#include "hub/commands/testing/test_command_host.h"
#include "hub/contentsource/testing/content_source_fixture.h"
#include "platform/controls/message_box.h"
#include "platform/shell/shell_open.h"
#include "platform/testing/test_root.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

using hub::testing::FakeBrowserPage;
using hub::testing::FakePageContent;
using hub::testing::OpenedURL;

constexpr HWND kBrowser = 4242;
constexpr int kPort = 8080;

struct ShownPage {
  std::string url;
  LONG kind;
  bool operator==(const ShownPage&) const = default;
};

class RecordingCommandBar : public CommandBar {
 public:
  void ShowQuery(const CString& text) override { queries.push_back(text.str()); }
  void ShowPageURL(const CString& url, LONG kind) override { pages.push_back({url.str(), kind}); }

  std::vector<std::string> queries;
  std::vector<ShownPage> pages;
};

class SearchCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::TestRoot()));
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { shown_.push_back(r); });
    lumora::SetShellOpener([this](const std::string& url) {
      shell_opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // A test's key-phrase source is a local of its body: gone on any way out.
    host_.SetPlugIn(CPIFindSimilar::kKeyPhraseSlot, nullptr);
    lumora::SetShellOpener(nullptr);
    lumora::SetMessageBoxSink(nullptr);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = lumora::testing::TestRoot() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& r : shown_) texts.push_back(r.text);
    shown_.clear();
    return texts;
  }

  hub::testing::TestCommandHost host_;
  FakeBrowserPage browser_{host_, kBrowser};
  RecordingCommandBar bar_;
  std::vector<lumora::MessageBoxRecord> shown_;
  std::vector<std::string> shell_opened_;
};

TEST_F(SearchCommandsTest, SearchOpensSimpleAndAdvancedQueries) {
  CPISearch search;
  search.SetSearchSettings(kPort, -1, "");
  // Without a browser window the shell opens the search.
  search.SetSimpleQuery("wind farm");
  EXPECT_TRUE(search.Search(0, false));
  // The advanced query: the boolean text under "q", the words under "r".
  search.SetAdvancedQuery("wind AND farm", "turbine blades", "1/1/99", "2/1/99");
  EXPECT_TRUE(search.Search(kBrowser, true));
  EXPECT_EQ(std::vector<std::string>{"http://127.0.0.1:8080/?pg=q&req=s&q=wind+farm"},
            shell_opened_);
  EXPECT_EQ((std::vector<OpenedURL>{{"http://127.0.0.1:8080/?pg=aq&req=s&q=wind+AND+farm"
                                     "&r=turbine+blades&d0=1%2f1%2f99&d1=2%2f1%2f99&refine=",
                                     0}}),
            browser_.TakeOpened());

  // A simple query again leaves none of the advanced texts behind.
  search.SetSimpleQuery("solar");
  EXPECT_FALSE(search.advanced());
  EXPECT_TRUE(search.Search(kBrowser, false));
  EXPECT_EQ((std::vector<OpenedURL>{{"http://127.0.0.1:8080/?pg=q&req=s&q=solar", 0}}),
            browser_.TakeOpened());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(SearchCommandsTest, RefusedSearchesSayWhy) {
  const std::string head = "http://127.0.0.1:8080/?pg=q&req=s&q=";
  const std::string refine_tail = "&refine=";
  struct Case {
    bool refine;
    const char* text;
  } cases[] = {
      {false, "Cannot perform a search.  The search text is too long."},
      {true, "Cannot perform a refine.  The search text is too long."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refine);
    CPISearch search;
    search.SetSearchSettings(kPort, -1, "");
    const size_t room = 236 - head.size() - (c.refine ? refine_tail.size() : 0);
    search.SetSimpleQuery(CString(std::string(room, 'q')));
    EXPECT_FALSE(search.Search(kBrowser, c.refine));
    EXPECT_EQ(std::vector<std::string>{c.text}, Shown());
    // One character less is opened.
    search.SetSimpleQuery(CString(std::string(room - 1, 'q')));
    EXPECT_TRUE(search.Search(kBrowser, c.refine));
    ASSERT_EQ(1u, browser_.TakeOpened().size());
  }
  EXPECT_TRUE(shell_opened_.empty());

  // A web search with no engine set is not too long, just not possible.
  CPISearch web;
  web.SetSimpleQuery("wind");
  EXPECT_FALSE(web.Search(0, false));
  EXPECT_FALSE(web.Search(0, true));
  EXPECT_EQ((std::vector<std::string>{"Cannot perform a search.", "Cannot perform a refine."}),
            Shown());
  EXPECT_TRUE(shell_opened_.empty());
}

TEST_F(SearchCommandsTest, ReferringSearchesLinksToThePageWithoutItsQueryPart) {
  CPIReferring referring;
  referring.SetCommandBar(&bar_);
  referring.SetSearchSettings(kPort, 3, "fr");
  browser_.page().url = "http://www.example.test/dir/page.htm?x=1&y=2";
  EXPECT_TRUE(referring.Go(kBrowser));
  EXPECT_EQ((std::vector<OpenedURL>{{"http://127.0.0.1:8080/?pg=q&svc=3&kl=fr&req=s"
                                     "&q=link%3awww%2eexample%2etest%2fdir%2fpage%2ehtm",
                                     0}}),
            browser_.TakeOpened());
  EXPECT_EQ(std::vector<std::string>{"link:www.example.test/dir/page.htm"}, bar_.queries);
  EXPECT_TRUE(Shown().empty());

  // No page in the window, or no window: nothing opened or shown.
  browser_.page().has_page = false;
  EXPECT_FALSE(referring.Go(kBrowser));
  EXPECT_FALSE(referring.Go(0));
  EXPECT_EQ(
      std::vector<std::string>(2, "Cannot find pages that refer (contain links) to this one."),
      Shown());
  EXPECT_TRUE(browser_.TakeOpened().empty());
  EXPECT_EQ(1u, bar_.queries.size());
}

TEST_F(SearchCommandsTest, SiteSearchesTheServerAndAFileHasNone) {
  CPISiteURLs site;
  site.SetSearchSettings(kPort, -1, "");
  browser_.page().url = "https://www.example.test:8443/dir/page.htm?x=1";
  EXPECT_TRUE(site.Go(kBrowser));
  EXPECT_EQ((std::vector<OpenedURL>{
                {"http://127.0.0.1:8080/?pg=q&req=s&q=url%3awww%2eexample%2etest", 0}}),
            browser_.TakeOpened());
  EXPECT_TRUE(Shown().empty());

  for (const char* url : {"file:///home/someone/page.htm", ""}) {
    SCOPED_TRACE(url);
    browser_.page().url = url;
    EXPECT_FALSE(site.Go(kBrowser));
    EXPECT_EQ(
        std::vector<std::string>{"Cannot find pages at the same site as the current document."},
        Shown());
  }
  EXPECT_TRUE(browser_.TakeOpened().empty());
}

class TwoPhrases : public CPIProfile, public KeyPhraseSource {
 public:
  int GetKeyPhrases(const char*, int wanted, CStringArray& phrases) override {
    const char* mine[] = {"wind farm", "solar power"};
    const int n = wanted < 2 ? wanted : 2;
    for (int i = 0; i < n; ++i) phrases.Add(mine[i]);
    return n;
  }
};

TEST_F(SearchCommandsTest, FindSimilarSearchesThePhrasesAndWords) {
  TwoPhrases summarizer;
  host_.SetPlugIn(CPIFindSimilar::kKeyPhraseSlot, &summarizer);
  CPIFindSimilar similar;
  similar.SetCommandBar(&bar_);
  similar.SetSearchSettings(kPort, -1, "");
  browser_.page().file =
      Write("page.htm", "<title>Turbines</title><p>turbines turbines blades blades ab ab\n");

  // The settings are missing: nothing wanted, nothing found.
  EXPECT_FALSE(similar.Go(kBrowser));
  ASSERT_EQ(1u, shown_.size());
  EXPECT_EQ("Cannot find any similar documents.", shown_[0].text);
  EXPECT_EQ(MB_OK | MB_ICONINFORMATION, shown_[0].type);
  shown_.clear();

  SetRegValue(kZentabarKey, "FindSimWords", 5u);
  SetRegValue(kZentabarKey, "FindSimPhrases", 1u);
  EXPECT_TRUE(similar.Go(kBrowser));
  EXPECT_EQ((std::vector<OpenedURL>{{"http://127.0.0.1:8080/?pg=q&req=s"
                                     "&q=%22wind+farm%22+turbines+blades",
                                     0}}),
            browser_.TakeOpened());
  EXPECT_EQ(std::vector<std::string>{"\"wind farm\" turbines blades"}, bar_.queries);
  EXPECT_TRUE(Shown().empty());

  // A page the browser has no local file for.
  browser_.page().file_fails = true;
  EXPECT_FALSE(similar.Go(kBrowser));
  ASSERT_EQ(1u, shown_.size());
  EXPECT_EQ(MB_OK, shown_[0].type);
  EXPECT_EQ("Cannot find any similar documents.", shown_[0].text);
  EXPECT_TRUE(browser_.TakeOpened().empty());
  host_.SetPlugIn(CPIFindSimilar::kKeyPhraseSlot, nullptr);
}

TEST(CPIZentaBarTest, ShowsThePagesOfItsKindsWhileABarIsSet) {
  hub::testing::ContentSourceFixture sources;
  hub::testing::TestCommandHost host;
  host.UseContentSources(sources);
  RecordingCommandBar bar, other;
  CPIZentaBar monitor;
  auto deliver = [&](LONG kind, const char* url) {
    hub::testing::FakePage page;
    page.url = url;
    IContent* content = new FakePageContent(page);
    content->AddRef();  // consumed by the delivery
    sources.mgr()->DeliverContent(kind, content);
  };
  deliver(1, "http://before/");
  monitor.SetBar(&bar);
  EXPECT_TRUE(monitor.attached());
  deliver(1, "http://one/");
  deliver(28, "http://last/");
  deliver(29, "http://outside/");
  EXPECT_EQ((std::vector<ShownPage>{{"http://one/", 1}, {"http://last/", 28}}), bar.pages);

  monitor.ReleaseBar(&other);  // not its bar
  EXPECT_TRUE(monitor.attached());
  monitor.ReleaseBar(&bar);
  EXPECT_FALSE(monitor.attached());
  deliver(1, "http://after/");
  EXPECT_EQ(2u, bar.pages.size());
  EXPECT_FALSE(monitor.Go(kBrowser));
  EXPECT_EQ(kBrowser, monitor.window());

  // One that goes while attached leaves no subscription behind.
  {
    CPIZentaBar gone;
    gone.SetBar(&other);
  }
  deliver(1, "http://later/");
  EXPECT_TRUE(other.pages.empty());
}

}  // namespace
