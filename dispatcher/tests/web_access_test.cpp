// Web and news searches, default pages, the connection page and the proxy,
// end to end on real sockets: the server runs in the test, the search
// spaces come from the default tree with ScopeTree\Hosts pointing at small
// engines of our own on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "common/reg_helpers.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/AProxyPropertyPage.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/CExternalConnection.h"
#include "dispatcher/CExternalSearch.h"
#include "dispatcher/CKEMDecoder.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "dispatcher/tests/test_engine.h"
#include "platform/controls/property_sheet.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/last_error.h"
#include "platform/net/own_fetch.h"
#include "platform/net/tcp.h"
#include "platform/testing/scoped_clock.h"
#include "platform/testing/test_root.h"
#include "startup/treebuilder/default_tree.h"

namespace {

using namespace dispatcher_test;

// An engine's page (its results or its default page): sandboxed, its
// forms and its links' windows kept, its address sent nowhere.
constexpr char kEngineHeader[] =
    "HTTP/1.0 200 OK \r\nServer: Lumora Trovix Dispatcher\r\nContent-Type: text/html; "
    "charset=windows-1252\r\nContent-Security-Policy: script-src 'none'; object-src 'none'; "
    "frame-ancestors 'self'; sandbox allow-forms allow-popups\r\nReferrer-Policy: "
    "no-referrer\r\nX-Content-Type-Options: nosniff\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n";
// A page shown through the server (a result, a tagged page): sandboxed,
// its address sent nowhere.
constexpr char kShownHeader[] =
    "HTTP/1.0 200 OK \r\nServer: Lumora Trovix Dispatcher\r\nContent-Type: text/html; "
    "charset=windows-1252\r\nContent-Security-Policy: script-src 'none'; object-src 'none'; "
    "frame-ancestors 'self'; sandbox\r\nReferrer-Policy: no-referrer\r\n"
    "X-Content-Type-Options: nosniff\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n";
constexpr char kOwnHeader[] =
    "HTTP/1.0 200 OK \r\nServer: Lumora Trovix Dispatcher\r\nContent-Type: text/html; "
    "charset=windows-1252\r\nContent-Security-Policy: frame-ancestors 'self'\r\n"
    "X-Content-Type-Options: nosniff\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n";
constexpr char kPageEnd[] = "</body></html>\r\n";

// A template whose sections show what went into them.
std::string SmallTemplate() {
  return MakeTemplate({{1, "<head1>"},
                       {5, "<footer5 \x82>"},
                       {7, "<footer7>"},
                       {8, "<results M=\x8c>\x8b</results>"},
                       {9, "<e \x97 \x99 \x8f>"},
                       {10, "<c \x97 \x99 \x8f>"},
                       {14, "<offline>"},
                       {15, "<msg>\xc0</msg>"},
                       {16, "<local16>"}});
}

uint16_t FreePort() {
  auto l = lumora::TcpListener::Listen("127.0.0.1", 0);
  return l ? l->port() : 0;
}

std::string ReadAll(lumora::TcpConnection& c) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = c.ReadSome(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// The default tree with the web space 1005 and the news space 1027 at
// `web_port` and `news_port` of 127.0.0.1.
void InstallTree(uint16_t web_port, uint16_t news_port) {
  CString hosts = CString(scopetree::kSettingsKey) + "\\Hosts";
  SetRegValue(hosts, "1005", CString("127.0.0.1:" + std::to_string(web_port)));
  SetRegValue(hosts, "1027", CString("127.0.0.1:" + std::to_string(news_port)));
  ASSERT_EQ(scopetree::Run(), 0);
  ASSERT_TRUE(Server().Config().LoadTree(AFolderTree::kValueName));
}

class WebAccessTest : public ::testing::Test {
 protected:
  void Start(uint16_t web_port, uint16_t news_port = 0,
             const std::string& template_bytes = SmallTemplate(),
             std::map<std::string, uint32_t> dwords = {}) {
    dwords.emplace("Port", FreePort());
    dwords.emplace("Log", 1);
    dwords.emplace("ExpandQueries", 0);
    InstallSettings(template_bytes, dwords);
    InstallTree(web_port, news_port ? news_port : web_port);
    Server().Session().UpdateUserAgent("Lumora Trovix");
    AListener::Options options;
    options.timeout_ms = 10000;
    ASSERT_EQ(DispatcherApp().StartServer(options), 0u);
    port_ = DispatcherApp().Port();
  }
  void TearDown() override {
    DispatcherApp().StopServer();
    lumora::SetClock(nullptr);
    Server().Session().SetProxy("", "");
  }

  uint32_t Space(int ident) {
    return Server().Config().WithTree(
        [ident](AFolderTree& t) { return t.FindIdent(ident)->LINKIndex(); });
  }
  void SetSpace(int ident, int attribute, SERVICE_TYPES type) {
    Server().Config().WithTree([&](AFolderTree& t) {
      auto* s = dynamic_cast<ASearchService*>(t.FindIdent(ident));
      s->LINKAttribute(attribute);
      s->Type(type);
      return 0;
    });
  }
  std::string Get(const std::string& query, const std::string& headers = "") {
    auto c = lumora::TcpConnection::Connect("127.0.0.1", port_, 3000);
    EXPECT_TRUE(c);
    if (!c) return "";
    c->SetTimeouts(60000, 5000);
    c->WriteAll("GET /?" + query + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                "\r\n" + headers + "\r\n");
    return ReadAll(*c);
  }
  std::string Search(int ident, const std::string& rest = "q=apple") {
    return Get("req=s&pg=q&svc=" + std::to_string(Space(ident)) + "&" + rest);
  }
  std::string Log() { return ReadFile(DataDir() + "/logs/Dispatcher.log"); }

  uint16_t port_ = 0;
};

// An engine that answers every request with `body` in 200 pieces.
TestEngine::Reply Page(std::string body, std::string type = "text/html") {
  return [body, type](TestEngine&, const std::string&, lumora::TcpConnection& c) {
    TestEngine::SendPage(c, body, type);
  };
}

std::string BigBody() {
  std::string body = "<html><body><script>document.title='ran'</script>\n";
  for (int i = 0; body.size() < 3 * CExternalSearch::kRelayPiece + 100; ++i)
    body += "<p>Result line " + std::to_string(i) + " <a href=\"/page" + std::to_string(i) +
            "\">link</a></p>\n";
  return body;
}

TEST_F(WebAccessTest, RelayedReplyIsTheEnginesPageByteForByte) {
  std::string body = BigBody();
  TestEngine engine(Page(body));
  Start(engine.port());
  SetSpace(1005, 0, kServiceWeb);
  std::string reply = Search(1005);
  std::string base = "<BASE HREF=\"http://127.0.0.1:" + std::to_string(engine.port()) + "/\">\n";
  EXPECT_EQ(reply, kEngineHeader + base + body + kPageEnd);
}

// Every reply whose body comes from outside is sandboxed; only a page of
// our own (the decoded results) is not.
TEST_F(WebAccessTest, OutsideBodiesComeSandboxed) {
  TestEngine engine(Page("<html><body><p>outside</p></body></html>"));
  Start(engine.port());
  const std::string page = "http%3A%2F%2F127.0.0.1%3A" + std::to_string(engine.port()) + "%2Fp";
  struct Case {
    const char* what;
    int ident, attribute;
    SERVICE_TYPES type;
    std::string query;  // empty: a search of the space
    const char* header;
  } cases[] = {
      {"relayed web results", 1005, 0, kServiceWeb, "", kEngineHeader},
      {"rewritten web results", 1005, 1, kServiceWeb, "", kEngineHeader},
      {"relayed news results", 1027, 0, kServiceNews, "", kEngineHeader},
      {"rewritten news results", 1027, 1, kServiceNews, "", kEngineHeader},
      {"engine's default page", 1005, 1, kServiceWeb, "req=d&svc=" + std::to_string(Space(1005)),
       kEngineHeader},
      {"web result shown", 1005, 1, kServiceWeb, "req=r&pg=q&q=outside&url=" + page, kShownHeader},
      {"tagged page", 1005, 1, kServiceWeb, "req=o&url=" + page, kShownHeader},
      {"decoded results, our own page", 1005, 3, kServiceWeb, "", kOwnHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSpace(c.ident, c.attribute, c.type);
    const std::string reply = c.query.empty() ? Search(c.ident) : Get(c.query);
    EXPECT_EQ(reply.substr(0, std::strlen(c.header)), c.header) << reply;
  }
}

TEST_F(WebAccessTest, EngineGetsScriptEngineKeysAndQuery) {
  TestEngine engine(Page("<p>ok</p>"));
  Start(engine.port());
  SetSpace(1005, 0, kServiceWeb);
  const std::string svc = std::to_string(Space(1005));
  struct Case {
    std::string query;
    std::string target;
  } cases[] = {
      // Plain words rank; they select nothing.
      {"req=s&pg=q&svc=" + svc + "&q=apple+pie",
       "/cgi-bin/query?pg=aq&fmt=d&what=web&TIV=&q=&r=apple+pie"},
      {"req=s&pg=aq&svc=" + svc + "&q=apple&r=pie&fmt=c",
       "/cgi-bin/query?pg=aq&fmt=c&what=web&TIV=&q=apple&r=pie"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].query);
    Get(cases[i].query);
    EXPECT_EQ(engine.RequestLine(i), "GET " + cases[i].target + " HTTP/1.0");
  }
  // One GET over HTTP/1.0 with our agent, no referrer and no accept types;
  // once a browser has told its agent, engines see that one, said to come
  // through the product, whether or not the browser's kind changed.
  std::string head = engine.Requests().at(0);
  EXPECT_NE(head.find("User-Agent: Lumora Trovix\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Accept:"), std::string::npos) << head;
  EXPECT_EQ(head.find("Referer:"), std::string::npos) << head;
  const char* agents[] = {"Mozilla/5.0 (X11) AppleWebKit Test", "Mozilla/4.7 [en] (X11)",
                          "Mozilla/4.7 [en] (X11)"};
  for (const char* agent : agents) {
    Get(cases[0].query, std::string("User-Agent: ") + agent + "\r\n");
    const std::string last = engine.Requests().back();
    EXPECT_NE(last.find(std::string("User-Agent: ") + agent + " via Lumora Trovix1.0\r\n"),
              std::string::npos)
        << last;
  }
}

constexpr char kRecords[] =
    "M=57\nI=21 - 23\nK=apple\nc=57\nu=y\n\n"
    "T=First\nu=http://one.example/\na=About one\n\n"
    "T=Second\nu=http://two.example/\n\n\n"
    "T=Third\nu=http://three.example/\n\n";

TEST_F(WebAccessTest, DecodedReplyBecomesOurResultPage) {
  TestEngine engine(Page(kRecords, "text/plain"));
  Start(engine.port());
  SetSpace(1005, 3, kServiceWeb);
  std::string reply = Search(1005, "q=apple&stq=20");
  std::string base = "<BASE HREF=\"http://127.0.0.1:" + std::to_string(engine.port()) + "/\">\n";
  EXPECT_EQ(reply, kOwnHeader + base + "<results M=57>" +
                       "<e 21 First http://one.example/>"
                       "<e 22 Second http://two.example/>"
                       "<e 23 Third http://three.example/>" +
                       "</results>" + kPageEnd);
}

TEST_F(WebAccessTest, DecodedNewsShowsArticlesAndOtherTypesAreRefused) {
  TestEngine engine(
      Page("N=news.example\nM=1\n\nS=Subject line\nf=Ann\ng=comp.lang\n"
           "n=<a1@x>\ni=<a1@x>\nd=1 Jan\n\n",
           "text/plain"));
  Start(engine.port());
  SetSpace(1027, 3, kServiceNews);
  std::string news = Search(1027);
  EXPECT_NE(news.find("<results M=1><c 1 Subject line news:&lt;a1@x&gt;></results>"),
            std::string::npos)
      << news;

  SetSpace(1005, 3, static_cast<SERVICE_TYPES>(3));
  std::string other = Search(1005);
  EXPECT_NE(other.find("<msg>An unknown error has occurred."), std::string::npos) << other;
  EXPECT_NE(Log().find("Invalid Service Type"), std::string::npos);
}

TEST(CKEMDecoderNews, ArticleFieldsAndPresence) {
  CKEMDecoder decoder(CResult::kNews, true);
  decoder.DecodeHeader("N=news.example");
  decoder.BeginResult(1);
  for (const char* line :
       {"T=ignored", "S=Subject", "f=Ann", "g=comp.lang", "n=<a1@x>", "i=<a1@x>", "a=ignored"})
    decoder.DecodeRecord(line);
  const CResult& r = *decoder.Current();
  EXPECT_EQ(r.title.str(), "Subject");
  EXPECT_EQ(r.from.str(), "Ann");
  EXPECT_EQ(r.groups.str(), "comp.lang");
  EXPECT_EQ(r.articleId.str(), "<a1@x>");
  EXPECT_EQ(r.articleBase.str(), "news.example");
  EXPECT_EQ(r.location.str(), "news:<a1@x>");
  EXPECT_TRUE(r.abstract.IsEmpty());
  EXPECT_EQ(r.presence, 7u);

  CKEMDecoder bare(CResult::kNews, false);  // no "N" in the header
  bare.DecodeRecord("n=<a2@x>");
  EXPECT_EQ(bare.Current()->presence, unsigned{CResult::kHasArticleId});
  EXPECT_TRUE(bare.Current()->articleBase.IsEmpty());
}

TEST_F(WebAccessTest, RewrittenPageComesBackThroughTheLocalServer) {
  TestEngine engine(
      Page("<html><body onload=\"x()\">\n"
           "<FORM action=\"http://engine/cgi-bin/query\" method=get>\n"
           "<!-- TIV 1 --><a href=\"http://one.example/\"><!-- TIV end -->One</a>\n"
           "<!-- TIV beginresultpages --><a href=\"/cgi-bin/query?q=apple&stq=10\">2</a>"
           "<!-- TIV endresultpages -->\n"
           "<!-- TIV insertfooter -->\n</body></html>\n"));
  Start(engine.port());
  std::string reply = Search(1005);  // the default tree rewrites web spaces
  std::string local = "http://127.0.0.1:" + std::to_string(port_) + "/";
  ASSERT_EQ(reply.find(kEngineHeader), 0u) << reply;
  EXPECT_NE(reply.find("<FORM action=\"" + local + "\""), std::string::npos) << reply;
  EXPECT_NE(reply.find("<a href=\"" + local + "?req=r"), std::string::npos) << reply;
  EXPECT_NE(reply.find("url=http%3a%2f%2fone%2eexample%2f&amp;sig=" +
                       Server().LinkKey().Sign("http://one.example/") + "\""),
            std::string::npos)
      << reply;
  EXPECT_NE(reply.find("<a href=\"" + local + "?req=s&amp;pg=q&amp;svc="), std::string::npos);
  EXPECT_NE(reply.find("<footer5 " + local + "?>"), std::string::npos) << reply;
  EXPECT_NE(reply.find("<footer7>"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("<!-- TIV"), std::string::npos) << reply;
}

TEST_F(WebAccessTest, FailuresGiveTheirPages) {
  uint16_t closed = FreePort();  // nothing listens there
  TestEngine not_found([](TestEngine&, const std::string&, lumora::TcpConnection& c) {
    TestEngine::SendPage(c, "<p>no such page</p>", "text/html", 404);
  });
  std::string slow_body = BigBody();
  TestEngine slow([&slow_body](TestEngine& e, const std::string&, lumora::TcpConnection& c) {
    c.WriteAll("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n");
    for (size_t at = 0; at < slow_body.size(); at += 1500) {
      e.Pause(100);
      c.WriteAll(slow_body.substr(at, 1500));
    }
  });
  Start(closed);
  SetSpace(1005, 0, kServiceWeb);
  EXPECT_NE(Search(1005).find("<msg>Error opening 127.0.0.1:" + std::to_string(closed) + "</msg>"),
            std::string::npos);

  auto point_at = [&](uint16_t port) {
    Server().Config().WithTree([port](AFolderTree& t) {
      return dynamic_cast<ASearchService*>(t.FindIdent(1005))->HostPort(port);
    });
  };
  point_at(not_found.port());
  EXPECT_EQ(Search(1005),
            kEngineHeader + std::string("<msg>A status code of 404 was received while "
                                        "attempting to fulfill your request.</msg>"));

  point_at(slow.port());
  std::string base = "<BASE HREF=\"http://127.0.0.1:" + std::to_string(slow.port()) + "/\">\n";
  EXPECT_EQ(Search(1005), kEngineHeader + base + slow_body + kPageEnd);

  // No host in ScopeTree\Hosts: no engine is asked; the page says so and
  // offers the query on this computer.
  Server().Config().WithTree([](AFolderTree& t) {
    auto* s = dynamic_cast<ASearchService*>(t.FindIdent(1005));
    s->HostServer() = "";
    return s->HostPort(80);
  });
  const std::string page = Search(1005);
  EXPECT_EQ(page.find("Error opening"), std::string::npos) << page;
  EXPECT_NE(page.find("<msg>No web search engine is configured for this search space."),
            std::string::npos)
      << page;
  const uint32_t computer = Server().Config().WithTree([](AFolderTree& t) {
    ALink* node = t.FindIdent(1015);
    return node != nullptr ? node->LINKIndex() : 0;
  });
  ASSERT_NE(computer, 0u);
  EXPECT_NE(page.find("<a href=\"http://127.0.0.1:" + std::to_string(Server().Config().Port()) +
                      "/?pg=q&amp;svc=" + std::to_string(computer) + "&amp;req=s&amp;q=apple\">"),
            std::string::npos)
      << page;
}

TEST_F(WebAccessTest, SilenceBeyondTheWatchTimesOut) {
  TestEngine silent(
      [](TestEngine& e, const std::string&, lumora::TcpConnection&) { e.WaitForStop(); });
  Start(silent.port());
  lumora::ManualClock clock;
  lumora::testing::ScopedClock scoped_clock(&clock);
  std::string reply;
  std::thread client([&] { reply = Search(1005); });
  ASSERT_TRUE(lumora::testing::Eventually([&] { return !silent.RequestLine().empty(); }));
  clock.Advance(CExternalConnection::kWatchMs - 1);
  clock.Advance(1);
  client.join();
  EXPECT_NE(reply.find("<msg>Timeout waiting for response.</msg>"), std::string::npos) << reply;
}

// A server stop ends a connection thread that waits on the engine, whether
// the engine is silent or the connect itself hangs.
TEST_F(WebAccessTest, ServerStopEndsWaitsOnEngines) {
  TestEngine silent(
      [](TestEngine& e, const std::string&, lumora::TcpConnection&) { e.WaitForStop(); });
  // A listener that never accepts, its queue full: connects to it hang.
  auto stuck = lumora::TcpListener::Listen("127.0.0.1", 0, 0);
  ASSERT_TRUE(stuck);
  std::vector<lumora::TcpConnection> fillers;
  for (int i = 0; i < 4; ++i)
    if (auto c = lumora::TcpConnection::Connect("127.0.0.1", stuck->port(), 200))
      fillers.push_back(std::move(*c));

  struct Case {
    const char* name;
    uint16_t port;
  } cases[] = {{"silent engine", silent.port()}, {"hanging connect", stuck->port()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.port);
    size_t logged = Log().size();
    std::thread client([&] { Search(1005); });
    EXPECT_TRUE(lumora::testing::Eventually(
        [&] { return Log().find("/cgi-bin/query?", logged) != std::string::npos; }));
    auto begin = std::chrono::steady_clock::now();
    DispatcherApp().StopServer();
    auto took = std::chrono::steady_clock::now() - begin;
    client.join();
    EXPECT_LT(took, std::chrono::seconds(10));
  }
}

TEST_F(WebAccessTest, DefaultPageOfAWebSpace) {
  TestEngine engine([](TestEngine&, const std::string& head, lumora::TcpConnection& c) {
    if (head.compare(0, 24, "GET /cgi-bin/query?TIV= ") == 0)
      TestEngine::SendPage(c, "<html><body>\n<FORM action=\"/cgi-bin/query\">\n</body></html>\n");
    else
      TestEngine::SendPage(c, "gone", "text/html", 404);
  });
  Start(engine.port());
  std::string url = "http://127.0.0.1:" + std::to_string(engine.port()) + "/cgi-bin/query?TIV=";
  std::string reply = Get("req=d&svc=" + std::to_string(Space(1005)));
  EXPECT_EQ(reply, kEngineHeader + CExternalConnection::MakeBaseTag(CString(url)).str() +
                       "<html><body>\r\n<FORM action=\"http://127.0.0.1:" + std::to_string(port_) +
                       "/\">\r\n</body></html>\r\n");

  Server().Config().WithTree([](AFolderTree& t) {
    auto* s = dynamic_cast<ASearchService*>(t.FindIdent(1005));
    return s->DefaultPage() = s->DefaultPage() + "missing";
  });
  EXPECT_EQ(Get("req=d&svc=" + std::to_string(Space(1005))), CConnection::kNoContentReply);
}

// A space with no host, as in a fresh tree (a fresh bar's first search and
// its Home): the start page is the page the space's searches get, which
// offers this computer's start page.
TEST_F(WebAccessTest, StartPageOfASpaceWithoutAnEngineIsItsSearchPage) {
  Start(FreePort());
  Server().Config().WithTree([](AFolderTree& t) {
    auto* s = dynamic_cast<ASearchService*>(t.FindIdent(1005));
    s->HostServer() = "";
    return s->DefaultPage() = "/cgi-bin/query?TIV=";
  });
  const std::string reply = Get("req=d&svc=" + std::to_string(Space(1005)));
  EXPECT_EQ(reply, Search(1005, "q="));
  EXPECT_EQ(reply.find(kOwnHeader), 0u) << reply;
  EXPECT_NE(reply.find("<msg>No web search engine is configured for this search space. "
                       "<a href=\"http://127.0.0.1:" +
                       std::to_string(Server().Config().Port()) + "/?pg=q&amp;svc=" +
                       std::to_string(Space(kThisComputerSpace)) + "&amp;req=d\">"),
            std::string::npos)
      << reply;
}

TEST_F(WebAccessTest, ConnectionPageSaysConnected) {
  Start(FreePort());
  EXPECT_EQ(Get("req=c"), std::string(kOwnHeader) +
                              "<head1><msg>Connection to the Internet was successfully "
                              "established. <BR>You may now search external indexes.</msg>" +
                              kPageEnd);
}

TEST(MakeBaseTag, PutsTheUrlInItsAttributeEscaped) {
  struct Case {
    const char* url;
    const char* href;
  } cases[] = {
      {"http://host/a\\b/", "http://host/a/b/"},
      {"http://host/\"><script>x()</script>",
       "http://host/&quot;&gt;&lt;script&gt;x()&lt;/script&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(CExternalConnection::MakeBaseTag(c.url).str(),
              std::string("\n<!-- Lumora Trovix inserted BASE tag -->\n<BASE HREF=\"") + c.href +
                  "\">\n");
  }
}

TEST_F(WebAccessTest, Utf8PagesArriveInTheSystemCodePage) {
  struct Case {
    const char* type;
    std::string body;
    std::string shown;
  } cases[] = {
      {"text/html; charset=UTF-8", "caf\xc3\xa9 \xe2\x82\xac", "caf\xe9 \x80"},
      {"text/html", "<meta charset=\"utf-8\">caf\xc3\xa9", "<meta charset=\"utf-8\">caf\xe9"},
      {"text/html; charset=iso-8859-1", "caf\xe9", "caf\xe9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TestEngine engine(Page(c.body, c.type));
    Start(engine.port());
    SetSpace(1005, 0, kServiceWeb);
    std::string base = "<BASE HREF=\"http://127.0.0.1:" + std::to_string(engine.port()) + "/\">\n";
    EXPECT_EQ(Search(1005), kEngineHeader + base + c.shown + kPageEnd);
    DispatcherApp().StopServer();
  }
}

TEST(Utf8Piecewise, SequencesCutBetweenPiecesStayWhole) {
  Utf8Piecewise converter;
  std::string out = converter.Convert("a\xe2", false);
  out += converter.Convert("\x82", false);
  out += converter.Convert(
      "\xac"
      "b\xc3",
      false);
  out += converter.Convert("", true);  // a cut tail at the end is a blank
  EXPECT_EQ(out,
            "a\x80"
            "b ");
}

TEST_F(WebAccessTest, RequestsGoThroughTheProxyInForce) {
  TestEngine engine(Page("<p>direct</p>"));
  TestEngine proxy(Page("<p>via proxy</p>"));
  SetRegValue(kDispatcherKey, "ManualUseProxy", 1u);
  SetRegValue(kDispatcherKey, "ManualProxyURL",
              CString("127.0.0.1:" + std::to_string(proxy.port())));
  Start(engine.port(), 0, SmallTemplate(), {{"ManualProxy", 1}});
  SetSpace(1005, 0, kServiceWeb);
  EXPECT_EQ(Server().Session().AccessType(), AInternetSession::kAccessProxy);
  EXPECT_NE(Search(1005).find("<p>via proxy</p>"), std::string::npos);
  EXPECT_EQ(proxy.RequestLine().rfind(
                "GET http://127.0.0.1:" + std::to_string(engine.port()) + "/cgi-bin/query?", 0),
            0u)
      << proxy.RequestLine();
  EXPECT_TRUE(engine.Requests().empty());
  CString recorded;
  ASSERT_TRUE(GetRegValue(kDispatcherKey, "ProxyIP", recorded));
  EXPECT_EQ(recorded.str(), "127.0.0.1");

  Server().Session().SetProxy("", "");
  EXPECT_NE(Search(1005).find("<p>direct</p>"), std::string::npos);
}

// Through a proxy of this machine, a redirect is asked for only where a
// direct fetch could go: no address of this machine (the servers' own, the
// proxy's) is asked of the proxy, and every request carries the mark that
// the local servers refuse.
TEST_F(WebAccessTest, ThroughAProxyNoRedirectLeadsToThisMachine) {
  TestEngine engine(Page("<p>direct</p>"));
  TestEngine elsewhere(Page("<p>unused</p>"));
  auto settings = lumora::TcpListener::Listen("127.0.0.1", 0);
  ASSERT_TRUE(settings);
  std::mutex mu;
  std::string location;  // guarded by mu
  TestEngine proxy([&](TestEngine&, const std::string& head, lumora::TcpConnection& c) {
    std::lock_guard<std::mutex> lock(mu);
    if (head.find("/cgi-bin/query?") != std::string::npos)
      c.WriteAll("HTTP/1.0 302 Found\r\nLocation: " + location + "\r\n\r\n<p>moving</p>");
    else
      TestEngine::SendPage(c, "<p>moved here</p>");
  });
  // As in the product: the person's choice of proxy alone lets fetches
  // reach its port.
  Server().Session().CloseLocalPort(proxy.port());
  SetRegValue(kDispatcherKey, "ManualUseProxy", 1u);
  SetRegValue(kDispatcherKey, "ManualProxyURL",
              CString("127.0.0.1:" + std::to_string(proxy.port())));
  Start(engine.port(), 0, SmallTemplate(), {{"ManualProxy", 1}});
  SetSpace(1005, 0, kServiceWeb);
  const struct {
    std::string to;
    bool followed;
  } kCases[] = {
      {"http://127.0.0.1:" + std::to_string(port_) + "/?req=d", false},
      {"http://localhost:" + std::to_string(settings->port()) + "/", false},
      {"http://2130706433:" + std::to_string(settings->port()) + "/", false},
      {"http://127.0.0.1:" + std::to_string(proxy.port()) + "/", false},
      {"http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/next", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.to);
    {
      std::lock_guard<std::mutex> lock(mu);
      location = c.to;
    }
    const size_t before = proxy.Requests().size();
    const std::string reply = Search(1005);
    const std::vector<std::string> asked = proxy.Requests();
    ASSERT_EQ(asked.size(), before + (c.followed ? 2 : 1)) << asked.back();
    EXPECT_EQ(reply.find("<p>moving</p>"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("<p>moved here</p>") != std::string::npos, c.followed) << reply;
    for (size_t i = before; i < asked.size(); ++i)
      EXPECT_NE(asked[i].find(lumora::OwnFetchHeaderLine() + "\r\n"), std::string::npos)
          << asked[i];
  }
  EXPECT_FALSE(settings->Accept(0));
  EXPECT_TRUE(engine.Requests().empty());
  EXPECT_TRUE(elsewhere.Requests().empty());
}

// The proxy page's choices reach the next web search: the user's own proxy,
// then none, then the browser's (none here).
TEST_F(WebAccessTest, ProxyPageChoiceReachesTheNextSearch) {
  TestEngine engine(Page("<p>direct</p>"));
  TestEngine proxy(Page("<p>via proxy</p>"));
  Start(engine.port());
  SetSpace(1005, 0, kServiceWeb);
  auto choose = [&](UINT radio) {
    AProxyPropertyPage page(Server().Config());
    lumora::PropertySheetModel sheet("Options");
    sheet.AddPage(&page);
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      auto& s = static_cast<lumora::PropertySheetModel&>(d);
      EXPECT_TRUE(page.Click(radio));
      page.SetDlgItemText(proxy_page::kManualAddress, "127.0.0.1:" + std::to_string(proxy.port()));
      page.SetDlgItemText(proxy_page::kManualList, "example.org");
      EXPECT_TRUE(s.PressOK());
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
  };
  choose(proxy_page::kManualProxy);
  EXPECT_NE(Search(1005).find("<p>via proxy</p>"), std::string::npos);
  EXPECT_TRUE(engine.Requests().empty());
  choose(proxy_page::kNoProxy);
  EXPECT_NE(Search(1005).find("<p>direct</p>"), std::string::npos);
  choose(proxy_page::kManualProxy);
  choose(proxy_page::kBrowserProxy);
  EXPECT_EQ(Server().Session().AccessType(), AInternetSession::kAccessDirect);
  EXPECT_NE(Search(1005).find("<p>direct</p>"), std::string::npos);
}

TEST(ProxyAddress, HostWithoutPortAsFourNumbers) {
  auto resolve = [](const std::string& name) {
    return name == "proxy.example" ? std::string("192.0.2.7") : std::string();
  };
  struct Case {
    const char* proxy;
    const char* recorded;
  } cases[] = {{"10.1.2.3:8080", "10.1.2.3"},
               {"10.1.2.3", "10.1.2.3"},
               {"proxy.example:3128", "192.0.2.7"},
               {"nowhere.invalid:80", ""},
               {"1.2.3:80", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy);
    EXPECT_EQ(CExternalSearch::ProxyAddress(c.proxy, resolve).str(), c.recorded);
  }
  EXPECT_EQ(CExternalSearch::ProxyAddress("localhost:8080", lumora::ResolveIPv4).str(),
            "127.0.0.1");
}

TEST(AInternetSession, ProxyChangesEmptyTheConnectionCache) {
  AInternetSession session(Server().Log());
  ASearchService service("Web", 1005);
  service.HostServer() = "127.0.0.1";
  auto connect = [&] { session.GetHttpConnection(service); };

  ASSERT_TRUE(session.SetProxy("proxy.example:8080", "localhost;*.example.com"));
  connect();
  EXPECT_EQ(session.CachedConnections(), 1u);
  ASSERT_TRUE(session.SetProxy("PROXY.example:8080", "localhost;*.example.com"));
  EXPECT_EQ(session.CachedConnections(), 1u) << "the same proxy keeps the cache";
  EXPECT_EQ(session.RequestOptions("http://x/").no_proxy, "localhost,.example.com");
  ASSERT_TRUE(session.SetProxy("", ""));
  EXPECT_EQ(session.CachedConnections(), 0u) << "direct after named empties it";
  EXPECT_EQ(session.AccessType(), AInternetSession::kAccessDirect);
  EXPECT_EQ(session.RequestOptions("http://x/").proxy, "");
}

// A connection in use outlives ReleaseConnections and goes with its last
// user; users and the cache share connections across threads.
TEST(AInternetSession, ConnectionsInUseOutliveTheCache) {
  AInternetSession session(Server().Log());
  ASearchService service("Web", 1005);
  service.HostServer() = "127.0.0.1";
  std::shared_ptr<AHttpConnection> held = session.GetHttpConnection(service);
  session.ReleaseConnections();
  EXPECT_EQ(session.CachedConnections(), 0u);
  EXPECT_EQ(held->host(), "127.0.0.1");
  EXPECT_EQ(held.use_count(), 1) << "the cache let it go";
  held.reset();

  std::atomic<bool> done{false};
  std::thread releaser([&] {
    while (!done) session.ReleaseConnections();
  });
  std::vector<std::thread> users;
  for (int t = 0; t < 4; ++t)
    users.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        std::shared_ptr<AHttpConnection> c = session.GetHttpConnection(service);
        EXPECT_EQ(c->port(), 80);
      }
    });
  for (auto& u : users) u.join();
  done = true;
  releaser.join();
}

TEST_F(WebAccessTest, FormsCarryAWebSpaceThatHasAHost) {
  InstallSettings(MakeTemplate({{16, "svc=\xae"}}));
  InstallTree(FreePort(), FreePort());
  ASSERT_TRUE(Server().Config().FindService(Space(1005), true));
  AHtml page(Server());
  page.AddSection(16);
  EXPECT_EQ(page.TakeText().str(), "svc=" + std::to_string(Space(1005)));
}

}  // namespace

namespace {

TEST(AInternetSession, FileUrlsOpenTheirFiles) {
  std::string folder = lumora::testing::TestRoot() + "/pages";
  WriteFile(folder + "/caf\xc3\xa9 page.htm", "<p>caf\xc3\xa9</p>\n");
  AInternetSession session(Server().Log());
  auto file = session.OpenURL(CString("file://" + folder + "/caf%C3%A9%20page.htm"));
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->IsHttp());
  CString line;
  ASSERT_TRUE(file->ReadString(line));
  EXPECT_EQ(line.str(), "<p>caf\xe9</p>");
  EXPECT_FALSE(file->ReadString(line));

  struct Case {
    std::string url;
    DWORD error;
  } cases[] = {{"file://" + folder + "/missing.htm", 2},
               {"file://" + folder + "/no/such/folder.htm", 3},
               {"ftp://example/", 12006}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    SetLastError(0);
    EXPECT_FALSE(session.OpenURL(CString(c.url)));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace

namespace {

// Redirects are followed on the web only: a page's redirect never reaches a
// file or another kind of service.
TEST_F(WebAccessTest, RedirectsAreFollowedOnlyToTheWeb) {
  TestEngine target(Page("<p>moved here</p>"));
  std::string secret = lumora::testing::TestRoot() + "/secret.txt";
  WriteFile(secret, "secret bytes");
  std::mutex mu;
  std::string location;  // guarded by mu
  TestEngine engine([&](TestEngine&, const std::string&, lumora::TcpConnection& c) {
    std::lock_guard<std::mutex> lock(mu);
    c.WriteAll("HTTP/1.0 302 Found\r\nLocation: " + location + "\r\n\r\n");
  });
  auto move_to = [&](const std::string& to) {
    std::lock_guard<std::mutex> lock(mu);
    location = to;
  };
  Start(engine.port());
  SetSpace(1005, 0, kServiceWeb);
  move_to("http://127.0.0.1:" + std::to_string(target.port()) + "/next");
  EXPECT_NE(Search(1005).find("<p>moved here</p>"), std::string::npos);
  move_to("file://" + secret);
  std::string reply = Search(1005);
  EXPECT_EQ(reply.find("secret bytes"), std::string::npos) << reply;
  EXPECT_NE(reply.find("<msg>Error opening 127.0.0.1:"), std::string::npos) << reply;
}

}  // namespace
