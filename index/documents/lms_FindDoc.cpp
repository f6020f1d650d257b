// Enumerating documents and reading stored records.
#include <cstring>
#include <memory>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/documents/lms_AddDoc.h"
#include "index/file/env.h"
#include "index/format/dataset.h"
#include "index/format/location.h"
#include "index/format/word.h"
#include "index/readers/isr.h"
#include "platform/coding.h"

namespace lumora::idx {

struct LmsFind {
  Qe4Handle* engine = nullptr;
  Qe4Instance* inst = nullptr;
  IsrPtr end;
  IsrPtr del;
  IsrPtr pattern;  // null: every document
  LmsDocRecord current;
  // The walk goes through records in location order: a data file held in
  // pieces is read a block at a time.
  Qe4RecordBlock block;
};

namespace {

void OpenWalk(LmsFind* f, const std::string& pattern) {
  f->end.reset(qe4_lookup(f->inst, kEndDoc));
  f->del.reset(qe4_lookup(f->inst, kDeleted));
  if (!pattern.empty()) f->pattern.reset(qe4_lookup(f->inst, pattern));
}

void CloseWalk(LmsFind* f) {
  f->end.reset();
  f->del.reset();
  f->pattern.reset();
}

// Moves past the current document.
void Step(LmsFind* f) {
  uint32_t e = f->end->current;
  if (f->pattern != nullptr && e != kNoLocation) f->pattern->Seek(e + 1, kNoLocation);
  f->end->Advance();
}

// Moves to the next live document (its last location in f->end->current);
// false when none is left.
bool NextLive(LmsFind* f) {
  for (;;) {
    if (f->pattern != nullptr) {
      if (f->pattern->current == kNoLocation) return false;
      f->end->Seek(f->pattern->current, kNoLocation);
    }
    uint32_t e = f->end->current;
    if (e == kNoLocation) return false;
    f->del->Seek(e, kNoLocation);
    bool live = f->del->current != e;
    if (live) return true;
    Step(f);
  }
}

}  // namespace

int lms_FindFirst(LmsContext* ctx, const char* pattern, LmsFind** out, uint32_t* count) {
  *out = nullptr;
  if (count != nullptr) *count = 0;
  if (!ctx->open) return kLmsNotOpen;
  std::string p = pattern != nullptr ? pattern : "*";
  // A pattern of more than 127 bytes names no word: the walk is unrestricted.
  if (p == "*" || p.size() > 127) p.clear();
  // Closing gives back the readers and the snapshot, faults included.
  std::unique_ptr<LmsFind, decltype(&lms_FindClose)> f(new LmsFind, &lms_FindClose);
  f->engine = ctx->engine;
  f->inst = qe4_read_lock(ctx->engine);
  if (!p.empty()) {
    // A pattern without postings leaves the walk unrestricted.
    if (qe4_word_count(f->inst, p) == 0) p.clear();
  }
  OpenWalk(f.get(), p);
  uint32_t n = 0;
  while (NextLive(f.get())) {
    ++n;
    Step(f.get());
  }
  CloseWalk(f.get());
  OpenWalk(f.get(), p);
  if (count != nullptr) *count = n;
  *out = f.release();
  return kLmsOk;
}

int lms_FindNext(LmsFind* f) {
  if (!NextLive(f)) return kLmsNoMore;
  char first[kMaxRecord];
  std::string longer;
  std::string_view bytes;
  int r = lms_RecordBytes(f->inst, f->end->current, nullptr, first, &longer, &bytes, &f->block);
  if (r == kLmsOk && !DecodeDocRecord(bytes, &f->current)) r = kLmsBadRecord;
  Step(f);
  return r;
}

namespace {
int CopyOut(const std::string& s, char* buffer, uint32_t size, uint32_t* length) {
  if (length != nullptr) *length = static_cast<uint32_t>(s.size());
  if (size < s.size()) return kLmsBufferSmall;
  if (!s.empty()) std::memcpy(buffer, s.data(), s.size());
  return kLmsOk;
}
}  // namespace

int lms_FindName(LmsFind* f, char* buffer, uint32_t size, uint32_t* length) {
  return CopyOut(f->current.name, buffer, size, length);
}
int lms_FindData(LmsFind* f, char* buffer, uint32_t size, uint32_t* length) {
  return CopyOut(f->current.data, buffer, size, length);
}
int32_t lms_FindTime(LmsFind* f) { return f->current.time; }

void lms_FindClose(LmsFind* f) {
  if (f == nullptr) return;
  CloseWalk(f);
  if (f->inst != nullptr) qe4_read_unlock(f->inst);
  delete f;
}

bool DecodeDocFields(std::string_view raw, int32_t* time, std::string_view* name,
                     std::string_view* data) {
  const char* p = raw.data();
  size_t size = raw.size();
  if (size < 8) return false;
  uint32_t n = DecodeFixed32(p + 4);
  if (n > size - 8) return false;
  size_t at = (8 + size_t{n} + 3) & ~size_t{3};
  if (at + 4 > size) return false;
  uint32_t d = DecodeFixed32(p + at);
  if (d > size - at - 4) return false;
  *time = static_cast<int32_t>(DecodeFixed32(p));
  *name = std::string_view(p + 8, n);
  *data = std::string_view(p + at + 4, d);
  return true;
}

bool DecodeDocRecord(std::string_view raw, LmsDocRecord* out) {
  int32_t time;
  std::string_view name, data;
  if (!DecodeDocFields(raw, &time, &name, &data)) return false;
  out->time = time;
  out->name.assign(name.data(), name.size());
  out->data.assign(data.data(), data.size());
  return true;
}

int lms_RecordBytes(Qe4Instance* inst, uint32_t location, const Qe4DocPlace* known, char* first,
                    std::string* longer, std::string_view* bytes, Qe4RecordBlock* block) {
  int32_t n = qe4_doc_record(inst, location, known, bytes, first, kMaxRecord, block);
  if (n < 0) return kLmsBadRecord;
  if (static_cast<uint32_t>(n) <= bytes->size()) return kLmsOk;
  longer->assign(static_cast<size_t>(n), '\0');
  int32_t m = qe4_doc_data(inst, location, nullptr, nullptr, nullptr, nullptr, longer->data(),
                           static_cast<uint32_t>(longer->size()));
  if (m != n) return kLmsBadRecord;
  *bytes = *longer;
  return kLmsOk;
}

int lms_ReadDocRecord(Qe4Instance* inst, uint32_t location, LmsDocRecord* out) {
  // Decoded in place, or from a copy on the stack: only the fields' own
  // bytes are copied.
  char first[kMaxRecord];
  std::string longer;
  std::string_view bytes;
  int rc = lms_RecordBytes(inst, location, nullptr, first, &longer, &bytes);
  if (rc != kLmsOk) return rc;
  return DecodeDocRecord(bytes, out) ? kLmsOk : kLmsBadRecord;
}

}  // namespace lumora::idx
