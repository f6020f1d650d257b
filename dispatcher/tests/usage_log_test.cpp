// The usage log end to end: web searches and result clicks through the
// running server against a small engine on loopback leave one line each in
// <BasePath>/logs/Usage.log, whole under concurrent requests; a log that
// cannot be written is told to the dispatcher log and the search answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "common/reg_helpers.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/AUsageLog.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "dispatcher/tests/test_engine.h"
#include "dispatcher/usage_record.h"
#include "platform/net/tcp.h"
#include "startup/treebuilder/default_tree.h"

namespace {

using namespace dispatcher_test;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The "%03d%02d%02d%02d" stamp of the local time now.
std::string StampNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%03d%02d%02d%02d", tm.tm_yday + 1, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buf;
}

class UsageLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ =
        std::make_unique<TestEngine>([](TestEngine&, const std::string&, lumora::TcpConnection& c) {
          TestEngine::SendPage(c, "<p>engine page</p>", "text/html");
        });
    auto free = lumora::TcpListener::Listen("127.0.0.1", 0);
    ASSERT_TRUE(free);
    InstallSettings(MakeTemplate({{1, "<head1>"}, {15, "<msg>\xc0</msg>"}, {16, "<local16>"}}),
                    {{"Port", free->port()}, {"Log", 1}, {"ExpandQueries", 0}});
    free.reset();
    CString hosts = CString(scopetree::kSettingsKey) + "\\Hosts";
    SetRegValue(hosts, "1005", CString("127.0.0.1:" + std::to_string(engine_->port())));
    ASSERT_EQ(scopetree::Run(), 0);
    ASSERT_TRUE(Server().Config().LoadTree(AFolderTree::kValueName));
    Server().Config().WithTree([](AFolderTree& t) {
      auto* s = dynamic_cast<ASearchService*>(t.FindIdent(1005));
      s->LINKAttribute(0);
      s->Type(kServiceWeb);
      return 0;
    });
    web_ = std::to_string(
        Server().Config().WithTree([](AFolderTree& t) { return t.FindIdent(1005)->LINKIndex(); }));
    host_ = "127.0.0.1:" + std::to_string(engine_->port());
    Server().Session().UpdateUserAgent("Lumora Trovix");
    AListener::Options options;
    options.timeout_ms = 10000;
    ASSERT_EQ(DispatcherApp().StartServer(options), 0u);
    port_ = DispatcherApp().Port();
  }
  void TearDown() override {
    DispatcherApp().StopServer();
    engine_.reset();
  }

  std::string Get(const std::string& query, const std::string& headers = "") {
    auto c = lumora::TcpConnection::Connect("127.0.0.1", port_, 3000);
    EXPECT_TRUE(c);
    if (!c) return "";
    c->SetTimeouts(60000, 5000);
    c->WriteAll("GET /?" + query + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                "\r\n" + headers + "\r\n");
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = c->ReadSome(buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    return out;
  }
  std::string UsageText() { return ReadFile(DataDir() + "/logs/Usage.log"); }

  std::unique_ptr<TestEngine> engine_;
  std::string web_, host_;
  uint16_t port_ = 0;
};

TEST_F(UsageLogTest, TwoSearchesAndAClickLeaveThreeLinesInOrder) {
  const std::string before = StampNow();
  EXPECT_NE(Get("req=s&pg=q&svc=" + web_ + "&q=apple+pie").find("engine page"), std::string::npos);
  EXPECT_NE(Get("req=s&pg=aq&svc=" + web_ + "&q=apple&r=pie&d0=03%2FMar%2F98&d1=04%2FMar%2F98")
                .find("engine page"),
            std::string::npos);
  const std::string url = "http://" + host_ + "/doc";
  Get("req=r&svc=" + web_ + "&q=apple&url=http%3A%2F%2F" + host_ + "%2Fdoc");
  const std::string after = StampNow();

  const std::string fields = "{" + web_ + "}{" + host_ + "}";
  const std::string expected[] = {
      "{0}" + fields + "{apple pie}{}{apple pie}{}",
      "{1}" + fields +
          "{apple}{pie}{03/Mar/98,04/Mar/98}{(apple) & [03/03/1998-04/03/1998]}{pie}{}",
      "{2}" + fields + "{apple}{" + url + "}",
  };
  const std::string text = UsageText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto lines = Lines(text);
  ASSERT_EQ(lines.size(), std::size(expected)) << text;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    ASSERT_GE(lines[i].size(), 12u);
    const std::string stamp = lines[i].substr(0, 9);
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-3][0-9]{2}[0-2][0-9][0-5][0-9][0-6][0-9]")));
    // Within the test's own span (a span across new year wraps).
    if (before <= after) {
      EXPECT_LE(before, stamp);
      EXPECT_LE(stamp, after);
    }
    EXPECT_EQ(lines[i].substr(9), " - " + expected[i]);
  }
}

// Another site's page may search (its searches are answered) but leaves
// no line, however often it asks; the person's own search does.
TEST_F(UsageLogTest, OtherSitesSearchesLeaveNoLine) {
  const std::string kinds[] = {
      "Sec-Fetch-Site: cross-site\r\n",
      "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: document\r\n",
      "Referer: http://evil.example/page\r\n"};
  for (int i = 0; i < 30; ++i) {
    ASSERT_NE(Get("req=s&pg=q&svc=" + web_ + "&q=apple", kinds[i % 3]).find("engine page"),
              std::string::npos)
        << i;
  }
  EXPECT_EQ(UsageText(), "");
  Get("req=s&pg=q&svc=" + web_ + "&q=pear", "Sec-Fetch-Site: same-origin\r\n");
  const auto lines = Lines(UsageText());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("{pear}"), std::string::npos);
}

// A click on a signed result link of an engine's page comes as another
// site's request: it is counted as the person's click it is, the line
// the same as that of a click from one of our pages, but unlike that
// click it selects no search space.
TEST_F(UsageLogTest, SignedClicksFromEnginePagesCountAsClicksAndSelectNoSpace) {
  auto selected = [] {
    return Server().Config().WithTree([](AFolderTree& tree) {
      ALink* link = tree.FindSelected();
      return link ? std::to_string(link->LINKIndex()) : std::string();
    });
  };
  const uint32_t other =
      Server().Config().WithTree([](AFolderTree& t) { return t.FindIdent(1004)->LINKIndex(); });
  ASSERT_TRUE(Server().Config().FindService(other, true));
  const std::string before = selected();
  ASSERT_NE(before, web_);
  const std::string url = "http://" + host_ + "/doc";
  const std::string click = "req=r&svc=" + web_ + "&q=apple&url=http%3A%2F%2F" + host_ +
                            "%2Fdoc&sig=" + Server().LinkKey().Sign(url);
  EXPECT_NE(Get(click, "Sec-Fetch-Site: cross-site\r\n").find("engine page"), std::string::npos);
  EXPECT_EQ(selected(), before);
  EXPECT_NE(Get(click, "Sec-Fetch-Site: same-origin\r\n").find("engine page"), std::string::npos);
  EXPECT_EQ(selected(), web_);
  const auto lines = Lines(UsageText());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(9), " - {2}{" + web_ + "}{" + host_ + "}{apple}{" + url + "}");
  EXPECT_EQ(lines[1].substr(9), lines[0].substr(9));
}

TEST_F(UsageLogTest, RecordsFollowTheRequestKind) {
  struct Case {
    std::string query;
    std::string main, ranking;
    std::string record;
  } cases[] = {
      {"req=s&pg=q&svc=" + web_ + "&q=a%0Ab&stq=20", "m", "r",
       "{0}{" + web_ + "}{" + host_ + "}{a\nb}{m}{r}{&stq=20}"},
      {"req=s&pg=aq&svc=" + web_ + "&q=a&refine1=x&end=on", "m", "",
       "{3}{" + web_ + "}{" + host_ + "}{a}{m}{}{}{&refine1=x&end=on}"},
      {"req=s&pg=q&svc=987654&q=a", "", "", "No service was defined for this request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(UsageRecord(CRequestParser(Server(), CString(c.query)), CString(c.main),
                          CString(c.ranking)),
              c.record);
  }
  // A record keeps to its one line.
  Server().Usage().Log(UsageRecord(CRequestParser(Server(), CString(cases[0].query)), "m", "r"));
  const auto lines = Lines(UsageText());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(9), " - {0}{" + web_ + "}{" + host_ + "}{a b}{m}{r}{&stq=20}");
}

TEST_F(UsageLogTest, ConcurrentSearchesLeaveWholeLines) {
  constexpr int kThreads = 6, kEach = 5;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i)
        Get("req=s&pg=aq&svc=" + web_ + "&q=w" + std::to_string(t * 100 + i));
    });
  }
  for (auto& t : threads) t.join();
  const auto lines = Lines(UsageText());
  ASSERT_EQ(lines.size(), size_t(kThreads * kEach));
  const std::regex form("[0-9]{9} - \\{1\\}\\{" + web_ + "\\}\\{127\\.0\\.0\\.1:[0-9]+\\}" +
                        "\\{(w[0-9]+)\\}\\{\\}\\{,\\}\\{\\1\\}\\{\\}\\{\\}");
  std::set<std::string> words;
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    words.insert(m[1]);
  }
  EXPECT_EQ(words.size(), size_t(kThreads * kEach));
}

TEST_F(UsageLogTest, UnwritableLogIsReportedAndTheSearchStillAnswers) {
  // A folder where the file should be: no one, root included, can open it.
  std::filesystem::create_directories(DataDir() + "/logs/Usage.log");
  EXPECT_NE(Get("req=s&pg=q&svc=" + web_ + "&q=apple").find("engine page"), std::string::npos);
  const std::string log = ReadFile(DataDir() + "/logs/Dispatcher.log");
  EXPECT_NE(log.find(" - Error trying to construct a AEncryptFile object in AUsageLog::Log\n"),
            std::string::npos)
      << log;
}

}  // namespace
