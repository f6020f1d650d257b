// The server's reading of another site's request and of what a page loads.
#include "dispatcher/http_request.h"

#include <gtest/gtest.h>

namespace {

// A head as the server parses it.
RequestHead Parse(const std::string& headers) {
  RequestHead head;
  size_t length = 0;
  EXPECT_EQ(lumora::ParseRequestHead("GET /?req=r HTTP/1.0\r\n" + headers + "\r\n", kRequestLimits,
                                     &head, &length),
            lumora::HeadStatus::kDone);
  return head;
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
      // A sandboxed page of this server: its navigation and its post.
      {"Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-User: ?1\r\n", true},
      {"Origin: null\r\nReferer: http://127.0.0.1:8000/?req=s&q=x\r\n", true},
      {"Sec-Fetch-Site: same-origin\r\nOrigin: null\r\n", true},
      {"Sec-Fetch-Site: Same-Origin\r\nOrigin: http://127.0.0.1:8000\r\nReferer: "
       "http://x.example/\r\n",
       true},
      {"Sec-Fetch-Site: cross-site\r\nReferer: http://127.0.0.1:8000/?req=s&q=x\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    RequestHead h = Parse(c.headers);
    EXPECT_EQ(FromOtherSite(h, 8000), c.foreign);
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
    RequestHead h = Parse(c.headers);
    EXPECT_EQ(NotANavigation(h), c.not_navigation);
  }
}

}  // namespace
