// CRequestParser: the query string of one request to the local HTTP server,
// split into name=value keys.
//
// Names are stored lower-cased with their values as received (not decoded);
// a later key of the same name replaces the earlier one. `passThrough` keeps
// the ordinary keys in arrival order so a page can repeat the request with
// another `stq`; the navigation image keys ("navig<n>.x") set `stq`; the
// refine keys of web engines are only collected.
#pragma once

#include <map>
#include <string>

#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

class ASearchService;
class ServerContext;

// Request kinds, chosen by the first letter of `req`.
enum REQUEST_TYPE : int {
  kRequestNone = 200,
  kRequestSearch = 201,
  kRequestPreferences = 202,
  kRequestResult = 203,
  kRequestHelp = 204,
  kRequestConnect = 205,
  kRequestDefaultPage = 206,
  kRequestFetch = 207,
  kRequestPartners = 208,
};

class DISPATCHER_EXPORT CRequestParser {
 public:
  // `query` is the text between "?" and " HTTP" of the request line;
  // `server` (which must outlive the request) is the server it came to;
  // `from_own_page` says whether the browser says it comes from a page of
  // this server (a form's submission, a results page's link), the only
  // requests whose charset mark tells how their query texts were sent.
  CRequestParser(ServerContext& server, const CString& query, bool from_own_page = true);

  // The server the request came to; what serves it reaches the server's
  // settings and logs here.
  ServerContext& Server() const { return server_; }

  // The value stored under `name` (lower case), CGI-decoded when `decode`;
  // empty when absent. The query texts (q, r, d0, d1) come as Windows-1252
  // from the pages' forms, which carry a charset mark (the hidden field
  // "cs"), and from the product's links and old bookmarks; a browser's
  // address bar or another program sends UTF-8. Decoded, such a text is read
  // as UTF-8 when the mark says the form sent UTF-8; as Windows-1252 when
  // the mark says so and the request comes from a page of this server;
  // otherwise (no mark, or an address typed or edited with the mark copied
  // along) when it is valid UTF-8 with a character outside ASCII.
  // Characters Windows-1252 lacks become blanks. Other keys (an address
  // under "url") are the bytes sent.
  CString GetValue(const char* name, bool decode = false) const;
  bool HasValue(const char* name) const { return values_.count(name) != 0; }
  // Takes the key `name` (lower case) as absent from now on; `passThrough`
  // keeps it.
  void Forget(const char* name) { values_.erase(name); }

  REQUEST_TYPE Kind() const { return kind_; }
  int Service() const { return service_; }
  const CString& Query() const { return query_; }
  const CString& PassThrough() const { return pass_through_; }
  const CString& RefineKeys() const { return refine_keys_; }
  bool StqGiven() const { return stq_given_; }

  // The index of the first result to show (`stq`), 0 when absent.
  int Start() const;

  // Appends the engine keys of a web search for `service` (null: the
  // request's own service, looked up in the search tree). 0 when there is
  // no such service, else 1.
  int AppendEngineKeys(CString& target, const ASearchService* service) const;
  // The paging key ("navig<n>=" or "stq=<n>", with its leading "&"), or "".
  CString EnginePagingKey(const ASearchService& service) const;

 private:
  // Whether the query text `text` (decoded) is UTF-8; see GetValue.
  bool QueryTextIsUtf8(const CString& text) const;
  // Whether the charset mark is present and says UTF-8.
  bool FormMarkSaysUtf8() const;

  ServerContext& server_;
  std::map<std::string, CString> values_;
  CString query_;
  CString pass_through_;
  CString refine_keys_;
  REQUEST_TYPE kind_ = kRequestNone;
  int service_ = 0;
  bool stq_given_ = false;
  bool navigated_ = false;
  bool from_own_page_;
};

// C atoi over a text: leading blanks, a sign and leading digits; 0 when none.
// Saturates instead of overflowing.
int LeadingNumber(const char* text);
