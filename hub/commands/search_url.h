// The URLs of the bar's searches: for the local server (its request keys)
// or, without a server port, for the web search engine; and the query texts
// of the page-based searches. A built search URL longer than 235
// characters is refused, so the browser never receives a cut query.
#pragma once

#include <functional>

#include "platform/mfc/CString.h"

inline constexpr int kSearchURLMax = 235;

struct SearchURLRequest {
  bool advanced = false;
  // Already URL-encoded.
  CString query;
  CString boolean_expression;
  CString from_date;
  CString to_date;
  bool search = true;
  bool refine = false;
  bool offline = false;
  int server_port = -1;      // below 0: the web search engine
  int search_space_id = -1;  // below 0: none
  CString language;
  // The search space is a local service of the search tree, and the file
  // of its default page (may be empty).
  bool local_service = false;
  CString default_page_file;
};

enum class SearchURLResult {
  kOpen,      // open `url`
  kNothing,   // the call succeeds, nothing is opened
  kTooLong,   // refused: the call fails
  kNoEngine,  // a web search with no engine set: the call fails, nothing is opened
};

// The offline handling of a local server URL; an empty result drops the
// search.
using OfflineURLFunction = std::function<CString(const CString&)>;

// Builds the URL to open for `request`. `offline_url` may be empty (URLs
// then stay as built).
SearchURLResult BuildSearchURL(const SearchURLRequest& request,
                               const OfflineURLFunction& offline_url, CString& url);

// The web search engine's address before "/cgi-bin/query": the bar's
// setting "WebEngineURL", empty (no engine) unless the user sets one.
CString WebEngineURL();

// "link:" with the server and the object part, the query part cut. False
// for an empty URL.
bool ReferringQuery(const CString& url, CString& text);
// "url:" with the server; false for a URL without one (a file URL).
bool SiteQuery(const CString& url, CString& text);

// What Search shows when its URL could not be opened: string 540 (543 for
// a refine) and 541 joined.
CString SearchFailedText(bool refine);
