// The text search: the search header and result records as "key=value\n"
// lines for the dispatcher's result decoder.
//
//   header:  M=<matches> C=<terms>, per term K=<text> c=<count> u=<y|n>,
//            then an empty line
//   result:  T=<title> u=<location> i=<object string> a=<summary>
//            r=<score x 1000> d=<stored time>, then an empty line
//
// Texts from documents (and term texts) have CR and LF replaced by blanks,
// so that no value can end its line early and forge another key.
//
// A result's fields come from its document data record
// (common/doc_record.h): its agent type, summary, title and location; the
// rest is not read.
#include "index/idx_api.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "applib/AAgentDocHandle.h"
#include "common/doc_record.h"
#include "index/file/cleanup.h"
#include "index/interface/idx_shared.h"
#include "platform/coding.h"

namespace lumora::idx {
namespace {

constexpr uint32_t kPageSize = 10;

void AppendLine(std::string* out, const char* key, const std::string& value) {
  out->append(key);
  size_t at = out->size();
  out->append(value);
  std::replace_if(
      out->begin() + static_cast<std::ptrdiff_t>(at), out->end(),
      [](char c) { return c == '\r' || c == '\n'; }, ' ');
  out->push_back('\n');
}

void AppendNumber(std::string* out, const char* key, int64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
  AppendLine(out, key, buf);
}

// Copies at most size - 1 bytes and a NUL when a buffer is given; the
// status says whether all of it fitted.
IDXSTATUS Deliver(const std::string& text, char* buffer, uint32_t size, uint32_t* needed) {
  if (buffer != nullptr && size > 0) {
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  uint64_t need = uint64_t{text.size()} + 1;
  *needed = static_cast<uint32_t>(std::min<uint64_t>(need, UINT32_MAX));
  return need > size ? IDX_E_BUFFER_TOO_SMALL : IDX_OK;
}

std::string Header(const LmsSearch* s) {
  const Qe4Result& r = s->result;
  std::string out;
  AppendNumber(&out, "M=", static_cast<uint32_t>(r.matches));
  AppendNumber(&out, "C=", r.term_list.size());
  for (const Qe4ResultTerm& t : r.term_list) {
    AppendLine(&out, "K=", t.text);
    AppendNumber(&out, "c=", t.count);
    AppendLine(&out, "u=", (t.flags & kTermUnused) != 0 ? "n" : "y");
  }
  out.push_back('\n');
  return out;
}

// Appends the record of the loaded result.
IDXSTATUS AppendResult(const LmsSearch* s, std::string* out) {
  DocRecord f;
  if (!DecodeDocRecord(s->record.data, DocRecordPart::kShown, &f)) return IDX_E_FAILED;
  AAgentDocHandle handle;
  // The indexer names a document by its agent's whole handle, size word
  // first: the object string is then the agent id and that handle as is.
  const std::string_view name = s->record.name;
  // Any other name is the handle's data.
  if (name.size() >= 4 && lumora::DecodeFixed32(name.data()) == name.size() - 4)
    handle.SetDocHandle(f.agent_type, name.data() + 4, static_cast<uint32_t>(name.size() - 4));
  else
    handle.SetDocHandle(f.agent_type, name.data(), static_cast<uint32_t>(name.size()));
  AppendLine(out, "T=", f.title);
  AppendLine(out, "u=", f.location);
  AppendLine(out, "i=", static_cast<const CString&>(handle).str());
  AppendLine(out, "a=", f.summary);
  AppendNumber(out, "r=", std::clamp(static_cast<int32_t>(s->score * 1000.0f), 0, 1000));
  AppendNumber(out, "d=", s->record.time);
  out->push_back('\n');
  return IDX_OK;
}

}  // namespace
}  // namespace lumora::idx

using namespace lumora::idx;  // NOLINT: the exports are global by contract

IDXSTATUS KEMStartSearch(uint32_t reserved, const char* expression, const char* ranking,
                         const uint32_t options[2], char* buffer, uint32_t size, uint32_t* needed,
                         IdxSearchHandle* out) {
  return Guarded([&]() -> IDXSTATUS {
    if (out != nullptr) *out = nullptr;
    if (reserved != 0 || expression == nullptr || out == nullptr || options == nullptr)
      return IDX_E_BAD_ARGUMENT;
    // No allocation follows the limit; it only caps the ranked list.
    int32_t limit = static_cast<int32_t>(std::min<uint32_t>(options[0], INT32_MAX));
    int32_t matches = 0, results = 0, terms = 0;
    IdxSearch* s = nullptr;
    IDXSTATUS st = BeginSearch(nullptr, ranking != nullptr ? ranking : "", expression, limit,
                               &matches, &results, &terms, &s);
    if (st != IDX_OK) return st;
    // The search ends unless it is handed out.
    Cleanup failed([s] { FinishSearch(s); });
    st = needed == nullptr ? IDX_E_BUFFER_TOO_SMALL
                           : Deliver(Header(s->search), buffer, size, needed);
    if (st == IDX_OK && matches == 0 && IndexBusy(s)) st = IDX_E_INDEX_BUSY;
    if (st != IDX_OK) return st;
    failed.Dismiss();
    *out = s;
    return IDX_OK;
  });
}

IDXSTATUS KEMGetSearchResult(IdxSearchHandle search, uint32_t first, char* buffer, uint32_t size,
                             uint32_t* needed) {
  return Guarded([&]() -> IDXSTATUS {
    if (!IsLiveSearch(search) || needed == nullptr) return IDX_E_BAD_ARGUMENT;
    LmsSearch* s = search->search;
    uint64_t count = s->result.results.size();
    uint64_t end = std::min<uint64_t>(count, uint64_t{first} + kPageSize);
    if (first >= end) return IDX_E_NO_MORE_RESULTS;
    std::string page;
    for (uint64_t i = first; i < end; ++i) {
      s->retry = 0;  // a retry left by IdxGetSearchResult must not stand in
      int rc = lms_GetResult(s, static_cast<uint32_t>(i));
      if (rc != kLmsOk) return StatusOf(rc);
      IDXSTATUS st = AppendResult(s, &page);
      if (st != IDX_OK) return st;
    }
    return Deliver(page, buffer, size, needed);
  });
}

IDXSTATUS KEMEndSearch(IdxSearchHandle search) {
  return Guarded([&]() -> IDXSTATUS {
    if (search == nullptr) return IDX_E_BAD_ARGUMENT;
    return FinishSearch(search);
  });
}
