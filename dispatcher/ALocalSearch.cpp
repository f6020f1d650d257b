// Local search and the search entry; see ALocalSearch.h.
#include "dispatcher/ALocalSearch.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "applib/AExpandQuery.h"
#include "applib/AParseQuery.h"
#include "applib/CCgiText.h"
#include "common/agent_contract.h"
#include "common/query_status.h"
#include "common/query_syntax.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CExternalSearch.h"
#include "dispatcher/CKEMDecoder.h"
#include "dispatcher/CLog.h"
#include "dispatcher/local_searcher.h"
#include "dispatcher/strings.h"
#include "platform/coding.h"

namespace {

// The backends and the shared result buffer; all guarded by search_mu.
std::mutex search_mu;
LocalSearcher* g_searcher = nullptr;
AgentFieldLists* g_fields = nullptr;
constexpr size_t kFirstBufferSize = 4096;
std::vector<char> g_buffer(kFirstBufferSize);

// The union of the field lists of the agent services of a search space,
// highest service first.
class ServiceFields : public AFieldLookup {
 public:
  ServiceFields(const ABitField& services, const AgentFieldLists* lists)
      : services_(services), lists_(lists) {}
  int32_t FieldCode(std::string_view name) const override {
    if (!lists_) return 0;
    for (int i = ASearchService::kAgentServiceBits - 1; i >= 0; --i)
      if (services_.BTEST(static_cast<unsigned>(i)))
        if (int32_t code = lists_->FieldCode(static_cast<unsigned>(i), name)) return code;
    return 0;
  }

 private:
  const ABitField services_;
  const AgentFieldLists* lists_;
};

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

void SetLocalSearchBackend(LocalSearcher* searcher, AgentFieldLists* fields) {
  std::lock_guard<std::mutex> lock(search_mu);
  // The buffer grows to what the searcher has asked for; a new searcher
  // starts from the first size again.
  if (searcher != g_searcher) g_buffer.assign(kFirstBufferSize, '\0');
  g_searcher = searcher;
  g_fields = fields;
}

void InstallDefaultFieldLists(AgentFieldLists* fields) {
  std::lock_guard<std::mutex> lock(search_mu);
  if (!g_fields) g_fields = fields;
}

void RemoveFieldLists(AgentFieldLists* fields) {
  std::lock_guard<std::mutex> lock(search_mu);
  if (g_fields == fields) g_fields = nullptr;
}

bool IndexHoldsObject(const OBJECT_HANDLE* handle) {
  if (!handle) return false;
  LocalSearcher* searcher;
  {
    std::lock_guard<std::mutex> lock(search_mu);
    searcher = g_searcher;
  }
  // The searcher outlives the server; the look-up needs no search lock.
  if (!searcher) return false;
  std::string name;
  lumora::PutFixed32(&name, handle->size);
  name.append(reinterpret_cast<const char*>(handle->data), handle->size);
  return searcher->HasDocument(name.data(), static_cast<uint32_t>(name.size()));
}

void InstallDefaultSearcher(LocalSearcher* searcher) {
  std::lock_guard<std::mutex> lock(search_mu);
  if (!g_searcher) g_searcher = searcher;
}

std::unique_ptr<AFieldLookup> SearchSpaceFields(int service) {
  AgentFieldLists* lists;
  {
    std::lock_guard<std::mutex> lock(search_mu);
    lists = g_fields;
  }
  auto space = Config().FindService(static_cast<uint32_t>(service), false);
  if (!space) return std::make_unique<ANoFields>();
  return std::make_unique<ServiceFields>(space->AgentServices(), lists);
}

CString AgentRestriction(int32_t agent_id) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<uint32_t>(agent_id));
  return CString("tiva:xx") + hex;
}

ALocalSearch::ALocalSearch(const PageWriter& write, int kind, const CRequestParser& request)
    : request_(request), kind_(kind) {
  auto service = Config().FindService(static_cast<uint32_t>(request.Service()), false);
  service_ = service.get();
  AHtml page(&request);
  page.AddHead();
  if (write(page.TakeText())) return;

  bool ready;
  {
    std::lock_guard<std::mutex> lock(search_mu);
    ready = g_searcher && g_fields;
  }
  if (!service || !ready) {
    if (!ready) DispatcherLog().LogError(__FILE__, __LINE__, "No field lists for local searches");
    page.AddMessage(service ? kStrUnknownError : kStrBadService);
  } else if (DWORD status = ParseQuery(*service)) {
    if (!ReportQueryError(page, status, false)) page.AddMessage(kStrUnknownError);
  } else {
    AddAgentClause(*service);
    AddQuerySnippet(*service);
    CString out;
    {
      std::lock_guard<std::mutex> lock(search_mu);
      status = RunEngine(page, out);
    }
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
  AgentFieldLists* lists;
  {
    std::lock_guard<std::mutex> lock(search_mu);
    lists = g_fields;
  }
  ServiceFields fields(service.AgentServices(), lists);
  CString q = request.GetValue("q", true);
  bool expand = Config().ExpandQueries();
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
  AgentFieldLists* lists;
  {
    std::lock_guard<std::mutex> lock(search_mu);
    lists = g_fields;
  }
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
  DispatcherLog().LogMessage(__FILE__, __LINE__,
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

// REQUIRES: search_mu held.
DWORD ALocalSearch::RunEngine(AHtml& page, CString& out) {
  uint32_t options[2] = {Config().MaxResults(), 0};
  void* search = nullptr;
  uint32_t needed = 0;
  DWORD status;
  for (;;) {
    g_buffer.back() = '\0';
    status = g_searcher->StartSearch(expression_, ranking_, options, g_buffer.data(),
                                     static_cast<uint32_t>(g_buffer.size()), &needed, &search);
    if (status != kKemBufferTooSmall || needed <= g_buffer.size()) break;
    g_buffer.assign(needed, '\0');
    search = nullptr;
  }
  if (status == 0) {
    g_buffer.back() = '\0';
    CKEMDecoder decoder(CResult::kLocal, true);
    for (const std::string& line : Lines(g_buffer.data()))
      if (!line.empty()) decoder.DecodeHeader(CString(line));
    page.AddResultsHead(decoder);
    out += page.TakeText();
    status = FetchResults(search, decoder, page, out);
    if (status == 0) {
      page.AddResultsTail(decoder);
      out += page.TakeText();
    }
  }
  if (search) g_searcher->EndSearch(search);
  return status;
}

// REQUIRES: search_mu held.
DWORD ALocalSearch::FetchResults(void* search, CKEMDecoder& decoder, AHtml& page, CString& out) {
  long long start = request_.Start();
  if (start < 0) start = 0;
  long long per = Config().NumResults();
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
      status = g_searcher->GetSearchResult(search, static_cast<uint32_t>(start), g_buffer.data(),
                                           static_cast<uint32_t>(g_buffer.size()), &needed);
      if (status != kKemBufferTooSmall || needed <= g_buffer.size()) break;
      g_buffer.assign(needed, '\0');
    }
    if (status == kKemNoMoreResults) return 0;
    if (status) return status;
    g_buffer.back() = '\0';
    bool in_record = false;
    for (const std::string& line : Lines(g_buffer.data())) {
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

namespace {

// The local space that searches all of this computer's documents and mail.
constexpr LINK_IDENT kThisComputer = 1015;

// A web space without a search engine has nothing to ask: its page says
// so and offers the same query on this computer.
CString NoEnginePage(const CRequestParser& request) {
  const long local = Config().WithTree([](AFolderTree& tree) {
    const ALink* node = tree.FindIdent(kThisComputer);
    return node != nullptr ? static_cast<long>(node->LINKIndex()) : -1L;
  });
  CString text = LoadDispatcherString(kStrNoEngine);
  if (local >= 0) {
    const CString url = AHtml::ServerUrl() + "pg=q&svc=" + CString(std::to_string(local)) +
                        "&req=s&q=" + CCgiText::GetEncodedText(request.GetValue("q", true));
    CString link = LoadDispatcherString(kStrNoEngine + 1);
    link.Replace("%1", AHtml::HtmlEscape(url));
    text += " " + link;
  }
  AHtml page(&request);
  page.AddMessageText(text);
  page.EndPage();
  return page.TakeText();
}

}  // namespace

void HandleSearch(const PageWriter& write, const CRequestParser& request, CConnection* connection) {
  // Searching selects the space, unless another site's page asked.
  const bool select = !connection || connection->MayChangeSettings();
  auto service = Config().FindService(static_cast<uint32_t>(request.Service()), select);
  if (!service) {
    if (connection) connection->SendErrorHeader(400);
    write(AHtml(kStrBadService, true, &request).TakeText());
    return;
  }
  CString pg = request.GetValue("pg");
  int kind = pg == "q" ? 1 : pg == "aq" ? 2 : 0;
  if (!kind) {
    DispatcherLog().LogError(__FILE__, __LINE__, "Search request on an invalid page type");
    if (connection) connection->SendErrorHeader(400);
    write(AHtml(kStrBadPageType, true, &request).TakeText());
    return;
  }
  try {
    if (service->Type() != kServiceLocal && service->HostServer().IsEmpty()) {
      write(NoEnginePage(request));
      return;
    }
    if (service->Type() != kServiceLocal) {
      CExternalSearch search(connection, kind, request);
      search.Search(*service);
      return;
    }
    ALocalSearch search(write, kind, request);
  } catch (const std::exception& e) {
    DispatcherLog().LogError(__FILE__, __LINE__, e.what());
    AHtml page(&request);
    page.AddMessage(kStrProcessingError);
    page.EndPage();
    write(page.TakeText());
  }
}
