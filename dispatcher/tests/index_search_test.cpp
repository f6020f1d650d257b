// Searches through the HTTP server against a real index built in the test:
// the page carries the index's documents, counts, word counts, paging and
// query errors.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/kem_searcher.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "dispatcher/tests/index_fixture.h"
#include "platform/tcp.h"

namespace {

using namespace dispatcher_test;

uint16_t FreePort() {
  auto l = lumora::TcpListener::Listen("0.0.0.0", 0);
  return l ? l->port() : 0;
}

class IndexSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildIndex(FruitDocs(25));
    InstallSettings(ShippedTemplate(), {{"Port", FreePort()}, {"ExpandQueries", 0}});
    tree_ = BuildTree();
    SetLocalSearchBackend(nullptr, &fields_);
    InstallIndexSearcher();
    AListener::Options options;
    options.timeout_ms = 5000;
    ASSERT_EQ(DispatcherApp().StartServer(options), 0u);
    port_ = DispatcherApp().Port();
  }
  void TearDown() override {
    DispatcherApp().StopServer();
    SetLocalSearchBackend(nullptr, nullptr);
  }

  std::string Get(const std::string& query) {
    auto c = lumora::TcpConnection::Connect("127.0.0.1", port_, 3000);
    EXPECT_TRUE(c);
    if (!c) return "";
    c->SetTimeouts(10000, 10000);
    c->WriteAll("GET /?" + query + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                "\r\n\r\n");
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

}  // namespace
