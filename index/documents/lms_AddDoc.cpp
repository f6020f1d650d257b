// Opening and closing, adding, looking up and deleting documents.
// Enumeration, stored records and the deleted-documents map are in
// lms_FindDoc.cpp; compaction steps in propagate.cpp.
#include "index/documents/lms_AddDoc.h"

#include <cstring>
#include <mutex>

#include "index/AIdxException.h"
#include "index/core/DocList.h"
#include "index/core/index_core.h"
#include "index/core/propagate.h"
#include "index/file/env.h"
#include "index/format/dataset.h"
#include "index/format/doc_words.h"
#include "index/format/fingerprint.h"
#include "index/format/word.h"
#include "index/readers/isr.h"
#include "platform/coding.h"

namespace lumora::idx {

namespace {

constexpr size_t kMaxCutWord = 127;

uint32_t Align4(uint32_t n) { return (n + 3) & ~3u; }

// Owns a reader, so that a fault leaves its files in no open-file table.
struct Reader {
  explicit Reader(Isr* r) : r(r) {}
  // Closes it; false when it met a read error.
  bool Close() { return IsrClose(r.release()) == 0; }
  Isr* operator->() const { return r.get(); }
  IsrPtr r;
};

void KeepModeOne(Qe4Handle* h) {
  if (qe4_set_mode(h, -1) != 0) qe4_set_mode(h, 1);
}

// The end-of-document and deleted-documents readers of one walk: the
// handle's kept ones (`kept`, whose lock the caller holds, or null) when
// they read this instance and stand at or before the walk's first target;
// else new ones, which the walk leaves kept for the next look-up. Kept
// readers go on from where they stand, which is what new readers sought
// to the same ascending targets would give.
class ListReaders {
 public:
  ListReaders(Qe4Instance* inst, Qe4ListReaders* kept, uint32_t first)
      : kept_(kept), serial_(inst->serial) {
    if (kept != nullptr) {
      if (kept->serial == serial_ && kept->end != nullptr && kept->del != nullptr &&
          first >= kept->end_at && first >= kept->del_at) {
        end = kept->end;
        del = kept->del;
        end_at_ = kept->end_at;
        del_at_ = kept->del_at;
        borrowed_ = true;
        return;
      }
      Forget();
    }
    IsrPtr end_reader(qe4_lookup(inst, kEndDoc));
    del = qe4_lookup(inst, kDeleted);
    end = end_reader.release();
  }
  // A walk cut short by a fault keeps nothing.
  ~ListReaders() {
    if (closed_) return;
    if (borrowed_) {
      Forget();
    } else {
      delete end;
      delete del;
    }
  }
  ListReaders(const ListReaders&) = delete;
  ListReaders& operator=(const ListReaders&) = delete;

  void SeekEnd(uint32_t target) {
    end->Seek(target, kNoLocation);
    end_at_ = target;
  }
  void SeekDeleted(uint32_t target) {
    del->Seek(target, kNoLocation);
    del_at_ = target;
  }
  // Ends the walk: keeps the readers, or closes them; false when closing
  // reported a read error.
  bool Close() {
    closed_ = true;
    if (kept_ != nullptr) {
      kept_->serial = serial_;
      kept_->end = end;
      kept_->del = del;
      kept_->end_at = end_at_;
      kept_->del_at = del_at_;
      return true;
    }
    bool ok = IsrClose(end) == 0;
    return IsrClose(del) == 0 && ok;
  }

  Isr* end = nullptr;
  Isr* del = nullptr;

 private:
  // Closes the kept readers.
  void Forget() {
    delete kept_->end;
    delete kept_->del;
    kept_->end = kept_->del = nullptr;
    kept_->serial = 0;
  }

  Qe4ListReaders* kept_;
  const uint64_t serial_;
  uint32_t end_at_ = 0, del_at_ = 0;
  bool borrowed_ = false;
  bool closed_ = false;
};

// A word's reader: through the handle's kept word-file readers when the
// caller holds them (`kept` not null).
Isr* Lookup(Qe4Instance* inst, Qe4ListReaders* kept, const std::string& word) {
  return kept != nullptr ? qe4_lookup_kept(inst, kept, word) : qe4_lookup(inst, word);
}

// Walks the live copies of a document: calls fn(identity location, last
// location) for each until fn returns false; 0, or 6 when a reader failed.
// With `kept` (its lock held), the handle's kept list readers may serve the
// walk.
template <typename Fn>
int WalkCopies(Qe4Instance* inst, Qe4ListReaders* kept, const void* name, uint32_t length, Fn fn) {
  Reader id(Lookup(inst, kept, IdentityWord(name, length)));
  // A name never indexed (every new document's case) needs no other reader.
  if (id->current == kNoLocation) return id.Close() ? kLmsOk : kLmsReaderFailed;
  ListReaders lists(inst, kept, id->current);
  bool stop = false;
  for (; id->current != kNoLocation && !stop; id->Advance()) {
    lists.SeekEnd(id->current);
    const uint32_t end = lists.end->current;
    if (end == kNoLocation) break;
    lists.SeekDeleted(end);
    if (lists.del->current != end) stop = !fn(id->current, end);
  }
  bool ok = id.Close();
  ok = lists.Close() && ok;
  return ok ? kLmsOk : kLmsReaderFailed;
}

// 0 present with this time, 27 present only with others, 11 absent.
int FindIn(Qe4Instance* inst, Qe4ListReaders* kept, const void* name, uint32_t length,
           int32_t time) {
  int answer = kLmsAbsent;
  std::string tw = TimeWord(time);
  int r = WalkCopies(inst, kept, name, length, [&](uint32_t loc, uint32_t) {
    Reader t(Lookup(inst, kept, tw));
    t->Seek(loc, kNoLocation);
    bool same = t->current == loc;
    if (!t.Close()) {
      answer = kLmsReaderFailed;
      return false;
    }
    answer = same ? kLmsOk : kLmsOtherTime;
    return !same;
  });
  return r != kLmsOk ? r : answer;
}

int DeleteIn(Qe4Handle* h, const void* name, uint32_t length, uint32_t* count) {
  uint32_t n = 0;
  int r;
  {
    ReadSnapshot snap(h);
    r = WalkCopies(snap.get(), nullptr, name, length, [&](uint32_t, uint32_t last) {
      qe4_add_deleted(h, last);
      ++n;
      return true;
    });
  }
  if (count != nullptr) *count = n;
  return r;
}

// One step of DocListHash.
inline uint32_t HashStep(uint32_t h, unsigned char c) { return h ^ (c + (h >> 1) + (h << 3)); }

// Flags of a byte in ByteTables::flags.
constexpr uint8_t kByteWord = 1;   // letter or digit: part of a word
constexpr uint8_t kByteUpper = 2;  // an upper-case letter
constexpr uint8_t kByte8Bit = 4;   // an 8-bit letter

// The current character table copied into arrays for one call: a look-up
// per byte instead of a call per byte.
struct ByteTables {
  explicit ByteTables(const LmsCharTable& ct) : ct(ct) {
    for (int c = 0; c < 256; ++c) {
      const int cls = ct.ctype(c) & (kCharLower | kCharUpper | kCharDigit);
      uint8_t f = cls != 0 ? kByteWord : 0;
      if (cls & kCharUpper) f |= kByteUpper;
      if (c >= 0x80 && (cls & (kCharLower | kCharUpper))) f |= kByte8Bit;
      flags[c] = f;
      lower[c] = static_cast<char>(ct.tolower(c));
    }
  }
  const LmsCharTable& ct;
  uint8_t flags[256];
  char lower[256];
};

// Stores a word cut from the text and its folded forms. `short_hash` and
// `hash` are the word's DocListHash values.
void StoreForms(LmsContext* ctx, const ByteTables& t, const char* word, size_t n, bool eight_bit,
                bool upper, uint32_t short_hash, uint32_t hash, uint32_t location) {
  DocList* b = ctx->batch.get();
  b->AddWordHashed(word, n, short_hash, hash, location);
  if (eight_bit || upper) {
    char src[kMaxCutWord + 1];
    char folded[128];
    if (eight_bit) {
      std::memcpy(src, word, n);
      src[n] = 0;
      if (t.ct.to_ascii(src, folded, sizeof folded) == 1)
        b->AddWord(folded, std::strlen(folded), location);
    }
    if (upper) {
      // Lowered and hashed in one pass.
      uint32_t lh = 0, lsh = 0;
      size_t i = 0;
      const auto lower = [&] {
        src[i] = t.lower[static_cast<unsigned char>(word[i])];
        lh = HashStep(lh, static_cast<unsigned char>(src[i]));
      };
      for (; i < n && i < 5; ++i) lower();
      lsh = lh;
      for (; i < n; ++i) lower();
      src[n] = 0;
      b->AddWordHashed(src, n, lsh, lh, location);
      if (eight_bit && t.ct.to_ascii(src, folded, sizeof folded) == 1)
        b->AddWord(folded, std::strlen(folded), location);
    }
  }
  if (location + 1 > ctx->words_end) ctx->words_end = location + 1;
}

void StoreForms(LmsContext* ctx, const ByteTables& t, const char* word, size_t n, bool eight_bit,
                bool upper, uint32_t location) {
  uint32_t sh, h;
  DocListHash(word, n, &sh, &h);
  StoreForms(ctx, t, word, n, eight_bit, upper, sh, h, location);
}

bool DocumentOpen(const LmsContext* ctx) { return ctx->current_start != kNoDocument; }

}  // namespace

LmsContext::LmsContext() { std::memset(record, 0, sizeof record); }
LmsContext::~LmsContext() = default;

int lms_OpenIndex(const std::string& folder, const char* mode, int tiers, LmsContext** out) {
  *out = nullptr;
  qe4_init();
  std::unique_ptr<LmsContext> ctx;
  try {
    ctx = std::make_unique<LmsContext>();
  } catch (const std::bad_alloc&) {
    return kLmsNoMemory;
  }
  ctx->open = true;
  std::string m = mode != nullptr ? mode : "";
  uint32_t version = 0;
  if (m == "r") {
    ctx->engine = qe4_open_existing(folder, &version);
    if (ctx->engine == nullptr) return kLmsNotReadable;
  } else if (m == "rw" || m == "rw+") {
    int created = 0;
    ctx->engine = qe4_open(folder, &version, 20, tiers, &created);
    if (ctx->engine == nullptr) return kLmsNotWritable;
    if (m == "rw+" && created == 0) {
      // A rebuild always starts from clean files: an index that was there
      // goes (one just made has nothing but clean files).
      int r = qe4_remove(ctx->engine);
      ctx->engine = nullptr;
      Env::Current()->RemoveFile(ComponentPath(folder, "dataset.old"));
      if (r != 0) return kLmsNotWritable;
      ctx->engine = qe4_open(folder, &version, 20, tiers, &created);
      if (ctx->engine == nullptr) return kLmsNotWritable;
      created = 1;
    }
    ctx->created = created != 0;
    ctx->writable = true;
  } else {
    return kLmsNotWritable;
  }
  if (!ctx->created) qe4_set_mode(ctx->engine, 1);
  *out = ctx.release();
  return kLmsOk;
}

void lms_CloseIndex(LmsContext* ctx) {
  if (ctx == nullptr) return;
  ctx->batch.reset();
  qe4_close(ctx->engine);
  delete ctx;
}

int lms_RefreshIndex(LmsContext* ctx) {
  if (ctx == nullptr || !ctx->open || ctx->engine == nullptr) return kLmsNotOpen;
  if (qe4_is_current(ctx->engine)) return kLmsOk;
  return qe4_reopen(ctx->engine) == 0 ? kLmsOk : kLmsNotReadable;
}

int lms_FindDoc(LmsContext* ctx, const void* name, uint32_t length, int32_t time) {
  if (!ctx->open) return kLmsNotOpen;
  // The kept readers serve one look-up at a time; another goes without
  // them. Their lock comes before the snapshot, so that a reopen, which
  // drops them once another instance is current, never leaves readers of
  // an earlier one kept.
  Qe4ListReaders* kept = &ctx->engine->lists;
  std::unique_lock<std::mutex> lock(kept->mu, std::try_to_lock);
  ReadSnapshot snap(ctx->engine);
  return FindIn(snap.get(), lock.owns_lock() ? kept : nullptr, name, length, time);
}

int lms_BeginDoc(LmsContext* ctx, const void* name, uint32_t length, int32_t time, int mode) {
  if (!ctx->open) return kLmsNotOpen;
  if (!ctx->writable) return kLmsNotWritable;
  // Every refusal comes before an old copy is touched.
  if (DocumentOpen(ctx)) return kLmsDocState;
  // Room for time, name length, name and the data length EndDoc appends.
  if (length > kMaxRecord || Align4(8 + length) + 4 > kMaxRecord) return kLmsNameFull;
  if (!ctx->batch) {
    try {
      ctx->batch = std::make_unique<DocList>();
    } catch (const std::bad_alloc&) {
      return kLmsNoBatch;
    }
  }
  int found = lms_FindDoc(ctx, name, length, time);
  if (found == kLmsReaderFailed) return found;
  bool replace = false;
  if (found == kLmsOk) {
    if (mode & kRefuseUnchanged) return kLmsUnchanged;
    replace = true;
  } else if (found == kLmsOtherTime) {
    replace = !(!(mode & kRefuseUnchanged) && (mode & kKeepOtherTimes));
  } else if (mode & kRefuseAbsent) {
    return kLmsAbsent;
  }
  if (replace) {
    uint32_t n;
    int r = DeleteIn(ctx->engine, name, length, &n);
    if (r != kLmsOk) return r;
  }
  KeepModeOne(ctx->engine);

  char* rec = ctx->record;
  std::memset(rec, 0, kMaxRecord);
  EncodeFixed32(rec, static_cast<uint32_t>(time));
  EncodeFixed32(rec + 4, length);
  if (length > 0) std::memcpy(rec + 8, name, length);
  ctx->record_used = 8 + length;
  DocList* b = ctx->batch.get();
  uint32_t start = b->next_location;
  b->document_start = start;
  ctx->current_start = start;
  ctx->current_time = time;
  b->AddWord(IdentityWord(name, length), start);
  b->AddWord(TimeWord(time), start);
  ctx->pending_length = 0;
  ctx->pending_8bit = ctx->pending_upper = false;
  ctx->data_set = false;
  ctx->words_end = start;
  return kLmsOk;
}

int lms_DeleteDoc(LmsContext* ctx, const void* name, uint32_t length, uint32_t* count) {
  if (count != nullptr) *count = 0;
  if (!ctx->open) return kLmsNotOpen;
  if (!ctx->writable) return kLmsNotWritable;
  KeepModeOne(ctx->engine);
  return DeleteIn(ctx->engine, name, length, count);
}

int lms_SetDocData(LmsContext* ctx, const void* data, uint16_t length) {
  if (!DocumentOpen(ctx) || ctx->data_set) return kLmsDocState;
  uint32_t at = Align4(ctx->record_used);
  if (at + 4 + length > kMaxRecord) return kLmsDataFull;
  std::memset(ctx->record + ctx->record_used, 0, at - ctx->record_used);
  EncodeFixed32(ctx->record + at, length);
  if (length > 0) std::memcpy(ctx->record + at + 4, data, length);
  ctx->record_used = at + 4 + length;
  ctx->data_set = true;
  return kLmsOk;
}

int lms_AddWords(LmsContext* ctx, const char* text, uint32_t length, uint32_t offset,
                 uint32_t* count) {
  if (count != nullptr) *count = 0;
  if (!DocumentOpen(ctx)) return kLmsDocState;
  const ByteTables t(CurrentCharTable());
  DocList* b = ctx->batch.get();
  // One pass over the bytes: each word is cut, flagged and hashed as its
  // bytes go by, in a buffer of its own (the word left open by the last
  // call goes on).
  char word[128] = {};  // read in whole 8-byte pieces (AddWordHashed)
  size_t n = ctx->pending_length;
  std::memcpy(word, ctx->pending, n);
  uint32_t h = 0, sh = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i == 5) sh = h;
    h = HashStep(h, static_cast<unsigned char>(word[i]));
  }
  unsigned f = (ctx->pending_8bit ? kByte8Bit : 0) | (ctx->pending_upper ? kByteUpper : 0);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* const end = p + length;
  const uint32_t first = ctx->current_start + offset;
  uint32_t done = 0;
  // Takes the word's bytes from p up to `stop` or the first byte that ends
  // it, hashing and flagging them.
  auto cut = [&](const unsigned char* stop) {
    for (; p != stop; ++p) {
      const unsigned c = *p;
      const unsigned cf = t.flags[c];
      if (cf == 0) break;
      h = HashStep(h, static_cast<unsigned char>(c));
      word[n++] = static_cast<char>(c);
      f |= cf;
    }
  };
  while (p != end) {
    // The word's bytes up to the cut length; those past it only end it.
    const size_t room = kMaxCutWord - n;
    const unsigned char* stop = static_cast<size_t>(end - p) < room ? end : p + room;
    if (n <= 5) {
      // Up to the fifth byte, whose hash is the short hash of longer words.
      cut(static_cast<size_t>(stop - p) < 5 - n ? stop : p + (5 - n));
      sh = h;
    }
    cut(stop);
    while (p != end && t.flags[*p] != 0) ++p;
    if (p == end) break;
    if (n > 0) {
      const uint32_t location = first + done;
      if ((f & (kByteUpper | kByte8Bit)) == 0) {
        b->AddWordHashed(word, n, n <= 5 ? h : sh, h, location);
      } else {
        StoreForms(ctx, t, word, n, (f & kByte8Bit) != 0, (f & kByteUpper) != 0, n <= 5 ? h : sh, h,
                   location);
      }
      ++done;
      n = 0;
      h = sh = 0;
      f = 0;
    }
    // Separators up to the next word.
    for (++p; p != end && t.flags[*p] == 0;) ++p;
  }
  if (done > 0 && first + done > ctx->words_end) ctx->words_end = first + done;
  std::memcpy(ctx->pending, word, n);
  ctx->pending_length = static_cast<uint32_t>(n);
  ctx->pending_8bit = (f & kByte8Bit) != 0;
  ctx->pending_upper = (f & kByteUpper) != 0;
  if (count != nullptr) *count = done;
  return kLmsOk;
}

int lms_AddAttribute(LmsContext* ctx, const char* name, uint32_t first, uint32_t end) {
  if (!DocumentOpen(ctx)) return kLmsDocState;
  size_t n = std::strlen(name);
  if (n > kMaxAttributeName) return kLmsNameTooLong;
  if (end <= first) return kLmsOk;
  const LmsCharTable& ct = CurrentCharTable();
  std::string w = " [";
  for (size_t i = 0; i < n; ++i)
    w.push_back(static_cast<char>(ct.tolower(static_cast<unsigned char>(name[i]))));
  ctx->batch->AddWord(w, ctx->current_start + first);
  w[1] = ']';
  ctx->batch->AddWord(w, ctx->current_start + end - 1);
  return kLmsOk;
}

int lms_AddLiteral(LmsContext* ctx, const char* word, uint32_t offset) {
  if (!DocumentOpen(ctx)) return kLmsDocState;
  uint32_t loc = ctx->current_start + offset;
  ctx->batch->AddWord(word, std::strlen(word), loc);
  if (loc + 1 > ctx->words_end) ctx->words_end = loc + 1;
  return kLmsOk;
}

int lms_EndDoc(LmsContext* ctx, uint32_t* count) {
  if (count != nullptr) *count = 0;
  if (!DocumentOpen(ctx)) return kLmsDocState;
  if (!ctx->data_set) {
    // Room was checked when the document began.
    uint32_t at = Align4(ctx->record_used);
    std::memset(ctx->record + ctx->record_used, 0, at + 4 - ctx->record_used);
    ctx->record_used = at + 4;
  }
  uint32_t start = ctx->current_start;
  DocList* b = ctx->batch.get();
  if (ctx->pending_length > 0) {
    StoreForms(ctx, ByteTables(CurrentCharTable()), ctx->pending, ctx->pending_length,
               ctx->pending_8bit, ctx->pending_upper, ctx->words_end);
    ctx->pending_length = 0;
    if (count != nullptr) *count = 1;
  }
  for (const auto& w : DateWords(ctx->current_time)) b->AddWord(w, start);
  uint32_t last = b->next_location;
  if (last >= start + kBigDocument) {
    b->AddWord(kBegBig16, start);
    b->AddWord(kBigEnd16, last);
  }
  b->AddWord(kEndDoc, last);
  b->AddDocument(start, last, DayNumber(ctx->current_time),
                 std::string(ctx->record, ctx->record_used));
  ctx->current_start = kNoDocument;
  return kLmsOk;
}

int lms_Commit(LmsContext* ctx, int merge) {
  (void)merge;
  if (!ctx->open) return kLmsNotOpen;
  if (!ctx->writable) return kLmsNotWritable;
  if (ctx->batch) {
    if (DocumentOpen(ctx)) return kLmsDocState;
    Qe4BatchRef batch = ctx->batch->TakeBatch();
    ctx->batch.reset();
    qe4_add_batch(ctx->engine, std::move(batch));
  }
  uint32_t version;
  if (qe4_commit(ctx->engine, &version) != 0) return kLmsCommitFailed;
  if (qe4_reopen(ctx->engine) != 0) return kLmsReopenFailed;
  return kLmsOk;
}

int lms_Compact(LmsContext* ctx, int tiers, int* progress) {
  if (progress != nullptr) *progress = 0;
  if (!ctx->open) return kLmsNotOpen;
  if (!ctx->writable) return kLmsNotWritable;
  bool any;
  {
    ReadSnapshot snap(ctx->engine);
    Reader r(qe4_lookup(snap.get(), kEndDoc));
    any = r->current != kNoLocation;
    if (!r.Close()) any = true;  // a read error: let the step find it
  }
  if (!any) return kLmsOk;
  if (qe4_set_mode(ctx->engine, -1) != 0) qe4_set_mode(ctx->engine, 0);
  if (qe4_set_tierswanted(ctx->engine, -1) != tiers) qe4_set_tierswanted(ctx->engine, tiers);
  if (!qe4_propagation_wanted(ctx->engine) && !qe4_propagation_running(ctx->engine)) return kLmsOk;
  uint32_t version;
  int step = qe4_propagate_step(ctx->engine, &version);
  if (step < 0) {
    if (progress != nullptr) *progress = step;
    return kLmsPropagateFailed;
  }
  if (qe4_reopen(ctx->engine) != 0) return kLmsReopenFailed;
  // The pass is over: files it left behind give their space back.
  if (step == 0) qe4_empty_free_files(ctx->engine);
  if (progress != nullptr) *progress = step;
  return kLmsOk;
}

}  // namespace lumora::idx
