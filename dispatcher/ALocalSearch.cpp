// Local search; see ALocalSearch.h.
#include "dispatcher/ALocalSearch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "applib/AExpandQuery.h"
#include "applib/AParseQuery.h"
#include "common/agent_contract.h"
#include "common/query_status.h"
#include "common/query_syntax.h"
#include "dispatcher/CKEMDecoder.h"
#include "dispatcher/local_searcher.h"
#include "dispatcher/server_context.h"
#include "dispatcher/service_fields.h"
#include "dispatcher/strings.h"

namespace {

const AExpandQuery& Expander() {
  static const AExpandQuery expander;
  return expander;
}

// Splits `text` at "\n" into lines, keeping empty ones.
std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> lines;
  std::string s(text);
  size_t pos = 0;
  while (pos < s.size()) {
    size_t nl = s.find('\n', pos);
    if (nl == std::string::npos) nl = s.size();
    lines.push_back(s.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

// One call of the index library that writes into the result buffer:
// (buffer, size, out needed size) to its status.
using EngineCall = std::function<DWORD(char* buffer, uint32_t size, uint32_t* needed)>;

// Calls `call` until the buffer is large enough: while the library asks
// for more (IDX_E_BUFFER_TOO_SMALL with a larger size), the buffer grows to that size,
// and stays so for later searches, and the call starts again. On status 0,
// `lines` are the lines the call wrote.
// REQUIRES: the search lock held; `buffer` is the one it guards.
DWORD CallEngine(std::vector<char>& buffer, const EngineCall& call,
                 std::vector<std::string>& lines) {
  DWORD status;
  for (;;) {
    uint32_t needed = 0;
    status = call(buffer.data(), static_cast<uint32_t>(buffer.size()), &needed);
    if (status != IDX_E_BUFFER_TOO_SMALL || needed <= buffer.size()) break;
    buffer.assign(needed, '\0');
  }
  if (status == 0) {
    buffer.back() = '\0';
    lines = Lines(buffer.data());
  }
  return status;
}

// The query of one local search as the engine gets it.
struct LocalQuery {
  CString expression;
  CString ranking;
};

// Restricts the query to the agents of `service` that are loaded and
// enabled; this computer's space searches every document.
void AddAgentClause(ServerContext& server, const ASearchService& service, LocalQuery& query) {
  if (service.LINKIdent() == kThisComputerSpace) return;
  AgentFieldLists* lists = server.FieldLists();
  CString clause;
  for (int i = ASearchService::kAgentServiceBits - 1; lists && i >= 0; --i) {
    unsigned s = static_cast<unsigned>(i);
    if (!service.AgentServices().BTEST(s)) continue;
    int32_t id = lists->GetAgentId(s);
    if (id != -1 && lists->Available(s)) clause += AgentRestriction(id) + "|";
  }
  if (clause.IsEmpty()) clause = AgentRestriction(10000) + "|";
  clause = clause.Left(clause.GetLength() - 1);
  // The clause alone would match every document of its agents, and with no
  // ranking word the index knows the engine would list them all: documents
  // must hold one of the ranking words, as in a search with no clause.
  CString& expression = query.expression;
  if (expression.IsEmpty())
    expression = CString(lumora::QuerySyntax::AnyOfWords(query.ranking.str()));
  if (expression.IsEmpty())
    expression = clause;
  else
    expression = "(" + expression + ")&(" + clause + ")";
  server.Log().LogMessage(__FILE__, __LINE__,
                          CString("Boolean string after agentIDs added - ") + expression);
}

void AddQuerySnippet(const ASearchService& service, CString& expression) {
  if (service.QuerySnippet().IsEmpty()) return;
  if (!expression.IsEmpty()) expression += "&";
  expression += service.QuerySnippet();
}

// Writes the entries of one page of results into `out`, from the
// request's `stq`.
// REQUIRES: the search lock held; `searcher` and `buffer` are the ones it
// guards.
DWORD FetchResults(const CRequestParser& request, LocalSearcher& searcher,
                   std::vector<char>& buffer, void* search, CKEMDecoder& decoder, AHtml& page,
                   CString& out) {
  ServerContext& server = request.Server();
  long long start = request.Start();
  if (start < 0) start = 0;
  long long per = server.Config().NumResults();
  long long total = LeadingNumber(decoder.HeaderValue("M"));
  decoder.DecodeHeader(RangeLine(start, per, total));
  long long number = start + 1;
  decoder.BeginResult(static_cast<int>(number));
  if (per <= 0) return 0;
  long long shown = 0;
  while (start < total) {
    std::vector<std::string> lines;
    const DWORD status = CallEngine(
        buffer,
        [&](char* data, uint32_t size, uint32_t* needed) {
          return searcher.GetSearchResult(search, static_cast<uint32_t>(start), data, size, needed);
        },
        lines);
    if (status == IDX_E_NO_MORE_RESULTS) return 0;
    if (status) return status;
    bool in_record = false;
    for (const std::string& line : lines) {
      if (!line.empty()) {
        decoder.DecodeRecord(CString(line));
        in_record = true;
        continue;
      }
      if (!in_record) continue;
      in_record = false;
      page.AddResultEntry(*decoder.Current());
      out += page.TakeText();
      if (++shown >= per) return 0;
      decoder.BeginResult(static_cast<int>(++number));
    }
    start += 10;
  }
  return 0;
}

// Runs the engine search and writes the results head, entries and tail
// into `out`.
// REQUIRES: as FetchResults.
DWORD RunEngine(const CRequestParser& request, const LocalQuery& query, LocalSearcher& searcher,
                std::vector<char>& buffer, AHtml& page, CString& out) {
  uint32_t options[2] = {request.Server().Config().MaxResults(), 0};
  void* search = nullptr;
  std::vector<std::string> lines;
  DWORD status = CallEngine(
      buffer,
      [&](char* data, uint32_t size, uint32_t* needed) {
        // A start call that asks for more has already ended its search.
        search = nullptr;
        return searcher.StartSearch(query.expression, query.ranking, options, data, size, needed,
                                    &search);
      },
      lines);
  if (status == 0) {
    CKEMDecoder decoder(CResult::kLocal, true);
    for (const std::string& line : lines)
      if (!line.empty()) decoder.DecodeHeader(CString(line));
    page.AddResultsHead(decoder);
    out += page.TakeText();
    status = FetchResults(request, searcher, buffer, search, decoder, page, out);
    if (status == 0) {
      page.AddResultsTail(decoder);
      out += page.TakeText();
    }
  }
  if (search) searcher.EndSearch(search);
  return status;
}

}  // namespace

CString AgentRestriction(int32_t agent_id) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<uint32_t>(agent_id));
  return CString("tiva:xx") + hex;
}

void ALocalSearch(const PageWriter& write, int kind, const CRequestParser& request) {
  ServerContext& server = request.Server();
  auto service = server.Config().FindService(static_cast<uint32_t>(request.Service()), false);
  AHtml page(server, &request);
  page.AddHead();
  if (write(page.TakeText())) return;

  const bool ready = server.SearchReady();
  LocalQuery query;
  if (!service || !ready) {
    if (!ready) server.Log().LogError(__FILE__, __LINE__, "No field lists for local searches");
    page.AddMessage(service ? kStrUnknownError : kStrBadService);
  } else if (DWORD status =
                 ParseSearchQuery(request, kind, *service, query.expression, query.ranking)) {
    if (!ReportQueryError(page, status, false)) page.AddMessage(kStrUnknownError);
  } else {
    AddAgentClause(server, *service, query);
    AddQuerySnippet(*service, query.expression);
    CString out;
    status = server.WithSearcher([&](LocalSearcher& searcher, std::vector<char>& buffer) {
      return RunEngine(request, query, searcher, buffer, page, out);
    });
    if (write(out)) return;
    if (status && !ReportQueryError(page, status, true)) page.AddMessage(kStrUnknownError);
  }
  page.EndPage();
  write(page.TakeText());
}

DWORD ParseSearchQuery(const CRequestParser& request, int kind, const ASearchService& service,
                       CString& expression, CString& ranking) {
  ServiceFields fields(service.AgentServices(), request.Server().FieldLists());
  CString q = request.GetValue("q", true);
  bool expand = request.Server().Config().ExpandQueries();
  if (kind == 1) {
    return expand ? Expander().ExpandSimple(q, expression, ranking, fields)
                  : AParseQuery().ParseSimple(q, expression, ranking, fields);
  }
  if (kind == 2) {
    CString r = request.GetValue("r", true);
    CString d0 = request.GetValue("d0", true);
    CString d1 = request.GetValue("d1", true);
    return expand ? Expander().ExpandComplex(q, r, expression, ranking, d0, d1, fields)
                  : AParseQuery().ParseComplex(q, r, expression, ranking, d0, d1, fields);
  }
  return kQueryFailed;
}

int ReportQueryError(AHtml& page, DWORD status, bool local) {
  if (status == 0) return 1;
  unsigned id = 0;
  if (local) {
    switch (status) {
      case IDX_E_NO_DATASET:
        id = 311;
        break;
      case IDX_E_OUT_OF_MEMORY:
        id = 312;
        break;
      case IDX_E_BAD_RECORD:
        id = 313;
        break;
      case IDX_E_INDEX_BUSY:
        id = 323;
        break;
    }
  }
  // The query parsers' statuses, which an engine search may give too: one
  // message for each number, whichever of them gave it.
  if (!id) {
    switch (status) {
      case IDX_E_FAILED:
        id = 303;
        break;
      case IDX_E_SYNTAX:
        id = 309;
        break;
      case IDX_E_TOO_LONG:
        id = 304;
        break;
      case IDX_E_NAME_TOO_LONG:
        id = 305;
        break;
      case IDX_E_BAD_EXPRESSION:
        id = 306;
        break;
      case IDX_E_BAD_DATE:
        id = 307;
        break;
      case IDX_E_BAD_END_DATE:
        id = 308;
        break;
      default:
        return 0;
    }
  }
  page.AddMessage(id);
  return 1;
}

CString RangeLine(long long start, long long per, long long total) {
  long long last = start + per < total ? start + per : total;
  return CString("I=") + CString(std::to_string(start + 1)) + " - " + CString(std::to_string(last));
}
