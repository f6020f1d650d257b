// The local servers' request heads: where a head ends, the heads taken and
// refused, the checks that a head names this server, forms, and escaping.
#include "platform/net/http_request.h"

#include <gtest/gtest.h>

#include "platform/net/html_escape.h"
#include "platform/view/known_list.h"

namespace lumora {
namespace {

constexpr HeadLimits kLimits{16 * 1024, 64 * 1024, 64};

// One rule for where a head ends, whatever the line ends: the first empty
// line after the request line. The gatherers wait for it and the parser
// stops there, so no header line lies beyond what a check reads.
TEST(HttpRequestTest, TheHeadEndsAtItsFirstEmptyLine) {
  static const struct {
    const char* name;
    std::string bytes;
    size_t length;
  } kCases[] = {
      {"crlf", "GET / HTTP/1.1\r\nHost: a\r\n\r\nbody", 27},
      {"bare line feeds", "GET / HTTP/1.0\nHost: a\n\nbody", 24},
      {"lf then crlf", "GET / HTTP/1.0\nHost: a\n\r\nSec-Fetch-Site: cross-site\r\n\r\n", 25},
      {"crlf then lf", "GET / HTTP/1.0\r\nHost: a\r\n\nX: b\r\n\r\n", 26},
      {"not yet", "GET / HTTP/1.1\r\nHost: a\r\n", 0},
      {"request line only", "GET / HTTP/1.1\r\n", 0},
      {"a lone cr is no line end", "GET / HTTP/1.1\r\nHost: a\r\r\r", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeadLength(c.bytes), c.length);
    RequestHead head;
    size_t length = 0;
    const HeadStatus status = ParseRequestHead(c.bytes, kLimits, &head, &length);
    EXPECT_EQ(status, c.length == 0 ? HeadStatus::kIncomplete : HeadStatus::kDone);
    if (status != HeadStatus::kDone) continue;
    EXPECT_EQ(length, c.length);
    // What follows the head is never a header line.
    EXPECT_FALSE(head.Has("sec-fetch-site"));
    EXPECT_FALSE(head.Has("x"));
  }
}

TEST(HttpRequestTest, HeadsAreTakenOrRefused) {
  static const struct {
    const char* name;
    std::string bytes;
    HeadStatus status;
  } kCases[] = {
      {"get", "GET /w/12?x=1 HTTP/1.1\r\nHost: 127.0.0.1:7655\r\n\r\n", HeadStatus::kDone},
      {"post", "POST /act HTTP/1.1\r\nContent-Length: 12\r\n\r\nt=1", HeadStatus::kDone},
      {"absolute target", "GET http://x/?req=s HTTP/1.1\r\n\r\n", HeadStatus::kDone},
      {"absolute target without a path", "GET HTTP://x:1 HTTP/1.1\r\n\r\n", HeadStatus::kDone},
      {"unfinished", "GET / HTTP/1.1\r\nHost: a\r\n", HeadStatus::kIncomplete},
      {"no version", "GET /\r\n\r\n", HeadStatus::kBad},
      {"empty request line", "\r\nHost: a\r\n\r\n", HeadStatus::kBad},
      {"lower-case version", "GET / http/1.1\r\n\r\n", HeadStatus::kBad},
      {"other protocol", "GET / SPDY/3\r\n\r\n", HeadStatus::kBad},
      {"two spaces", "GET  / HTTP/1.1\r\n\r\n", HeadStatus::kBad},
      {"tab in the target", "GET /\t HTTP/1.1\r\n\r\n", HeadStatus::kBad},
      {"other scheme", "GET https://x/ HTTP/1.1\r\n\r\n", HeadStatus::kBad},
      {"no authority", "GET http:///x HTTP/1.1\r\n\r\n", HeadStatus::kBad},
      {"relative target", "GET x HTTP/1.1\r\n\r\n", HeadStatus::kBad},
      {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", HeadStatus::kBad},
      {"two hosts, any case", "GET / HTTP/1.1\r\nHost: a\r\nHOST: a\r\n\r\n", HeadStatus::kBad},
      {"space before the colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", HeadStatus::kBad},
      {"no colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", HeadStatus::kBad},
      {"no name", "GET / HTTP/1.1\r\n: a\r\n\r\n", HeadStatus::kBad},
      {"folded", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", HeadStatus::kBad},
      {"cr inside a line", "GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", HeadStatus::kBad},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HeadStatus::kBad},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n",
       HeadStatus::kBad},
      {"body too long", "POST / HTTP/1.1\r\nContent-Length: 70000\r\n\r\n", HeadStatus::kBad},
      {"length not a number", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadStatus::kBad},
      {"length past any size", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
       HeadStatus::kBad},
      {"nul in head", std::string("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 27), HeadStatus::kBad},
      {"too many lines",
       "GET / HTTP/1.1\r\n" +
           [] {
             std::string lines;
             for (int i = 0; i <= 64; ++i) lines += "X" + std::to_string(i) + ": y\r\n";
             return lines;
           }() +
           "\r\n",
       HeadStatus::kBad},
      {"head too long", "GET / HTTP/1.1\r\nX: " + std::string(kLimits.max_head, 'a'),
       HeadStatus::kTooLong},
      {"head ends past the limit",
       "GET / HTTP/1.1\r\nX: " + std::string(kLimits.max_head, 'a') + "\r\n\r\n",
       HeadStatus::kTooLong},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RequestHead r;
    size_t head = 0;
    EXPECT_EQ(ParseRequestHead(c.bytes, kLimits, &r, &head), c.status);
  }
}

TEST(HttpRequestTest, AParsedHeadKeepsItsPartsAsSent) {
  RequestHead r;
  size_t head = 0;
  const std::string post =
      "POST /a%20b?x=%41&y HTTP/1.1\r\nContent-LENGTH:  3 \r\nHost: h\r\nUSER-AGENT: first\r\n"
      "user-agent: second\r\n\r\na=b";
  ASSERT_EQ(ParseRequestHead(post, kLimits, &r, &head), HeadStatus::kDone);
  EXPECT_EQ(r.request_line, "POST /a%20b?x=%41&y HTTP/1.1");
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/a%20b");
  EXPECT_EQ(r.query, "x=%41&y");
  EXPECT_TRUE(r.has_query);
  EXPECT_EQ(r.authority, "");
  EXPECT_EQ(r.content_length, 3u);
  EXPECT_EQ(head, post.size() - 3);
  EXPECT_EQ(r.Header("host"), "h");
  EXPECT_EQ(r.Header("user-agent"), "first");
  EXPECT_EQ(r.Find("referer"), nullptr);

  ASSERT_EQ(
      ParseRequestHead("GET HTTP://LocalHost:7654?req=d HTTP/1.0\r\n\r\n", kLimits, &r, &head),
      HeadStatus::kDone);
  EXPECT_EQ(r.authority, "localhost:7654");
  EXPECT_EQ(r.target, "/?req=d");
  EXPECT_EQ(r.query, "req=d");
}

// A head names this server by its one Host line and, when its target is
// in absolute form, by that target's authority as well.
TEST(HttpRequestTest, OnlyHeadsNamingThisServerAreForIt) {
  static const struct {
    const char* request_line;
    const char* host;  // null: no Host line
    bool ours;
  } kCases[] = {
      {"GET /?req=s HTTP/1.0", "127.0.0.1:8000", true},
      {"GET /?req=s HTTP/1.0", "localhost:8000", true},
      {"GET /?req=s HTTP/1.0", "LOCALHOST:8000", true},
      {"GET /?req=s HTTP/1.0", "127.0.0.1", false},
      {"GET /?req=s HTTP/1.0", "127.0.0.1:8001", false},
      {"GET /?req=s HTTP/1.0", "127.0.0.2:8000", false},
      {"GET /?req=s HTTP/1.0", "evil.example:8000", false},
      {"GET /?req=s HTTP/1.0", "", false},
      {"GET /?req=s HTTP/1.0", nullptr, false},
      {"GET http://127.0.0.1:8000/?req=s HTTP/1.0", "127.0.0.1:8000", true},
      {"GET http://evil.example/?req=s HTTP/1.0", "127.0.0.1:8000", false},
      {"GET http://127.0.0.1:8000@evil.example/ HTTP/1.0", "127.0.0.1:8000", false},
      {"GET http://127.0.0.1:8000/?req=s HTTP/1.0", "evil.example", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.request_line) + " / " + (c.host ? c.host : "(none)"));
    RequestHead r;
    size_t head = 0;
    const std::string bytes = std::string(c.request_line) + "\r\n" +
                              (c.host ? std::string("Host: ") + c.host + "\r\n" : "") + "\r\n";
    ASSERT_EQ(ParseRequestHead(bytes, kLimits, &r, &head), HeadStatus::kDone);
    EXPECT_EQ(HeadIsForThisServer(r, 8000), c.ours);
  }
}

TEST(HttpRequestTest, OriginsAndReferersOfThisServer) {
  static const struct {
    const char* value;
    bool origin;
    bool referer;
  } kCases[] = {
      {"http://127.0.0.1:8000", true, true},
      {"HTTP://LOCALHOST:8000", true, true},
      {"http://localhost:8000/?req=s&q=x", false, true},
      {"http://127.0.0.1:8000.evil.example/", false, false},
      {"http://evil.example/?http://127.0.0.1:8000/", false, false},
      {"https://127.0.0.1:8000", false, false},
      {"null", false, false},
      {"127.0.0.1:8000/x", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(OriginIsThisServer(c.value, 8000), c.origin);
    EXPECT_EQ(RefererIsThisServer(c.value, 8000), c.referer);
  }
}

TEST(HttpRequestTest, FormsDecodeAndKeepTheFirstOfARepeatedField) {
  std::map<std::string, std::string> f;
  ASSERT_TRUE(ParseForm("t=ab&v=a+b%26c%3D&t=other&&e", &f));
  EXPECT_EQ(f, (std::map<std::string, std::string>{{"t", "ab"}, {"v", "a b&c="}, {"e", ""}}));
  for (const char* bad : {"v=%4", "v=%G1", "v=%00"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseForm(bad, &f));
  }
  EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(HttpRequestTest, KnownListsKeepShortKeysUpToTheCap) {
  const struct {
    const char* list;
    size_t max;
    std::set<std::string> keys;
  } cases[] = {
      {"w12.m3", 10, {"w12", "m3"}},
      {"w1..w1.", 10, {"w1"}},
      {"w1234567890123.w2", 10, {"w2"}},  // a key past 12 characters is dropped
      {"w1.w2.w3", 2, {"w1", "w2"}},
      {"w1.<b>", 10, {}},  // anything but letters, digits and '.'
      {"", 10, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(view::ParseKnownList(c.list, c.max), c.keys);
  }
}

}  // namespace
}  // namespace lumora
