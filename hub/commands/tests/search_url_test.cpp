// Tests of the search addresses the bar builds: local and web searches, long
// addresses, offline handling, and page queries.

#include "hub/commands/search_url.h"

#include <gtest/gtest.h>

#include <string>

#include "common/reg_helpers.h"
#include "hub/commands/command_strings.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

std::string Url(const SearchURLRequest& r, SearchURLResult want,
                const OfflineURLFunction& offline = nullptr) {
  CString url;
  EXPECT_EQ(static_cast<int>(want), static_cast<int>(BuildSearchURL(r, offline, url)));
  return url.str();
}

TEST(SearchURLTest, BuildsLocalAndWebSearches) {
  SearchURLRequest simple;
  simple.server_port = 8080;
  simple.query = "foo+bar";
  EXPECT_EQ("http://127.0.0.1:8080/?pg=q&req=s&q=foo+bar", Url(simple, SearchURLResult::kOpen));

  SearchURLRequest advanced = simple;
  advanced.advanced = true;
  advanced.query = "words";
  advanced.boolean_expression = "a+AND+b";
  advanced.from_date = "1%2F1%2F99";
  advanced.to_date = "2%2F1%2F99";
  advanced.search_space_id = 3;
  advanced.language = "fr";
  advanced.refine = true;
  EXPECT_EQ(
      "http://127.0.0.1:8080/?pg=aq&svc=3&kl=fr&req=s&q=a+AND+b&r=words&d0=1%2F1%2F99&d1=2%2F1%2F99"
      "&refine=",
      Url(advanced, SearchURLResult::kOpen));

  SearchURLRequest empty;
  empty.server_port = 8080;
  EXPECT_EQ("http://127.0.0.1:8080/?pg=q&req=d", Url(empty, SearchURLResult::kOpen));
  empty.local_service = true;
  empty.default_page_file = "/data/other/default.htm";
  EXPECT_EQ("file:///data/other/default.htm", Url(empty, SearchURLResult::kOpen));

  SearchURLRequest web;
  web.query = "foo";
  Url(web, SearchURLResult::kNoEngine);
  SetRegValue(kZentabarKey, "WebEngineURL", CString("https://engine.test"));
  EXPECT_EQ("https://engine.test/cgi-bin/query?pg=q&what=web&kl=XX&q=foo",
            Url(web, SearchURLResult::kOpen));
}

TEST(SearchURLTest, RefusesUrlsOver235Characters) {
  SearchURLRequest r;
  r.server_port = 8080;
  const std::string head = "http://127.0.0.1:8080/?pg=q&req=s&q=";  // 36
  r.query = std::string(235 - head.size(), 'q');
  EXPECT_EQ(235u, Url(r, SearchURLResult::kOpen).size());
  r.query += "q";
  Url(r, SearchURLResult::kTooLong);
  // A plain URL to open is no search and has no limit.
  SearchURLRequest open;
  open.search = false;
  open.query = CString("file:///tmp/") + std::string(300, 'f').c_str();
  EXPECT_EQ(open.query.str(), Url(open, SearchURLResult::kOpen));
  EXPECT_EQ("Cannot perform a search.  The search text is too long.",
            SearchFailedText(false).str());
  EXPECT_EQ("Cannot perform a refine.  The search text is too long.", SearchFailedText(true).str());
}

TEST(SearchURLTest, OfflineHandlingMayDropTheSearch) {
  SearchURLRequest local;
  local.server_port = 8080;
  local.query = "x";
  local.local_service = true;
  EXPECT_EQ("file:///tmp/LMTrovix1.htm", Url(local, SearchURLResult::kOpen, [](const CString&) {
              return CString("file:///tmp/LMTrovix1.htm");
            }));
  Url(local, SearchURLResult::kNothing, [](const CString&) { return CString(); });
  SearchURLRequest offline;
  offline.offline = true;
  offline.search = false;
  offline.server_port = 8080;
  offline.query = "http://127.0.0.1:8080/?req=x";
  Url(offline, SearchURLResult::kNothing, [](const CString&) { return CString("file:///t.htm"); });
  EXPECT_EQ("http://127.0.0.1:8080/?req=x", Url(offline, SearchURLResult::kOpen));
}

TEST(SearchURLTest, PageQueries) {
  struct Case {
    const char* url;
    bool referring_ok;
    const char* referring;
    bool site_ok;
    const char* site;
  } cases[] = {
      {"http://www.example.com/a/b.html?x=1&y=2", true, "link:www.example.com/a/b.html", true,
       "url:www.example.com"},
      {"https://host:8443/", true, "link:host/", true, "url:host"},
      {"file:///home/u/page.html", true, "link:/home/u/page.html", false, ""},
      {"", false, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CString text;
    EXPECT_EQ(c.referring_ok, ReferringQuery(c.url, text));
    EXPECT_STREQ(c.referring, text);
    EXPECT_EQ(c.site_ok, SiteQuery(c.url, text));
    EXPECT_STREQ(c.site, text);
  }
  EXPECT_STREQ("Cannot find pages at the same site as the current document.",
               CommandString(IDS_NO_SITE_PAGES));
}

}  // namespace
