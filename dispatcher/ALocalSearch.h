// The search entry of the local server and the local search: the query is
// parsed (or expanded), restricted to the agents of the search space and
// run through the LocalSearcher; the page is built from the template.
//
// Searches are serialised by one lock around the shared result buffer. The
// page text is built under the lock and written after it is released, so a
// slow browser never holds up other searches or the index's reader side.
#pragma once

#include <functional>
#include <memory>

#include "applib/ASearchService.h"
#include "common/field_lookup.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/export.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

// Where a handler writes its reply: returns 0, or non-zero once the
// connection has failed.
using PageWriter = std::function<int(const CString& text)>;

class DISPATCHER_EXPORT ALocalSearch {
 public:
  // kind 1 simple, 2 advanced. Runs the search and writes the whole page.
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
  DWORD RunEngine(AHtml& page, CString& out);
  DWORD FetchResults(void* search, class CKEMDecoder& decoder, AHtml& page, CString& out);

  const CRequestParser& request_;
  int kind_;
  CString expression_;
  CString ranking_;
  const ASearchService* service_ = nullptr;
};

// The search entry for request kind 201 ("req=s"). A web or news space is
// searched through `connection` (null: no connection, nothing is written).
DISPATCHER_EXPORT void HandleSearch(const PageWriter& write, const CRequestParser& request,
                                    class CConnection* connection = nullptr);

// Parses (or expands, by the settings) the request's query for `service`:
// kind 1 simple (`q`), 2 advanced (`q`, `r`, `d0`, `d1`). The parser's
// status; fills expression and ranking.
DWORD ParseSearchQuery(const CRequestParser& request, int kind, const ASearchService& service,
                       CString& expression, CString& ranking);

// The range line of a results page: "I=" first " - " last, where the page
// starts at result `start` (0-based) and ends after `per` results or at the
// `total` matches, whichever comes first.
CString RangeLine(long long start, long long per, long long total);

// The field lists of the agent services of search space `service`, merged
// (highest agent service first), over the installed field lists; a lookup
// that knows no field when there is no such space. The installed lists
// outlive the server, so the lookup may be kept for one request.
DISPATCHER_EXPORT std::unique_ptr<AFieldLookup> SearchSpaceFields(int service);

// The agent restriction of one agent: "tiva:xx" + its id in lower-case hex.
CString AgentRestriction(int32_t agent_id);
