#include "dispatcher/ALocalSearch.h"

#include "dispatcher/CKEMDecoder.h"

#include <functional>
#include <stdexcept>
#include <vector>

#include "common/CAgent.h"
#include "dispatcher/CLog.h"

#include <gtest/gtest.h>

#include "dispatcher/search_request.h"
#include "dispatcher/tests/dispatcher_fixture.h"

namespace {

using namespace dispatcher_test;

// A template that shows what the search put on the page: the head, the
// counts and range, each entry and the navigation.
std::string SearchTemplate() {
  return MakeTemplate({{1, "<head>"},
                       {8, "[M=\x8c|\xa7]\x8b[nav:\xab]"},
                       {9, "<e \x97:\x99|\x8f|\x93>"},
                       {11, "\x9e(\xa3)\x9f"},
                       {15, "<msg \x94>"}});
}

class ALocalSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSettings(SearchTemplate(), {{"ExpandQueries", 0}});
    tree_ = BuildTree();
    Server().SetLocalSearchBackend(&searcher_, &fields_);
  }
  void TearDown() override { Server().SetLocalSearchBackend(nullptr, nullptr); }

  std::string Search(const std::string& query) {
    std::string out;
    CRequestParser request{Server(), CString(query)};
    HandleSearch(
        [&out](const CString& t) {
          out += t.str();
          return 0;
        },
        request);
    return out;
  }
  std::string Local(const std::string& keys) {
    return "req=s&pg=q&svc=" + std::to_string(tree_.local) + keys;
  }

  Tree tree_;
  FakeSearcher searcher_;
  FakeFields fields_;
};

TEST_F(ALocalSearchTest, ResultPageHasEntriesCountsAndNavigation) {
  searcher_.matches = 25;
  std::string page = Search(Local("&q=apple"));
  EXPECT_EQ(page.find("<head>"), 0u);
  EXPECT_NE(page.find("[M=25|Word Count: apple: 3  ]"), std::string::npos) << page;
  EXPECT_NE(page.find("<e 1:Doc 0|/home/u/doc0.txt|1-Jan-2000>"), std::string::npos) << page;
  EXPECT_NE(page.find("<e 10:Doc 9|"), std::string::npos);
  EXPECT_EQ(page.find("<e 11:"), std::string::npos);
  EXPECT_NE(page.find("[nav:(<b>1</b>)(2)(3)]"), std::string::npos) << page;
  EXPECT_EQ(page.substr(page.size() - 16), "</body></html>\r\n");
  EXPECT_EQ(searcher_.ended, 1);
  EXPECT_EQ(searcher_.max_results, 200u);
}

TEST_F(ALocalSearchTest, PagingFetchesFromStq) {
  searcher_.matches = 31;
  std::string page = Search(Local("&q=apple&stq=25"));
  EXPECT_EQ(page.find("<e 25:"), std::string::npos);
  EXPECT_NE(page.find("<e 26:Doc 25|"), std::string::npos) << page;
  EXPECT_NE(page.find("<e 31:Doc 30|"), std::string::npos);
  EXPECT_EQ(searcher_.firsts.front(), 25u);
  EXPECT_NE(page.find("(<b>3</b>)(4)"), std::string::npos) << page;

  // Beyond the matches: no results and no error.
  searcher_.firsts.clear();
  page = Search(Local("&q=apple&stq=40"));
  EXPECT_EQ(page.find("<e "), std::string::npos);
  EXPECT_EQ(page.find("<msg"), std::string::npos);
}

// The range of a page ends at the last match, not at a full page.
TEST(RangeLine, EndsAtTheMatchCount) {
  struct Case {
    long long start, per, total;
    const char* line;
  } const cases[] = {
      {25, 10, 31, "I=26 - 31"}, {0, 10, 25, "I=1 - 10"},   {20, 10, 30, "I=21 - 30"},
      {0, 10, 3, "I=1 - 3"},     {40, 10, 31, "I=41 - 31"}, {0, 7, 0, "I=1 - 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_STREQ(RangeLine(c.start, c.per, c.total), c.line);
  }
}

// A field-list set-up that fails is logged with its own line, leaves the
// map uninitialised (so a refresh is refused) and keeps local searches
// from searching.
TEST_F(ALocalSearchTest, FailedFieldListSetUpIsNotUsed) {
  Server().Log().Open();
  CAgent agents;
  for (const auto& initialise : std::vector<std::function<bool()>>{
           [] { return false; }, []() -> bool { throw std::runtime_error("bad agent record"); }}) {
    Server().SetLocalSearchBackend(&searcher_, nullptr);
    ASSERT_TRUE(Server().InitialiseFieldListsWith([] { return true; }));
    EXPECT_TRUE(Server().RefreshFieldLists(agents));

    EXPECT_FALSE(Server().InitialiseFieldListsWith(initialise));
    EXPECT_FALSE(Server().RefreshFieldLists(agents));
    searcher_.matches = 3;
    std::string page = Search(Local("&q=apple"));
    EXPECT_TRUE(searcher_.expressions.empty());
    EXPECT_EQ(page.find("<e "), std::string::npos) << page;
  }
  std::string log = ReadFile(DataDir() + "/logs/Dispatcher.log");
  EXPECT_NE(log.find("AServiceFieldListMap.Initialise( gAgents ) failed"), std::string::npos)
      << log;
  EXPECT_NE(log.find("bad agent record"), std::string::npos);
}

TEST_F(ALocalSearchTest, SmallBufferGrowsAndStaysGrown) {
  searcher_.matches = 1;
  searcher_.header_padding = "X=" + std::string(5000, 'p') + "\n";
  Search(Local("&q=apple"));
  Search(Local("&q=apple"));
  ASSERT_EQ(searcher_.start_sizes.size(), 3u);
  EXPECT_EQ(searcher_.start_sizes[0], 4096u);
  EXPECT_GT(searcher_.start_sizes[1], 5000u);
  EXPECT_EQ(searcher_.start_sizes[2], searcher_.start_sizes[1]);
}

// The clause restricts the query; without an expression the documents must
// hold one of the ranking words, as they must in a space without a clause.
TEST_F(ALocalSearchTest, AgentClauseRestrictsTheQuery) {
  searcher_.matches = 0;
  const std::string all = "req=s&pg=q&svc=" + std::to_string(tree_.all);
  const struct {
    std::string request;
    const char* expression;
  } cases[] = {
      {Local("&q=%2Bapple"), "(apple)&(tiva:xx7|tiva:xx3)"},
      {Local("&q=apple"), "(apple)&(tiva:xx7|tiva:xx3)"},
      {Local("&q=apple+%22pie+or+tart%22+or"),
       "(apple | \"pie or tart\" | \"or\")&(tiva:xx7|tiva:xx3)"},
      {Local("&q=%2Bapple+pie"), "(apple)&(tiva:xx7|tiva:xx3)"},
      {Local("&q="), "tiva:xx7|tiva:xx3"},
      {all + "&q=%2Bapple", "apple"},
      {all + "&q=apple", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    searcher_.expressions.clear();
    Search(c.request);
    ASSERT_EQ(searcher_.expressions.size(), 1u);
    EXPECT_EQ(searcher_.expressions[0], c.expression);
  }
  fields_.available = false;
  searcher_.expressions.clear();
  Search(Local("&q=apple"));
  ASSERT_EQ(searcher_.expressions.size(), 1u);
  EXPECT_EQ(searcher_.expressions[0], "(apple)&(tiva:xx2710)");
}

TEST_F(ALocalSearchTest, ErrorsBecomeMessages) {
  struct Case {
    std::string query;
    DWORD start_status;
    const char* message;
  };
  const Case cases[] = {
      {"req=s&pg=aq&q=%2bapple&r=pie&d0=no+date&svc=" + std::to_string(tree_.local), 0,
       "The start date entered is invalid."},
      {Local("&q=apple"), IDX_E_NO_DATASET, "no documents have been indexed."},
      {Local("&q=apple"), IDX_E_INDEX_BUSY, "No documents matched your query."},
      {Local("&q=apple"), 0xE0040299, "An unknown error has occurred."},
      {"req=s&pg=q&q=x&svc=999", 0, "A request was made for a search on an invalid search space."},
      {"req=s&pg=zz&q=x&svc=" + std::to_string(tree_.local), 0,
       "The parameter passed by the browser specifying the search type was invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    searcher_.start_status = c.start_status;
    std::string page = Search(c.query);
    EXPECT_NE(page.find(c.message), std::string::npos) << page;
    EXPECT_EQ(searcher_.open, 0);
  }
}

TEST_F(ALocalSearchTest, WithoutBackendTheSearchSaysSo) {
  Server().SetLocalSearchBackend(nullptr, nullptr);
  std::string page = Search(Local("&q=apple"));
  EXPECT_NE(page.find("<msg An unknown error has occurred."), std::string::npos) << page;
}

TEST(CKEMDecoder, DecodesHeaderAndLocalRecords) {
  CKEMDecoder d(CResult::kLocal, true);
  EXPECT_EQ(d.DecodeHeader("K=apple"), 1);
  d.DecodeHeader("u=n");
  EXPECT_EQ(d.DecodeHeader("no equals"), 0);
  ASSERT_EQ(d.Keywords().size(), 1u);
  EXPECT_FALSE(d.Keywords()[0].used);

  struct Case {
    const char* location;
    const char* shown;
    bool browsable;
  };
  const Case cases[] = {
      {"/home/u/a.HTML", "file:///home/u/a.HTML", true},
      {"file:///home/u/a.htm", "file:///home/u/a.htm", true},
      {"/home/u/a.doc", "/home/u/a.doc", false},
      {"http://example.com/x", "http://example.com/x", true},
      {"file:///home/u/a.txt", "file:///home/u/a.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    d.BeginResult(1);
    EXPECT_EQ(d.DecodeRecord(CString("u=") + c.location), 1);
    EXPECT_STREQ(d.Current()->location, c.shown);
    EXPECT_EQ(d.Current()->browsable, c.browsable);
  }
  EXPECT_EQ(d.DecodeRecord("=x"), 0);
  d.DecodeRecord("T=   Title");
  d.DecodeRecord("d=4102444800");  // 2100 does not fit 32-bit time: clamped
  EXPECT_STREQ(d.Current()->title, "Title");
  EXPECT_STREQ(d.Current()->date, "19-Jan-2038");
}

}  // namespace
