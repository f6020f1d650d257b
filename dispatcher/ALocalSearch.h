// The local search: the query is parsed (or expanded), restricted to the
// agents of the search space and run through the server's LocalSearcher;
// the page is built from the template.
//
// Searches are serialised by the server's one search lock around the shared
// result buffer (ServerContext::WithSearcher). The page text is built under
// the lock and written after it is released, so a slow browser never holds
// up other searches or the index's reader side.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "applib/ASearchService.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/export.h"
#include "dispatcher/local_searcher.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

// Where a handler writes its reply: returns 0, or non-zero once the
// connection has failed.
using PageWriter = std::function<int(const CString& text)>;

class ServerContext;

class DISPATCHER_EXPORT ALocalSearch {
 public:
  // kind 1 simple, 2 advanced. Runs the search on the request's server and
  // writes the whole page.
  ALocalSearch(const PageWriter& write, int kind, const CRequestParser& request);

  // The parser's status; fills expression_ and ranking_.
  DWORD ParseQuery(const ASearchService& service);
  void AddAgentClause(const ASearchService& service);
  void AddQuerySnippet(const ASearchService& service);
  // 1 when the status is 0 or became a message on the page, 0 otherwise.
  static int ReportQueryError(AHtml& page, DWORD status, bool local);

  const CString& Expression() const { return expression_; }
  const CString& Ranking() const { return ranking_; }

 private:
  DWORD RunEngine(LocalSearcher& searcher, std::vector<char>& buffer, AHtml& page, CString& out);
  DWORD FetchResults(LocalSearcher& searcher, std::vector<char>& buffer, void* search,
                     class CKEMDecoder& decoder, AHtml& page, CString& out);

  ServerContext& server_;
  const CRequestParser& request_;
  int kind_;
  CString expression_;
  CString ranking_;
  const ASearchService* service_ = nullptr;
};

// Parses (or expands, by the settings) the request's query for `service`:
// kind 1 simple (`q`), 2 advanced (`q`, `r`, `d0`, `d1`). The parser's
// status; fills expression and ranking.
DWORD ParseSearchQuery(const CRequestParser& request, int kind, const ASearchService& service,
                       CString& expression, CString& ranking);

// The range line of a results page: "I=" first " - " last, where the page
// starts at result `start` (0-based) and ends after `per` results or at the
// `total` matches, whichever comes first.
CString RangeLine(long long start, long long per, long long total);

// The agent restriction of one agent: "tiva:xx" + its id in lower-case hex.
CString AgentRestriction(int32_t agent_id);
