// The window view's request parsing: heads it takes and heads it refuses,
// forms, and escaping.
#include "platform/view/http_request.h"

#include <gtest/gtest.h>

namespace lumora::view {
namespace {

TEST(HttpRequestTest, HeadsAreTakenOrRefused) {
  static const struct {
    const char* name;
    std::string bytes;
    ParseStatus status;
  } kCases[] = {
      {"get", "GET /w/12?x=1 HTTP/1.1\r\nHost: 127.0.0.1:7655\r\n\r\n", ParseStatus::kDone},
      {"bare line feeds", "GET / HTTP/1.0\nHost: a\n\n", ParseStatus::kDone},
      {"post", "POST /act HTTP/1.1\r\nContent-Length: 12\r\n\r\nt=1", ParseStatus::kDone},
      {"unfinished", "GET / HTTP/1.1\r\nHost: a\r\n", ParseStatus::kIncomplete},
      {"no version", "GET /\r\n\r\n", ParseStatus::kBad},
      {"other protocol", "GET / SPDY/3\r\n\r\n", ParseStatus::kBad},
      {"absolute target", "GET http://x/ HTTP/1.1\r\n\r\n", ParseStatus::kBad},
      {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", ParseStatus::kBad},
      {"folded", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", ParseStatus::kBad},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", ParseStatus::kBad},
      {"body too long", "POST / HTTP/1.1\r\nContent-Length: 70000\r\n\r\n", ParseStatus::kBad},
      {"length not a number", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", ParseStatus::kBad},
      {"nul in head", std::string("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 27), ParseStatus::kBad},
      {"bad escape in path", "GET /%zz HTTP/1.1\r\n\r\n", ParseStatus::kBad},
      {"head too long", "GET / HTTP/1.1\r\nX: " + std::string(kMaxHead, 'a'),
       ParseStatus::kTooLong},
      {"head ends past the limit",
       "GET / HTTP/1.1\r\nX: " + std::string(kMaxHead, 'a') + "\r\n\r\n", ParseStatus::kTooLong},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    HttpRequest r;
    size_t head = 0;
    EXPECT_EQ(ParseRequestHead(c.bytes, &r, &head), c.status);
  }
  HttpRequest r;
  size_t head = 0;
  const std::string post = "POST /act HTTP/1.1\r\nContent-LENGTH:  3 \r\nHost: h\r\n\r\na=b";
  ASSERT_EQ(ParseRequestHead(post, &r, &head), ParseStatus::kDone);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/act");
  EXPECT_EQ(r.content_length, 3u);
  EXPECT_EQ(head, post.size() - 3);
  ASSERT_NE(r.Header("host"), nullptr);
  EXPECT_EQ(*r.Header("host"), "h");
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
    EXPECT_EQ(ParseKnownList(c.list, c.max), c.keys);
  }
}

}  // namespace
}  // namespace lumora::view
