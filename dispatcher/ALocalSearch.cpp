// Local search; see ALocalSearch.h.
#include "dispatcher/ALocalSearch.h"

#include <algorithm>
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

}  // namespace

CString AgentRestriction(int32_t agent_id) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<uint32_t>(agent_id));
  return CString("tiva:xx") + hex;
}

ALocalSearch::ALocalSearch(const PageWriter& write, int kind, const CRequestParser& request)
    : server_(request.Server()), request_(request), kind_(kind) {
  auto service = server_.Config().FindService(static_cast<uint32_t>(request.Service()), false);
  service_ = service.get();
  AHtml page(server_, &request);
  page.AddHead();
  if (write(page.TakeText())) return;

  const bool ready = server_.SearchReady();
  if (!service || !ready) {
    if (!ready) server_.Log().LogError(__FILE__, __LINE__, "No field lists for local searches");
    page.AddMessage(service ? kStrUnknownError : kStrBadService);
  } else if (DWORD status = ParseQuery(*service)) {
    if (!ReportQueryError(page, status, false)) page.AddMessage(kStrUnknownError);
  } else {
    AddAgentClause(*service);
    AddQuerySnippet(*service);
    CString out;
    status = server_.WithSearcher([&](LocalSearcher& searcher, std::vector<char>& buffer) {
      return RunEngine(searcher, buffer, page, out);
    });
    if (write(out)) return;
    if (status && !ReportQueryError(page, status, true)) page.AddMessage(kStrUnknownError);
  }
  page.EndPage();
  write(page.TakeText());
}

DWORD ALocalSearch::ParseQuery(const ASearchService& service) {
  return ParseSearchQuery(request_, kind_, service, expression_, ranking_);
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

void ALocalSearch::AddAgentClause(const ASearchService& service) {
  if (service.LINKIdent() == 1015) return;
  AgentFieldLists* lists = server_.FieldLists();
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
  if (expression_.IsEmpty()) expression_ = CString(lumora::QuerySyntax::AnyOfWords(ranking_.str()));
  if (expression_.IsEmpty())
    expression_ = clause;
  else
    expression_ = "(" + expression_ + ")&(" + clause + ")";
  server_.Log().LogMessage(__FILE__, __LINE__,
                           CString("Boolean string after agentIDs added - ") + expression_);
}

void ALocalSearch::AddQuerySnippet(const ASearchService& service) {
  if (service.QuerySnippet().IsEmpty()) return;
  if (!expression_.IsEmpty()) expression_ += "&";
  expression_ += service.QuerySnippet();
}

int ALocalSearch::ReportQueryError(AHtml& page, DWORD status, bool local) {
  if (status == 0) return 1;
  unsigned id = 0;
  if (local) {
    switch (status) {
      case kKemNothingIndexed:
        id = 311;
        break;
      case kKemOutOfMemory:
        id = 312;
        break;
      case kKemDamaged:
        id = 313;
        break;
      case kKemStillIndexing:
        id = 323;
        break;
    }
  }
  if (!id) {
    switch (status) {
      case kQueryFailed:
        id = 303;
        break;
      case kQuerySyntax:
        id = 309;
        break;
      case kQueryTooManyTerms:
        id = 304;
        break;
      case kQueryFieldSeparator:
        id = 305;
        break;
      case kQueryPhraseNotClosed:
        id = 306;
        break;
      case kQueryBadStartDate:
        id = 307;
        break;
      case kQueryBadEndDate:
        id = 308;
        break;
      default:
        return 0;
    }
  }
  page.AddMessage(id);
  return 1;
}

// REQUIRES: the search lock held; `searcher` and `buffer` are the ones it
// guards.
DWORD ALocalSearch::RunEngine(LocalSearcher& searcher, std::vector<char>& buffer, AHtml& page,
                              CString& out) {
  uint32_t options[2] = {server_.Config().MaxResults(), 0};
  void* search = nullptr;
  uint32_t needed = 0;
  DWORD status;
  for (;;) {
    buffer.back() = '\0';
    status = searcher.StartSearch(expression_, ranking_, options, buffer.data(),
                                  static_cast<uint32_t>(buffer.size()), &needed, &search);
    if (status != kKemBufferTooSmall || needed <= buffer.size()) break;
    buffer.assign(needed, '\0');
    search = nullptr;
  }
  if (status == 0) {
    buffer.back() = '\0';
    CKEMDecoder decoder(CResult::kLocal, true);
    for (const std::string& line : Lines(buffer.data()))
      if (!line.empty()) decoder.DecodeHeader(CString(line));
    page.AddResultsHead(decoder);
    out += page.TakeText();
    status = FetchResults(searcher, buffer, search, decoder, page, out);
    if (status == 0) {
      page.AddResultsTail(decoder);
      out += page.TakeText();
    }
  }
  if (search) searcher.EndSearch(search);
  return status;
}

// REQUIRES: as RunEngine.
DWORD ALocalSearch::FetchResults(LocalSearcher& searcher, std::vector<char>& buffer, void* search,
                                 CKEMDecoder& decoder, AHtml& page, CString& out) {
  long long start = request_.Start();
  if (start < 0) start = 0;
  long long per = server_.Config().NumResults();
  long long total = LeadingNumber(decoder.HeaderValue("M"));
  decoder.DecodeHeader(RangeLine(start, per, total));
  long long number = start + 1;
  decoder.BeginResult(static_cast<int>(number));
  if (per <= 0) return 0;
  long long shown = 0;
  while (start < total) {
    uint32_t needed = 0;
    DWORD status;
    for (;;) {
      status = searcher.GetSearchResult(search, static_cast<uint32_t>(start), buffer.data(),
                                        static_cast<uint32_t>(buffer.size()), &needed);
      if (status != kKemBufferTooSmall || needed <= buffer.size()) break;
      buffer.assign(needed, '\0');
    }
    if (status == kKemNoMoreResults) return 0;
    if (status) return status;
    buffer.back() = '\0';
    bool in_record = false;
    for (const std::string& line : Lines(buffer.data())) {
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

CString RangeLine(long long start, long long per, long long total) {
  long long last = start + per < total ? start + per : total;
  return CString("I=") + CString(std::to_string(start + 1)) + " - " + CString(std::to_string(last));
}
