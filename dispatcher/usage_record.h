// The usage record: what the usage log keeps of one web search or one click
// on a result of a web or news space, as fields "{" value "}" in order:
//   kind (0 simple search, 1 advanced search, 2 result click, 3 refined
//   search), the space's number (`svc`), "host:port" of a web or news
//   space or the name of a local one, the decoded query `q`; then
//   kind 1: the ranking words `r`, and `d0` "," `d1`;
//   kind 2: the decoded `url`;
//   kinds 0, 1, 3: the engine's main query text, its ranking text and the
//   engine paging key;
//   kind 3: the refine keys as received.
// A request naming no space gives "No service was defined for this request".
#pragma once

#include <string>

#include "platform/mfc/CString.h"

class CRequestParser;

std::string UsageRecord(const CRequestParser& request, const CString& main_query,
                        const CString& ranking);
