// The Idx* exports over the document layer, and the shared index object
// behind them (idx_shared.h).
//
// Engine faults (AIdxException*) pass out of the exports with every lock
// and reference taken by the call given back; std::bad_alloc becomes
// IDX_E_OUT_OF_MEMORY.
#include "index/idx_api.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "applib/char_tables.h"
#include "common/TIVLog.h"
#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/file/cleanup.h"
#include "index/file/env.h"
#include "index/format/doc_words.h"
#include "index/interface/idx_shared.h"
#include "platform/files/paths.h"

static_assert(lumora::idx::kMaxRecord == kIdxMaxDocRecord);

namespace lumora::idx {

namespace {

namespace fs = std::filesystem;

IdxIndex g_index;
std::mutex g_object_mu;  // the open lock and the object lock in one
// Signalled whenever the object's references or waiting writers change:
// what those who wait in SharedOpen wait for.
std::condition_variable g_object_cv;

std::mutex g_default_mu;
std::string g_default_folder;  // guarded by g_default_mu

// A context opened for reading whose last user has gone, kept with its
// folder: the next search of that folder takes it back with its open
// files, the tables decoded from them and its document places, for as long
// as it reads the index's current generation (lms_RefreshIndex reopens it
// otherwise). Any other first open closes it first: a writer of this
// process must find none of the index's files open. Guarded by
// g_object_mu.
LmsContext* g_kept = nullptr;
std::string g_kept_folder;

std::mutex g_handles_mu;
std::unordered_set<const void*> g_handles;  // live searches and enumerations

// Document-layer codes 0..34 and their statuses, by code.
constexpr IDXSTATUS kStatusTable[35] = {
    IDX_OK,                  // 0
    IDX_E_OUT_OF_MEMORY,     // 1
    IDX_E_FAILED,            // 2
    IDX_E_NOT_WRITABLE,      // 3
    IDX_E_BAD_DATE,          // 4
    IDX_E_SYNTAX,            // 5
    IDX_E_FAILED,            // 6
    IDX_E_TOO_LONG,          // 7
    IDX_E_FAILED,            // 8
    IDX_E_NAME_TOO_LONG,     // 9
    IDX_E_BAD_RECORD,        // 10
    IDX_E_DOC_ABSENT,        // 11
    IDX_E_NO_BATCH,          // 12
    IDX_E_DOC_STATE,         // 13
    IDX_E_DOC_UNCHANGED,     // 14
    IDX_E_FAILED,            // 15
    IDX_E_COMMIT,            // 16
    IDX_E_COMMIT,            // 17
    IDX_E_COMMIT,            // 18
    IDX_E_FAILED,            // 19
    IDX_E_RECORD_FULL,       // 20
    IDX_E_RECORD_FULL,       // 21
    IDX_E_FAILED,            // 22
    IDX_E_PROPAGATE,         // 23
    IDX_E_FAILED,            // 24
    IDX_E_FAILED,            // 25
    IDX_E_RESULT_RANGE,      // 26
    IDX_E_DOC_NOT_FOUND,     // 27
    IDX_E_FAILED,            // 28
    IDX_E_NO_MORE_RESULTS,   // 29
    IDX_E_BUFFER_TOO_SMALL,  // 30
    IDX_E_SYNTAX,            // 31
    IDX_E_TOO_LONG,          // 32
    IDX_E_BAD_EXPRESSION,    // 33
    IDX_E_NO_DATASET,        // 34
};

void LogFault(int level, const char* file, int line, const char* text) {
  TIVLog(level, file, line, "%s", text);
}

const LmsCharTable kAppCharTable = {__ctype8, __ctype8_tolower, __ctype8_to_ascii};

void AddHandle(const void* h) {
  std::lock_guard<std::mutex> l(g_handles_mu);
  g_handles.insert(h);
}
bool RemoveHandle(const void* h) {
  std::lock_guard<std::mutex> l(g_handles_mu);
  return g_handles.erase(h) != 0;
}
bool HasHandle(const void* h) {
  std::lock_guard<std::mutex> l(g_handles_mu);
  return g_handles.count(h) != 0;
}

std::string Normal(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(folder), ec);
  if (ec) p = fs::absolute(fs::path(folder), ec).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool SameFolder(const std::string& a, const std::string& b) {
  return a == b || Normal(a) == Normal(b);
}

// Total bytes of the regular files below `folder`; false when a listing
// failed.
bool FolderSize(const std::string& folder, uint64_t* total) {
  *total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    std::error_code fe;
    if (it->is_regular_file(fe)) {
      uint64_t n = it->file_size(fe);
      if (!fe) *total += n;
    }
  }
  return !ec;
}

uint32_t Clamp32(uint64_t n) { return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX)); }

// Destroys the object. REQUIRES: g_object_mu held, no references left.
void DestroyIndex(IdxIndex* x) {
  x->tag = 0;
  LmsContext* ctx = x->ctx;
  x->ctx = nullptr;
  x->open_flags = -1;
  x->searches = 0;
  x->doc_locations = 0;
  x->since_flush = 0;
  x->adder = std::thread::id();
  x->folder.clear();
  lms_CloseIndex(ctx);
}

// The kept context, when a first open of `folder` with `writer` may take
// it, brought to the current generation; else null, the kept one closed.
// REQUIRES: g_object_mu held.
LmsContext* TakeKept(const std::string& folder, bool writer) {
  LmsContext* ctx = g_kept;
  g_kept = nullptr;
  if (ctx == nullptr) return nullptr;
  Cleanup close([ctx] { lms_CloseIndex(ctx); });
  if (writer || !SameFolder(folder, g_kept_folder) || lms_RefreshIndex(ctx) != kLmsOk)
    return nullptr;
  close.Dismiss();
  return ctx;
}

// Keeps the object's context when it was opened for reading.
// REQUIRES: g_object_mu held, no references left.
void KeepContext(IdxIndex* x) {
  if (x->ctx == nullptr || x->ctx->writable) return;
  lms_CloseIndex(g_kept);
  g_kept = x->ctx;
  g_kept_folder = x->folder;
  x->ctx = nullptr;
}

bool IsAdder(const IdxIndex* x) { return x->adder.load() == std::this_thread::get_id(); }

// Holds the writer side of the guard and the add lock, taken when no
// search of the generation before the current one is left: those searches
// hold no side of the guard, and a writer that waited for them while
// holding it would keep every reader of the guard waiting too.
class WriterLock {
 public:
  explicit WriterLock(IdxIndex* x) : x_(x) {
    Qe4Handle* engine = x_->ctx->engine;
    for (;;) {
      qe4_release_previous(engine);
      x_->guard.WaitToWrite(0xFFFFFFFF);
      // Another writer's commit may have left one meanwhile.
      if (!qe4_has_previous(engine)) break;
      x_->guard.DoneWriting();
    }
    x_->add_lock.lock();
  }
  ~WriterLock() {
    x_->add_lock.unlock();
    x_->guard.DoneWriting();
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  IdxIndex* x_;
};

class ReaderLock {
 public:
  explicit ReaderLock(IdxIndex* x) : x_(x) { x_->guard.WaitToRead(0xFFFFFFFF); }
  ~ReaderLock() { x_->guard.DoneReading(); }
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

 private:
  IdxIndex* x_;
};

// lms_Commit; the caller holds the writer side and the add lock.
IDXSTATUS Flush(IdxIndex* x) {
  x->since_flush = 0;
  return StatusOf(lms_Commit(x->ctx, 0));
}

void CopyText(const std::string& text, char* buffer, uint32_t size) {
  uint32_t n = std::min<uint64_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

IDXSTATUS StatusOf(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kStatusTable))) return IDX_E_UNKNOWN;
  return kStatusTable[code];
}

void EnsureLibraryInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    lms_set_char_table(&kAppCharTable);
    qe4_set_log(LogFault);
  });
}

std::mutex& ObjectLock() { return g_object_mu; }

bool IsIndex(const IdxIndex* index) { return index == &g_index && index->tag == kIndexTag; }

std::string DefaultFolder() {
  std::lock_guard<std::mutex> l(g_default_mu);
  return g_default_folder;
}

IDXSTATUS SharedOpen(const char* folder, const char* mode, int32_t flags, int tiers,
                     IdxIndex** out) {
  *out = nullptr;
  bool named = folder != nullptr && folder[0] != '\0';
  std::string wanted = named ? std::string(folder) : DefaultFolder();
  bool writer = std::strcmp(mode, "r") != 0;
  bool rebuild = (flags & 0xFF) == 1;
  IdxIndex* x = &g_index;
  // Counts this caller in x->writers_waiting while it waits, faults
  // included. REQUIRES: g_object_mu held whenever it changes or ends.
  struct WaitingWriter {
    IdxIndex* x;
    bool counted = false;
    void Count() {
      if (counted) return;
      counted = true;
      ++x->writers_waiting;
    }
    ~WaitingWriter() {
      if (!counted) return;
      --x->writers_waiting;
      g_object_cv.notify_all();
    }
  };
  std::unique_lock<std::mutex> lock(g_object_mu);
  WaitingWriter waiting{x};
  // One attempt under the object lock; nothing when the caller must wait.
  auto attempt = [&]() -> std::optional<IDXSTATUS> {
    // Readers leave a read-only index, or the making of a new one, to a
    // waiting writer, so that a stream of searches cannot starve it.
    if (!writer && x->writers_waiting > 0 && (x->tag != kIndexTag || !x->ctx->writable))
      return std::nullopt;
    if (x->tag != kIndexTag) {
      x->folder = wanted;
      x->references = 0;
      x->searches = 0;
      x->open_flags = -1;
      x->tag = kIndexTag;
    } else if (named && !SameFolder(wanted, x->folder)) {
      // The process holds one index: another folder cannot be served now,
      // and answering from the open one would be wrong.
      return IDX_E_INDEX_BUSY;
    }
    if (x->references == 0) {
      LmsContext* ctx = nullptr;
      // The object goes when its first open does not succeed.
      Cleanup failed([&] {
        lms_CloseIndex(ctx);
        DestroyIndex(x);
      });
      ctx = TakeKept(x->folder, writer);
      if (ctx == nullptr) {
        int rc = lms_OpenIndex(x->folder, mode, tiers, &ctx);
        if (rc != kLmsOk) return StatusOf(rc);
      }
      failed.Dismiss();
      x->ctx = ctx;
      x->open_flags = flags;
      x->references = 1;
      *out = x;
      return IDX_OK;
    }
    bool read_only = !x->ctx->writable;
    if (writer && (read_only || (rebuild && (x->open_flags & 0xFF) != 1))) {
      if (read_only) waiting.Count();
      return std::nullopt;
    }
    if (x->references == UINT16_MAX) return IDX_E_FAILED;
    ++x->references;
    *out = x;
    return IDX_OK;
  };
  for (;;) {
    if (std::optional<IDXSTATUS> st = attempt()) return *st;
    g_object_cv.wait(lock);
  }
}

void ReleaseReference(IdxIndex* x, uint32_t* size) {
  std::lock_guard<std::mutex> l(g_object_mu);
  g_object_cv.notify_all();
  if (--x->references > 0) return;
  std::string folder = x->folder;
  KeepContext(x);
  DestroyIndex(x);
  if (size != nullptr) {
    uint64_t total = 0;
    FolderSize(folder, &total);
    *size = Clamp32(total);
  }
}

IDXSTATUS BeginSearch(const char* folder, const std::string& r, const std::string& e, int32_t limit,
                      int32_t* matches, int32_t* results, int32_t* terms, IdxSearch** out) {
  *out = nullptr;
  IdxIndex* x = nullptr;
  IDXSTATUS st = SharedOpen(folder, "r", kIdxOpenExisting, 2, &x);
  if (st != IDX_OK) return st;
  auto* s = new (std::nothrow) IdxSearch;
  if (s == nullptr) {
    ReleaseReference(x, nullptr);
    return IDX_E_OUT_OF_MEMORY;
  }
  s->index = x;
  {
    std::lock_guard<std::mutex> l(g_object_mu);
    ++x->searches;
  }
  // Never waits for a writer, nor holds one off: a search that meets one
  // holding the guard or waiting for it reads the last committed generation
  // without the guard (idx_shared.h).
  s->reader_side = x->guard.TryToReadBeforeWriters();
  // The search ends unless it is handed out.
  Cleanup failed([s] {
    RemoveHandle(s);
    DropSearch(s);
  });
  AddHandle(s);
  int rc = lms_StartSearch(x->ctx, r, e, limit, matches, results, terms, &s->search);
  if (rc != kLmsOk) return StatusOf(rc);
  failed.Dismiss();
  *out = s;
  return IDX_OK;
}

bool IndexBusy(const IdxSearch* s) {
  std::lock_guard<std::mutex> l(g_object_mu);
  return s->index->references > s->index->searches;
}

bool IsLiveSearch(const IdxSearch* s) { return s != nullptr && HasHandle(s); }

IDXSTATUS FinishSearch(IdxSearch* s) {
  // Two threads ending one search: only the first gets it.
  if (!RemoveHandle(s)) return IDX_E_BAD_ARGUMENT;
  DropSearch(s);
  return IDX_OK;
}

void DropSearch(IdxSearch* s) {
  lms_EndSearch(s->search);
  IdxIndex* x = s->index;
  const bool reader_side = s->reader_side;
  delete s;
  if (reader_side) x->guard.DoneReading();
  {
    std::lock_guard<std::mutex> l(g_object_mu);
    --x->searches;
  }
  ReleaseReference(x, nullptr);
}

}  // namespace lumora::idx

using namespace lumora::idx;  // NOLINT: the exports are global by contract

// --- Index object ------------------------------------------------------------

IDXSTATUS IdxOpen(uint32_t flags, const char* folder, IdxHandle* out) {
  return Guarded([&]() -> IDXSTATUS {
    if (out == nullptr) return IDX_E_BAD_ARGUMENT;
    uint32_t mode = flags & 0xFF;
    if (mode == 0) return IDX_E_BAD_FLAGS;
    std::string dir = folder != nullptr ? std::string(folder) : DefaultFolder();
    *out = nullptr;
    Env* env = Env::Current();
    if (mode == kIdxOpenExisting) {
      if (!env->IsDirectory(dir)) return IDX_E_NO_DIRECTORY;
      std::error_code ec;
      if (!fs::is_regular_file(fs::path(dir) / "dataset", ec)) return IDX_E_NO_DATASET;
    }
    {
      // Refuse another folder before creating anything for it.
      std::lock_guard<std::mutex> l(ObjectLock());
      if (folder != nullptr && IsIndex(&g_index) && !SameFolder(dir, g_index.folder))
        return IDX_E_INDEX_BUSY;
    }
    if (!env->IsDirectory(dir) && (dir.empty() || !lumora::MakeDirs(dir)))
      return IDX_E_CREATE_DIRECTORY;
    const char* lms_mode = mode == kIdxOpenCreate ? "rw+" : "rw";
    int tiers = (flags & 0xFF00) == 0x200 ? 2 : 16;
    IdxIndex* x = nullptr;
    IDXSTATUS st = SharedOpen(folder != nullptr ? dir.c_str() : nullptr, lms_mode,
                              static_cast<int32_t>(flags), tiers, &x);
    if (st == IDX_OK) *out = x;
    return st;
  });
}

IDXSTATUS IdxClose(IdxHandle h, uint32_t* size) {
  return Guarded([&]() -> IDXSTATUS {
    if (size != nullptr) *size = 0;
    if (!IsIndex(h)) return IDX_E_BAD_ARGUMENT;
    bool pending;
    {
      std::lock_guard<std::recursive_mutex> add(h->add_lock);
      pending = h->since_flush > 0;
    }
    // The writer side only when there is something to flush: a closing
    // thread may still hold a search.
    if (pending) {
      WriterLock w(h);
      if (h->since_flush > 0) {
        IDXSTATUS st = StatusOf(lms_Commit(h->ctx, 0));
        if (st != IDX_OK) return st;
        h->since_flush = 0;
      }
    }
    ReleaseReference(h, size);
    return IDX_OK;
  });
}

IDXSTATUS IdxAddDoc(IdxHandle h, uint32_t mode, const void* name, uint32_t length, int32_t time) {
  return Guarded([&]() -> IDXSTATUS {
    if (!IsIndex(h) || mode >= 5 || name == nullptr) return IDX_E_BAD_ARGUMENT;
    std::unique_lock<std::recursive_mutex> add(h->add_lock);
    if (IsAdder(h)) return IDX_E_DOC_STATE;  // this thread has a document open
    h->doc_locations = 0;
    int rc = lms_BeginDoc(h->ctx, name, length, time, static_cast<int>(mode));
    if (rc != kLmsOk) return StatusOf(rc);
    h->adder = std::this_thread::get_id();
    add.release();  // held until IdxAddDocEnd
    return IDX_OK;
  });
}

IDXSTATUS IdxSetDocData(IdxHandle h, const void* data, uint16_t length) {
  return Guarded([&]() -> IDXSTATUS {
    if (!IsIndex(h) || (data == nullptr && length != 0)) return IDX_E_BAD_ARGUMENT;
    if (!IsAdder(h)) return IDX_E_DOC_STATE;
    return StatusOf(lms_SetDocData(h->ctx, data, length));
  });
}

IDXSTATUS IdxAddWord(IdxHandle h, const char* text, uint32_t length, uint32_t* count) {
  return Guarded([&]() -> IDXSTATUS {
    if (count != nullptr) *count = 0;
    if (!IsIndex(h) || text == nullptr || length == 0) return IDX_E_BAD_ARGUMENT;
    if (!IsAdder(h)) return IDX_E_DOC_STATE;
    uint32_t n = 0;
    int rc = lms_AddWords(h->ctx, text, length, h->doc_locations, &n);
    h->doc_locations += n;
    if (count != nullptr) *count = n;
    return StatusOf(rc);
  });
}

IDXSTATUS IdxAddAttribute(IdxHandle h, const char* name, const char* value, uint32_t* count) {
  return Guarded([&]() -> IDXSTATUS {
    if (count != nullptr) *count = 0;
    if (!IsIndex(h) || name == nullptr || value == nullptr) return IDX_E_BAD_ARGUMENT;
    if (!IsAdder(h)) return IDX_E_DOC_STATE;
    // The blank ends the value's last word.
    std::string text = std::string(value) + " ";
    uint32_t first = h->doc_locations;
    uint32_t n = 0;
    int rc = lms_AddWords(h->ctx, text.data(), static_cast<uint32_t>(text.size()), first, &n);
    if (rc == kLmsOk) rc = lms_AddAttribute(h->ctx, name, first, first + n);
    h->doc_locations += n;
    if (count != nullptr) *count = n;
    return StatusOf(rc);
  });
}

IDXSTATUS IdxAddLiteral(IdxHandle h, const char* word) {
  return Guarded([&]() -> IDXSTATUS {
    if (!IsIndex(h) || word == nullptr) return IDX_E_BAD_ARGUMENT;
    if (!IsAdder(h)) return IDX_E_DOC_STATE;
    int rc = lms_AddLiteral(h->ctx, word, h->doc_locations);
    h->doc_locations += 1;
    return StatusOf(rc);
  });
}

IDXSTATUS IdxAddDocEnd(IdxHandle h, uint32_t* count) {
  return Guarded([&]() -> IDXSTATUS {
    if (count != nullptr) *count = 0;
    if (!IsIndex(h)) return IDX_E_BAD_ARGUMENT;
    // Only the thread that began the document holds the add lock.
    if (!IsAdder(h)) return IDX_E_DOC_STATE;
    std::unique_lock<std::recursive_mutex> add(h->add_lock, std::adopt_lock);
    h->adder = std::thread::id();
    h->since_flush += h->doc_locations;
    h->doc_locations = 0;
    bool flush = h->since_flush >= kFlushLocations;
    if (flush) h->since_flush = 0;
    uint32_t n = 0;
    int rc = lms_EndDoc(h->ctx, &n);
    if (count != nullptr) *count = n;
    add.unlock();
    if (rc != kLmsOk || !flush) return StatusOf(rc);
    WriterLock w(h);
    return Flush(h);
  });
}

IDXSTATUS IdxCommit(IdxHandle h) {
  return Guarded([&]() -> IDXSTATUS {
    if (!IsIndex(h)) return IDX_E_BAD_ARGUMENT;
    WriterLock w(h);
    return Flush(h);
  });
}

IDXSTATUS IdxCompact(IdxHandle h, uint32_t* more) {
  return Guarded([&]() -> IDXSTATUS {
    if (more != nullptr) *more = 0;
    if (!IsIndex(h) || more == nullptr) return IDX_E_BAD_ARGUMENT;
    WriterLock w(h);
    if (h->since_flush > 0) {
      IDXSTATUS st = Flush(h);
      if (st != IDX_OK) return st;
    }
    int progress = 0;
    int rc = lms_Compact(h->ctx, 2, &progress);
    *more = (progress != 0 || rc == kLmsPropagateFailed) ? 1 : 0;
    return StatusOf(rc);
  });
}

IDXSTATUS IdxDeleteDoc(IdxHandle h, const void* name, uint32_t length, uint32_t* count) {
  return Guarded([&]() -> IDXSTATUS {
    if (count != nullptr) *count = 0;
    if (!IsIndex(h) || name == nullptr) return IDX_E_BAD_ARGUMENT;
    ReaderLock r(h);
    std::lock_guard<std::recursive_mutex> add(h->add_lock);
    uint32_t n = 0;
    int rc = lms_DeleteDoc(h->ctx, name, length, &n);
    if (count != nullptr) *count = n;
    return StatusOf(rc);
  });
}

IDXSTATUS IdxFindFirstDoc(IdxHandle h, const char* pattern, IdxFindHandle* out, uint32_t* count) {
  return Guarded([&]() -> IDXSTATUS {
    if (count != nullptr) *count = 0;
    if (out == nullptr) return IDX_E_BAD_ARGUMENT;
    *out = nullptr;
    if (!IsIndex(h)) return IDX_E_BAD_ARGUMENT;
    {
      // The enumeration keeps the context alive until it is closed.
      std::lock_guard<std::mutex> l(ObjectLock());
      if (h->references == UINT16_MAX) return IDX_E_FAILED;
      ++h->references;
    }
    auto* f = new (std::nothrow) IdxFind;
    if (f == nullptr) {
      ReleaseReference(h, nullptr);
      return IDX_E_OUT_OF_MEMORY;
    }
    f->index = h;
    h->guard.WaitToRead(0xFFFFFFFF);
    // Everything goes back unless the enumeration is handed out.
    Cleanup failed([f, h] {
      lms_FindClose(f->find);
      delete f;
      h->guard.DoneReading();
      ReleaseReference(h, nullptr);
    });
    uint32_t n = 0;
    int rc = lms_FindFirst(h->ctx, pattern, &f->find, &n);
    if (rc != kLmsOk) return StatusOf(rc);
    AddHandle(f);
    failed.Dismiss();
    if (count != nullptr) *count = n;
    *out = f;
    return IDX_OK;
  });
}

IDXSTATUS IdxFindNextDoc(IdxFindHandle f, int32_t* time, void* name, uint32_t name_size,
                         uint32_t* name_length, void* data, uint32_t data_size,
                         uint32_t* data_length) {
  return Guarded([&]() -> IDXSTATUS {
    if (f == nullptr || !HasHandle(f) || time == nullptr || name_length == nullptr ||
        data_length == nullptr)
      return IDX_E_BAD_ARGUMENT;
    int rc = lms_FindNext(f->find);
    if (rc != kLmsOk) return StatusOf(rc);
    *time = lms_FindTime(f->find);
    uint32_t nl = 0, dl = 0;
    lms_FindName(f->find, nullptr, 0, &nl);
    lms_FindData(f->find, nullptr, 0, &dl);
    *name_length = nl;
    *data_length = dl;
    if (name == nullptr || name_size == 0 || name_size < nl || data == nullptr || data_size == 0 ||
        data_size < dl)
      return IDX_E_BUFFER_TOO_SMALL;
    lms_FindName(f->find, static_cast<char*>(name), name_size, &nl);
    lms_FindData(f->find, static_cast<char*>(data), data_size, &dl);
    return IDX_OK;
  });
}

IDXSTATUS IdxFindCloseDoc(IdxFindHandle f) {
  return Guarded([&]() -> IDXSTATUS {
    if (f == nullptr) return IDX_OK;
    if (!RemoveHandle(f)) return IDX_E_BAD_ARGUMENT;
    IdxIndex* x = f->index;
    lms_FindClose(f->find);
    delete f;
    x->guard.DoneReading();
    ReleaseReference(x, nullptr);
    return IDX_OK;
  });
}

IDXSTATUS IdxFindDoc(IdxHandle h, uint32_t mode, int32_t time, const void* name, uint32_t length) {
  return Guarded([&]() -> IDXSTATUS {
    if (!IsIndex(h) || name == nullptr) return IDX_E_BAD_ARGUMENT;
    ReaderLock r(h);
    int rc = lms_FindDoc(h->ctx, name, length, time);
    if (rc == kLmsOtherTime && mode == 2) return IDX_OK;
    return StatusOf(rc);
  });
}

IDXSTATUS IdxSetDefaultDirectory(const char* folder) {
  return Guarded([&]() -> IDXSTATUS {
    if (folder == nullptr) return IDX_E_BAD_ARGUMENT;
    std::lock_guard<std::mutex> l(g_default_mu);
    g_default_folder = folder;
    qe4_set_default_index_dir(folder);
    return IDX_OK;
  });
}

IDXSTATUS IdxGetDefaultDirectory(uint32_t size, char* buffer) {
  return Guarded([&]() -> IDXSTATUS {
    if (buffer == nullptr) return IDX_E_BAD_ARGUMENT;
    std::string d = DefaultFolder();
    if (size == 0 || d.size() + 1 > size) return IDX_E_BUFFER_TOO_SMALL;
    CopyText(d, buffer, size);
    return IDX_OK;
  });
}

int IdxGetIndexSize(const char* folder, uint32_t* size) {
  EnsureLibraryInit();
  if (size != nullptr) *size = 0;
  if (folder == nullptr || size == nullptr) return 0;
  try {
    uint64_t total = 0;
    bool whole = FolderSize(folder, &total);
    *size = Clamp32(total);
    return whole ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// --- Searches ----------------------------------------------------------------

IDXSTATUS IdxStartSearch(const char* folder, const char* expression, const char* ranking,
                         int32_t* matches, int32_t* results, int32_t* terms, IdxSearchHandle* out) {
  return Guarded([&]() -> IDXSTATUS {
    if (expression == nullptr || matches == nullptr || results == nullptr || terms == nullptr ||
        out == nullptr)
      return IDX_E_BAD_ARGUMENT;
    *out = nullptr;
    IdxSearch* s = nullptr;
    IDXSTATUS st = BeginSearch(folder, ranking != nullptr ? ranking : "", expression, kSearchLimit,
                               matches, results, terms, &s);
    if (st != IDX_OK) return st;
    if (*matches == 0 && IndexBusy(s)) {
      FinishSearch(s);
      return IDX_E_INDEX_BUSY;
    }
    *out = s;
    return IDX_OK;
  });
}

IDXSTATUS IdxGetSearchTerm(IdxSearchHandle s, int32_t index, char* buffer, uint32_t size,
                           uint32_t* length, int32_t* count) {
  return Guarded([&]() -> IDXSTATUS {
    if (!IsLiveSearch(s) || buffer == nullptr || length == nullptr || count == nullptr)
      return IDX_E_BAD_ARGUMENT;
    std::string text;
    int32_t n = 0;
    if (index < 0 || lms_GetTerm(s->search, static_cast<uint32_t>(index), &text, &n) != kLmsOk)
      return IDX_E_TERM_RANGE;
    *length = static_cast<uint32_t>(text.size() + 1);
    *count = n;
    if (size == 0 || size < *length) return IDX_E_BUFFER_TOO_SMALL;
    CopyText(text, buffer, size);
    return IDX_OK;
  });
}

IDXSTATUS IdxGetSearchResult(IdxSearchHandle s, int32_t index, void* name, uint32_t name_size,
                             uint32_t* name_length, void* data, uint32_t data_size,
                             uint32_t* data_length, int32_t* time, int32_t* score) {
  return Guarded([&]() -> IDXSTATUS {
    if (!IsLiveSearch(s) || name_length == nullptr || data_length == nullptr || time == nullptr ||
        score == nullptr)
      return IDX_E_BAD_ARGUMENT;
    LmsSearch* ls = s->search;
    // A result refused for a small buffer is delivered once more, by the
    // next call only.
    int rc = lms_GetResult(ls, index == -1 ? kNextResult : static_cast<uint32_t>(index));
    ls->retry = 0;
    if (rc == kLmsOutOfRange) return index == -1 ? IDX_E_NO_MORE_RESULTS : IDX_E_RESULT_RANGE;
    if (rc != kLmsOk) return StatusOf(rc);
    const LmsResultRecord& rec = ls->record;
    *name_length = static_cast<uint32_t>(rec.name.size());
    *data_length = static_cast<uint32_t>(rec.data.size());
    *time = rec.time;
    *score = std::clamp(static_cast<int32_t>(ls->score * 1000.0f), 0, 1000);
    bool name_fits = name != nullptr && name_size != 0 && name_size >= rec.name.size();
    bool data_fits = data != nullptr && data_size != 0 && data_size >= rec.data.size();
    if (name_fits) std::memcpy(name, rec.name.data(), rec.name.size());
    if (data_fits) std::memcpy(data, rec.data.data(), rec.data.size());
    if (!name_fits || !data_fits) {
      ls->retry = 1;
      return IDX_E_BUFFER_TOO_SMALL;
    }
    return IDX_OK;
  });
}

IDXSTATUS IdxEndSearch(IdxSearchHandle s) {
  return Guarded([&]() -> IDXSTATUS {
    if (s == nullptr) return IDX_E_BAD_ARGUMENT;
    return FinishSearch(s);
  });
}
