// URL and file-name rules, and the kind named by cached headers.
#include "hub/contentsource/url_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "hub/contentsource/cache_lookup.h"
#include "platform/mfc/AfxParseURL.h"

namespace {

std::string Local(const std::string& host_and_rest) { return "http://" + host_and_rest; }

TEST(UrlRulesTest, FileURLsAndFileNames) {
  EXPECT_STREQ("/home/a b/page.htm", FileURLToPath("file:///home/a%20b/page.htm"));
  EXPECT_STREQ("/x/C|/y", FileURLToPath("file:///x/C|/y"));  // no drive rules
  EXPECT_STREQ("", FileURLToPath(""));
  EXPECT_TRUE(IsURLOfService("FILE:///a", AFX_INET_SERVICE_FILE));
  EXPECT_FALSE(IsURLOfService("", 0));

  static const struct {
    const char* name;
    bool html;
    bool text;
  } kNames[] = {
      {"/d/PAGE.HTML  ", true, false},
      {"/d/page.htm", true, false},
      {"/d/page.htmx", false, false},
      {"/d/notes.text", false, true},
      {"/d/NOTES.TXT\t", false, true},
      {"/d/paper.pdf", false, false},
      {"", false, false},
  };
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.html, IsHtmlFileName(c.name));
    EXPECT_EQ(c.text, IsTextFileName(c.name));
  }
}

TEST(UrlRulesTest, LocalServerAndResultLinks) {
  const std::string port = std::to_string(LocalServerPort());
  const std::string other = std::to_string(LocalServerPort() + 1);
  static const struct {
    std::string url;
    bool local;
    bool result_link;
    const char* document;
  } kCases[] = {
      {Local("127.0.0.1:" + port + "/?req=rd&url=http%3A%2F%2Fa.com%2Fp%20q.htm&x=1"), true, true,
       "http://a.com/p q.htm"},
      {Local("localhost:" + port + "/?req=rd&url=x"), true, true, "x"},
      {Local("127.0.0.1:" + port + "/?req=rd"), true, false, ""},        // no url key
      {Local("127.0.0.1:" + port + "/?url=x&req=rd"), true, false, ""},  // url before req
      {Local("127.0.0.1:" + port + "/?pg=q&q=word"), true, false, ""},
      {Local("a/?u=127.0.0.1:" + port + "&req=r&url=http%3A%2F%2Fb"), false, false, ""},
      {Local("127.0.0.1:" + other + "/?req=rd&url=x"), false, false, ""},
      {"https://127.0.0.1:" + port + "/?req=rd&url=x", false, false, ""},
      {"", false, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.local, IsLocalServerURL(c.url.c_str()));
    CString document = "stale";
    EXPECT_EQ(c.result_link, GetDocumentURLFromResultURL(c.url.c_str(), &document));
    EXPECT_STREQ(c.document, document);
  }
  EXPECT_EQ("http://a/p?q#x", CacheKeyOfURL("http://a/p?q#x#part"));  // from the last "#"
}

TEST(UrlRulesTest, ContentTypeLineGivesTheKind) {
  static const struct {
    const char* headers;
    LONG kind;
  } kCases[] = {
      // The media type decides; its parameters and its case do not.
      {"HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n", 1},
      {"HTTP/1.0 200 OK\r\nContent-Type: TEXT/HTML;charset=iso-8859-1\r\n", 1},
      {"HTTP/1.0 200 OK\r\nContent-Type: Application/PDF ; name=a.pdf\r\n", 22},
      {"HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n", 0},
      {"HTTP/1.0 200 OK\r\nContent-Type: text/htmlx\r\n", 0},
      {"HTTP/1.0 200 OK\r\nContent-Type: ; charset=utf-8\r\n", 0},
      {"HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n", 1},
      {"HTTP/1.0 200 OK\r\n\r\n  CONTENT-TYPE:   text/plain\r\n", 2},
      {"Content-Type: text/html", 0},  // the first line alone is never examined
      {"HTTP/1.0 200 OK\r\nContent-Type: x/y\r\nContent-Type: application/pdf\r\n", 22},
      {"HTTP/1.0 200 OK\r\nCache-Control: no\r\nContent-Type: image/gif\n", 10},
      {"HTTP/1.0 200 OK\r\nContent-type:", 0},  // fewer than 14 characters left
      {"HTTP/1.0 200 OK\r\nContent-Type: \r\nContent-Type: text/html\r\n", 0},
      {"", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.headers);
    EXPECT_EQ(c.kind, ContentKindFromHeaders(c.headers));
  }
}

}  // namespace
