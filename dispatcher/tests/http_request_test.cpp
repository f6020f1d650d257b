#include "dispatcher/http_request.h"

#include <gtest/gtest.h>

namespace {

TEST(http_request, HeadersAreFoundWhateverTheirCaseAndFirstWins) {
  RequestHead h = ParseRequestHead(
      "GET /?req=s HTTP/1.0\r\nUSER-AGENT: Mozilla/4.0\r\nuser-agent: second\r\n"
      "Host:  127.0.0.1:7654 \r\n\r\nignored: after blank\r\n");
  EXPECT_EQ(h.request_line, "GET /?req=s HTTP/1.0");
  EXPECT_EQ(h.Header("user-agent"), "Mozilla/4.0");
  EXPECT_EQ(h.Header("host"), "127.0.0.1:7654");
  EXPECT_FALSE(h.Has("ignored"));
}

TEST(http_request, HeadCompleteNeedsTheBlankLine) {
  EXPECT_FALSE(HeadComplete("GET / HTTP/1.0\r\nHost: x\r\n"));
  EXPECT_TRUE(HeadComplete("GET / HTTP/1.0\r\nHost: x\r\n\r\n"));
  EXPECT_TRUE(HeadComplete("GET / HTTP/1.0\n\n"));
}

TEST(http_request, HostMustNameThisServer) {
  struct Case {
    const char* host;
    bool ok;
  };
  const Case cases[] = {
      {"127.0.0.1:8000", true},
      {"localhost:8000", true},
      {"LOCALHOST:8000", true},
      {"127.0.0.1", false},
      {"127.0.0.1:8001", false},
      {"evil.example:8000", false},
      {"", false},
      {"127.0.0.2:8000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(HostIsThisServer(c.host, 8000), c.ok);
  }
}

TEST(http_request, OtherSitesAreRecognised) {
  struct Case {
    const char* headers;
    bool foreign;
  };
  const Case cases[] = {
      {"", false},
      {"Sec-Fetch-Site: same-origin\r\n", false},
      {"Sec-Fetch-Site: none\r\n", false},
      {"Sec-Fetch-Site: cross-site\r\n", true},
      {"Sec-Fetch-Site: same-site\r\n", true},
      {"Origin: http://127.0.0.1:8000\r\n", false},
      {"Origin: http://evil.example\r\n", true},
      {"Origin: null\r\n", true},
      {"Referer: http://localhost:8000/?req=s&q=x\r\n", false},
      {"Referer: http://127.0.0.1:8000\r\n", false},
      {"Referer: http://127.0.0.1:8000.evil.example/\r\n", true},
      {"Referer: http://evil.example/?http://127.0.0.1:8000/\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    RequestHead h = ParseRequestHead(std::string("GET /?req=r HTTP/1.0\r\n") + c.headers + "\r\n");
    EXPECT_EQ(FromOtherSite(h, 8000), c.foreign);
  }
}

TEST(http_request, OneHostLineMustNameThisServer) {
  struct Case {
    const char* hosts;
    bool ok;
  };
  const Case cases[] = {
      {"Host: 127.0.0.1:8000\r\n", true},
      {"", false},
      {"Host: 127.0.0.1:8000\r\nHost: evil.example\r\n", false},
      {"Host: evil.example\r\nhost: 127.0.0.1:8000\r\n", false},
      {"Host: 127.0.0.1:8000\r\nHOST: 127.0.0.1:8000\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hosts);
    RequestHead h = ParseRequestHead(std::string("GET /?req=r HTTP/1.0\r\n") + c.hosts + "\r\n");
    EXPECT_EQ(HeadIsForThisServer(h, 8000), c.ok);
  }
}

TEST(http_request, WhatAPageLoadsIsNotANavigation) {
  struct Case {
    const char* headers;
    bool not_navigation;
  };
  const Case cases[] = {
      {"", false},
      {"Sec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: document\r\n", false},
      {"Sec-Fetch-Mode: NAVIGATE\r\n", false},
      {"Sec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: image\r\n", true},
      {"Sec-Fetch-Mode: cors\r\nSec-Fetch-Dest: empty\r\n", true},
      {"Sec-Fetch-Mode: same-origin\r\n", true},
      {"Sec-Fetch-Dest: image\r\n", true},
      {"Sec-Fetch-Dest: Script\r\n", true},
      {"Sec-Fetch-Dest: style\r\n", true},
      {"Sec-Fetch-Dest: iframe\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    RequestHead h = ParseRequestHead(std::string("GET /?req=r HTTP/1.0\r\n") + c.headers + "\r\n");
    EXPECT_EQ(NotANavigation(h), c.not_navigation);
  }
}

}  // namespace
