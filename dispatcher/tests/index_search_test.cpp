// Searches through the HTTP server against a real index built in the test:
// the page carries the index's documents, counts, word counts, paging and
// query errors, and the advanced form's date range.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>

#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "dispatcher/tests/index_fixture.h"
#include "platform/net/tcp.h"
#include "platform/testing/scoped_tz.h"

namespace {

using namespace dispatcher_test;

uint16_t FreePort() {
  auto l = lumora::TcpListener::Listen("0.0.0.0", 0);
  return l ? l->port() : 0;
}

class IndexSearch : public ::testing::Test {
 protected:
  virtual std::vector<IndexedDoc> Docs() const { return FruitDocs(25); }

  void SetUp() override {
    BuildIndex(Docs());
    InstallSettings(ShippedTemplate(), {{"Port", FreePort()}, {"ExpandQueries", 0}});
    tree_ = BuildTree();
    Server().SetLocalSearchBackend(nullptr, &fields_);
    Server().InstallIndexSearcher();
    AListener::Options options;
    options.timeout_ms = 5000;
    ASSERT_EQ(DispatcherApp().StartServer(options), 0u);
    port_ = DispatcherApp().Port();
  }
  void TearDown() override {
    DispatcherApp().StopServer();
    Server().SetLocalSearchBackend(nullptr, nullptr);
  }

  std::string Get(const std::string& query, const std::string& headers = "") {
    auto c = lumora::TcpConnection::Connect("127.0.0.1", port_, 3000);
    EXPECT_TRUE(c);
    if (!c) return "";
    c->SetTimeouts(10000, 10000);
    c->WriteAll("GET /?" + query + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                "\r\n" + headers + "\r\n");
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = c->ReadSome(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  std::string Local(const std::string& keys) {
    return Get("req=s&pg=q&svc=" + std::to_string(tree_.local) + keys);
  }
  // The titles of the page's result entries, in order.
  static std::vector<std::string> Titles(const std::string& page) {
    std::vector<std::string> out;
    std::regex title(">(Doc \\d+)</a>");
    for (std::sregex_iterator it(page.begin(), page.end(), title), end; it != end; ++it)
      out.push_back((*it)[1].str());
    return out;
  }

  FakeFields fields_;
  Tree tree_;
  uint16_t port_ = 0;
};

TEST_F(IndexSearch, FindsExactlyTheDocumentsThatHoldTheWord) {
  std::string page = Local("&q=quince");
  EXPECT_EQ(page.find("HTTP/1.0 200 OK"), 0u);
  EXPECT_EQ(Titles(page), std::vector<std::string>{"Doc 7"}) << page;
  EXPECT_NE(page.find("Summary of document 7"), std::string::npos);
  EXPECT_NE(page.find("quince: 1"), std::string::npos) << page;

  page = Local("&q=pear");
  std::vector<std::string> titles = Titles(page);
  ASSERT_EQ(titles.size(), 10u) << page;
  for (const std::string& t : titles) EXPECT_EQ(std::stoi(t.substr(4)) % 2, 0) << t;
  EXPECT_NE(page.find("13 matching documents"), std::string::npos) << page;
}

TEST_F(IndexSearch, PagesPastTheFirstTenFollowStq) {
  std::set<std::string> seen;
  for (int first : {0, 10, 20}) {
    SCOPED_TRACE(first);
    std::string page = Local("&q=apple&stq=" + std::to_string(first));
    std::vector<std::string> titles = Titles(page);
    EXPECT_EQ(titles.size(), first == 20 ? 5u : 10u) << page;
    seen.insert(titles.begin(), titles.end());
    if (first == 0) {
      EXPECT_NE(page.find("stq=10"), std::string::npos) << "a link to the next page";
    }
  }
  EXPECT_EQ(seen.size(), 25u);
}

TEST_F(IndexSearch, QueryErrorsAreMessagePages) {
  std::string page = Get("req=s&pg=aq&q=apple&d0=no+date&svc=" + std::to_string(tree_.local));
  EXPECT_TRUE(Titles(page).empty());
  EXPECT_NE(page.find("The start date entered is invalid."), std::string::npos) << page;
}

// Documents at noon UTC of the days around a range from 1 January 2020 to
// 31 December 2026, searched through the advanced form's date fields in
// time zones on both sides of UTC (set before the server starts and put
// back after it stops).
// Accented words as the pages' forms send them (Windows-1252, marked) and as
// an address bar or another program does (UTF-8, unmarked).
class AccentedSearch : public IndexSearch {
 protected:
  std::vector<IndexedDoc> Docs() const override {
    std::vector<IndexedDoc> docs = FruitDocs(3);
    docs[1].text += " Fl\xFCmmelsand";
    // Windows-1252 text that happens to read as UTF-8 (é).
    docs[2].text += " Kr\xC3\xA9ger";
    return docs;
  }
};

TEST_F(AccentedSearch, QueryTextIsReadInTheCharsetItWasSentIn) {
  // How the browser sends a form's submission from a results page, and an
  // address the person typed or edited.
  const std::string form = "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\n";
  const std::string old_form = "Referer: http://127.0.0.1:" + std::to_string(port_) + "/?req=d\r\n";
  const std::string typed = "Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\n";
  const struct {
    const char* keys;
    std::string headers;
    const char* title;  // the one document found, or "" for none
    const char* count;  // the count line's word as the page writes it
  } cases[] = {
      {"&q=Fl%FCmmelsand&cs=%E9", form, "Doc 1", "Fl&#252;mmelsand: 1"},
      {"&q=Fl%FCmmelsand&cs=%E9", typed, "Doc 1", "Fl&#252;mmelsand: 1"},
      {"&q=Fl%FCmmelsand", "", "Doc 1", "Fl&#252;mmelsand: 1"},  // a bookmark from before the mark
      {"&q=Fl%C3%BCmmelsand", "", "Doc 1", "Fl&#252;mmelsand: 1"},
      {"&q=Fl%C3%BCmmelsand&cs=%C3%A9", form, "Doc 1", "Fl&#252;mmelsand: 1"},
      // A word typed into a results page's address, its mark kept.
      {"&q=Fl%C3%BCmmelsand&cs=%E9", typed, "Doc 1", "Fl&#252;mmelsand: 1"},
      {"&q=Fl%C3%BCmmelsand&cs=%E9", "", "Doc 1", "Fl&#252;mmelsand: 1"},
      // A character Windows-1252 lacks is a blank, as the unknown ones are.
      {"&q=Fl%C3%BCmmelsand+%E4%B8%AD", "", "Doc 1", "Fl&#252;mmelsand: 1"},
      // The form's Windows-1252 text that happens to read as UTF-8.
      {"&q=Kr%C3%A9ger&cs=%E9", form, "Doc 2", "Kr&#195; ger: 1"},
      {"&q=Kr%C3%A9ger&cs=%E9", old_form, "Doc 2", "Kr&#195; ger: 1"},
      {"&q=Kr%C3%A9ger&cs=%E9", typed, "", "Kr&#233;ger: 0"},
      {"&q=Kr%C3%A9ger", "", "", "Kr&#233;ger: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " " + c.headers);
    std::string page = Get("req=s&pg=q&svc=" + std::to_string(tree_.local) + c.keys, c.headers);
    std::vector<std::string> expected;
    if (*c.title != 0) expected.push_back(c.title);
    EXPECT_EQ(Titles(page), expected) << page;
    EXPECT_NE(page.find(c.count), std::string::npos) << page;
  }
}

class DatedSearch : public IndexSearch, public ::testing::WithParamInterface<const char*> {
 protected:
  std::vector<IndexedDoc> Docs() const override {
    // 2019-12-31, 2020-01-01, 2023-06-15, 2026-12-31, 2027-01-01.
    const int32_t noons[] = {1577793600, 1577880000, 1686830400, 1798718400, 1798804800};
    std::vector<IndexedDoc> docs;
    for (int i = 0; i < 5; ++i) {
      IndexedDoc d;
      d.name = "/home/u/dated" + std::to_string(i) + ".txt";
      d.title = "Doc " + std::to_string(i);
      d.location = d.name;
      d.text = "debhelper rules";
      d.time = noons[i];
      docs.push_back(d);
    }
    return docs;
  }
  void SetUp() override {
    tz_.emplace(GetParam());
    IndexSearch::SetUp();
  }
  void TearDown() override {
    IndexSearch::TearDown();
    tz_.reset();
  }
  std::vector<std::string> Advanced(const std::string& q, const std::string& d0,
                                    const std::string& d1) {
    std::string page = Get("req=s&pg=aq&q=" + q + "&d0=" + d0 + "&d1=" + d1 +
                           "&svc=" + std::to_string(tree_.local));
    std::vector<std::string> titles = Titles(page);
    std::sort(titles.begin(), titles.end());
    return titles;
  }

  std::optional<lumora::testing::ScopedTz> tz_;
};

TEST_P(DatedSearch, DateFieldsKeepBothEndsAndReadTheDayFirstWhenOnlyThatReads) {
  using V = std::vector<std::string>;
  struct Case {
    const char* d0;
    const char* d1;
    V expected;
  } cases[] = {
      // The bar's own form, both ends inclusive.
      {"01/Jan/2020", "31/Dec/2026", V{"Doc 1", "Doc 2", "Doc 3"}},
      // Typed by a person, day first: read so under any locale's order.
      {"1/1/2020", "31/12/2026", V{"Doc 1", "Doc 2", "Doc 3"}},
      // Open ranges.
      {"01/Jan/2020", "", V{"Doc 1", "Doc 2", "Doc 3", "Doc 4"}},
      {"", "31/Dec/2026", V{"Doc 0", "Doc 1", "Doc 2", "Doc 3"}},
      // One day.
      {"15/Jun/2023", "15/Jun/2023", V{"Doc 2"}},
      {"", "", V{"Doc 0", "Doc 1", "Doc 2", "Doc 3", "Doc 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.d0) + " - " + c.d1);
    EXPECT_EQ(Advanced("debhelper", c.d0, c.d1), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, DatedSearch, ::testing::Values("UTC0", "EST5EDT", "JST-9"));

}  // namespace

namespace {

// The request files a page links to.
std::set<std::string> LinkedRequestFiles(const std::string& page) {
  std::set<std::string> out;
  std::regex link("file://(/[^\"'<> ]*/LMT\\d+\\.trovix)");
  for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it)
    out.insert((*it)[1].str());
  return out;
}

// An offline page's request files, by who asks: another site's link or
// a page's image makes none (the page is still served, with plain links);
// this server's own navigation makes one file for each link of the page,
// and the same page asked for again links the same files and makes no more.
TEST_F(IndexSearch, OfflineRequestFilesOnlyForOwnNavigationsAndReused) {
  const std::string query = "req=s&pg=q&q=apple&offline=1&svc=" + std::to_string(tree_.local);
  const std::string navigation =
      "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: document\r\n";
  const struct {
    const char* what;
    std::string headers;
  } kRefused[] = {
      {"another site's link",
       "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: document\r\n"},
      {"a sibling site", "Sec-Fetch-Site: same-site\r\n"},
      {"a foreign referrer", "Referer: http://evil.example/page.htm\r\n"},
      {"an image of our own page",
       "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: image\r\n"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; ++i) {
      const std::string page = Get(query, c.headers);
      EXPECT_EQ(Titles(page).size(), 10u) << page;
      EXPECT_TRUE(LinkedRequestFiles(page).empty()) << page;
    }
  }
  EXPECT_TRUE(RequestFiles().empty());

  const std::string page = Get(query, navigation);
  EXPECT_EQ(Titles(page).size(), 10u) << page;
  const std::set<std::string> linked = LinkedRequestFiles(page);
  // Each result's open and quick-view links, and the links of pages 1 to
  // 3 (the next-page link is page 2's).
  EXPECT_EQ(linked.size(), 10u * 2 + 3) << page;
  EXPECT_EQ(RequestFiles(), linked);
  // Asked again, also by a browser that tells nothing of where it asks from.
  for (const std::string& headers : {navigation, std::string()}) {
    EXPECT_EQ(LinkedRequestFiles(Get(query, headers)), linked);
    EXPECT_EQ(RequestFiles(), linked);
  }
}

}  // namespace
