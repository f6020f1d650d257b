// The URLs and query texts of the bar's searches; see search_url.h.
#include "hub/commands/search_url.h"

#include "common/reg_helpers.h"
#include "hub/commands/command_strings.h"
#include "platform/mfc/AfxParseURL.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

constexpr char kLocalServer[] = "127.0.0.1";  // string 150

}  // namespace

CString WebEngineURL() {
  CString engine;
  GetRegValue(kZentabarKey, "WebEngineURL", engine);
  return engine;
}

SearchURLResult BuildSearchURL(const SearchURLRequest& r, const OfflineURLFunction& offline_url,
                               CString& url) {
  auto offline = [&](const CString& u) { return offline_url ? offline_url(u) : u; };
  if (!r.search && !r.offline) {
    url = r.query;
    return SearchURLResult::kOpen;
  }
  if (r.server_port < 0) {
    const CString engine = WebEngineURL();
    if (engine.IsEmpty()) return SearchURLResult::kNoEngine;
    url = engine + "/cgi-bin/query?pg=q&what=web&kl=XX&q=" + r.query;
  } else if (r.offline) {
    url = offline(r.query);
    if (!r.search && url.Find("http") != 0) return SearchURLResult::kNothing;
  } else {
    url.Format("http://%s:%d/?", kLocalServer, r.server_port);
    CString part;
    part.Format("%s=%s", "pg", r.advanced ? "aq" : "q");
    url += part;
    if (r.search_space_id >= 0) {
      part.Format("&%s=%d", "svc", r.search_space_id);
      url += part;
    }
    if (!r.language.IsEmpty()) {
      part.Format("&%s=%s", "kl", static_cast<const char*>(r.language));
      url += part;
    }
    if (r.query.IsEmpty() && r.boolean_expression.IsEmpty() && !r.refine) {
      if (r.local_service && !r.default_page_file.IsEmpty()) {
        url = "file://" + r.default_page_file;
      } else {
        part.Format("&%s=%c", "req", 'd');
        url += part;
      }
    } else {
      // The search page reads an advanced search's boolean expression from
      // "q" and its ranking words from "r".
      const CString& q = r.advanced ? r.boolean_expression : r.query;
      part.Format("&%s=%c&%s=%s", "req", 's', "q", static_cast<const char*>(q));
      url += part;
      if (r.advanced) {
        part.Format("&%s=%s&%s=%s&%s=%s", "r", static_cast<const char*>(r.query), "d0",
                    static_cast<const char*>(r.from_date), "d1",
                    static_cast<const char*>(r.to_date));
        url += part;
      }
      if (r.refine) {
        part.Format("&%s=", "refine");
        url += part;
      }
      if (r.local_service) {
        url = offline(url);
        if (url.IsEmpty()) return SearchURLResult::kNothing;
      }
    }
  }
  if (url.GetLength() > kSearchURLMax) return SearchURLResult::kTooLong;
  return SearchURLResult::kOpen;
}

bool ReferringQuery(const CString& url, CString& text) {
  text.Empty();
  if (url.IsEmpty()) return false;
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  AfxParseURL(url, service, server, object, port);
  const int query = object.Find('?');
  if (query >= 0) object = object.Left(query);
  text.Format("link:%s%s", static_cast<const char*>(server), static_cast<const char*>(object));
  return true;
}

bool SiteQuery(const CString& url, CString& text) {
  text.Empty();
  if (url.IsEmpty()) return false;
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  AfxParseURL(url, service, server, object, port);
  if (server.IsEmpty()) return false;
  text.Format("url:%s", static_cast<const char*>(server));
  return true;
}

CString SearchFailedText(bool refine) {
  return JoinCommandStrings(refine ? IDS_REFINE_FAILED : IDS_SEARCH_FAILED, IDS_SEARCH_TOO_LONG);
}
