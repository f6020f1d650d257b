// The search object over the query driver.
#include "index/documents/lms_Search.h"

#include <algorithm>
#include <memory>
#include <new>

#include "index/core/index_core.h"

namespace lumora::idx {

int lms_StartSearch(LmsContext* ctx, const std::string& r, const std::string& e, int32_t limit,
                    int32_t* matches, int32_t* results, int32_t* terms, LmsSearch** search) {
  *matches = *results = *terms = 0;
  *search = nullptr;
  if (limit < 1) return kLmsBadLimit;
  if (ctx == nullptr || !ctx->open || ctx->engine == nullptr) return kLmsNotOpen;
  // Faults pass on to the library's edge; the snapshot must not stay held.
  std::unique_ptr<LmsSearch, decltype(&lms_EndSearch)> owned(new (std::nothrow) LmsSearch,
                                                             &lms_EndSearch);
  LmsSearch* s = owned.get();
  if (s == nullptr) return kLmsNoMemory;
  s->ctx = ctx;
  s->snapshot = qe4_read_lock(ctx->engine);
  int rc = qe4query(r, e, limit, 0, s->snapshot, 0, &s->result, &s->error);
  *search = owned.release();
  switch (rc) {
    case kQuerySyntax:
      return kLmsSyntax;
    case kQueryTooLong:
      return kLmsTooLong;
    case kQueryBadExpression:
      return kLmsBadExpression;
  }
  *matches = s->result.matches;
  *results = static_cast<int32_t>(s->result.results.size());
  *terms = s->result.terms;
  return kLmsOk;
}

namespace {
// Reads the record of the result at `location` into the search's record,
// which stays as it was on a failure.
int ReadRecord(LmsSearch* s, uint32_t location, const Qe4DocPlace* known) {
  char first[kMaxRecord];
  std::string longer;
  std::string_view bytes;
  int rc = lms_RecordBytes(s->snapshot, location, known, first, &longer, &bytes);
  if (rc != kLmsOk) return rc;
  LmsResultRecord r;
  if (!DecodeDocFields(bytes, &r.time, &r.name, &r.data)) return kLmsBadRecord;
  if (bytes.data() == first || bytes.data() == longer.data()) {
    // Read from the file: the fields move into the search's copy.
    s->copy.assign(bytes.data(), bytes.size());
    r.name = std::string_view(s->copy.data() + (r.name.data() - bytes.data()), r.name.size());
    r.data = std::string_view(s->copy.data() + (r.data.data() - bytes.data()), r.data.size());
  }
  s->record = r;
  return kLmsOk;
}
}  // namespace

int lms_GetResult(LmsSearch* s, uint32_t index) {
  if (s->retry != 0) return kLmsOk;
  uint64_t i = index == kNextResult ? uint64_t{s->loaded} + 1 : index;
  if (index == kNextResult && s->loaded == kNextResult) i = 0;
  if (i >= s->result.results.size()) return kLmsOutOfRange;
  if (i == s->loaded) return kLmsOk;
  const auto& [score, location] = s->result.results[i];
  const std::vector<Qe4DocPlace>& places = s->result.places;
  int rc = ReadRecord(s, location, i < places.size() ? &places[i] : nullptr);
  if (rc != kLmsOk) return rc;
  s->loaded = static_cast<uint32_t>(i);
  int32_t norm = s->result.normaliser;
  s->score =
      norm <= 0 ? 0.0f : std::min(1.0f, static_cast<float>(score) / static_cast<float>(norm));
  return kLmsOk;
}

int lms_GetTerm(LmsSearch* s, uint32_t index, std::string* text, int32_t* count) {
  if (index >= s->result.term_list.size()) return kLmsOutOfRange;
  const auto& t = s->result.term_list[index];
  *text = t.text;
  *count = (t.flags & kTermUnused) != 0 ? -t.count : t.count;
  return kLmsOk;
}

void lms_EndSearch(LmsSearch* s) {
  if (s == nullptr) return;
  if (s->snapshot != nullptr) qe4_read_unlock(s->snapshot);
  delete s;
}

}  // namespace lumora::idx
