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

#include "applib/ASearchService.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/export.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

// Where a handler writes its reply: returns 0, or non-zero once the
// connection has failed.
using PageWriter = std::function<int(const CString& text)>;

// Runs the local search of `request` on the request's server, kind 1
// simple, 2 advanced, and writes the whole page.
DISPATCHER_EXPORT void ALocalSearch(const PageWriter& write, int kind,
                                    const CRequestParser& request);

// Puts the message of a parser's (`local`: or the engine's) status on
// `page`: 1 when the status is 0 or became a message, 0 when it has none.
DISPATCHER_EXPORT int ReportQueryError(AHtml& page, DWORD status, bool local);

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
