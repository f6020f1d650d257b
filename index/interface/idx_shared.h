// Internals of the library interface shared by the Idx* exports, the text
// search and the search server: the per-process index object, search and
// enumeration handles, and the status table.
//
// One IdxIndex exists per process (a static object, so that a stale handle
// reads tag 0 instead of freed memory). It lives, with tag kIndexTag, from
// the first successful shared open to the release of its last reference.
// Everybody in the process shares the first opener's folder. A context
// opened for reading only (by searches) is never written through: a writer
// waits (on a condition signalled as references go) until the readers have
// gone and then opens it anew for writing. Such a context outlives its
// last reference, kept for the next search of its folder while its
// generation stays current; a writer's open closes it.
//
// A search holds the guard's reader side when it can take it at once and
// no writer waits for the guard (searches that kept taking it would hold
// the writer off for ever). One that meets a writer holding the writer
// side (a commit, a compaction step) or waiting for it goes without it and reads the last committed generation: its
// snapshot of that instance keeps the instance and its open files, which
// the commit never writes (index_core.h). A writer waits for the searches
// of the generation before the current one before it takes the writer
// side, so that those who wait for the guard never wait behind them.
//
// Lock order: the guard (reader or writer side), then the add lock. The
// object lock (ObjectLock) guards the counts and is never held while
// waiting for the guard.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "index/documents/lms_AddDoc.h"
#include "index/documents/lms_Search.h"
#include "index/file/locks.h"
#include "index/idx_api.h"

struct IdxIndex {
  std::atomic<uint32_t> tag{0};
  lumora::idx::LmsContext* ctx = nullptr;  // guarded by ObjectLock for open/close
  uint16_t references = 0;                 // guarded by ObjectLock
  uint16_t searches = 0;                   // guarded by ObjectLock
  int32_t open_flags = -1;                 // guarded by ObjectLock
  int writers_waiting = 0;                 // guarded by ObjectLock
  std::string folder;                      // set at creation; fixed while it lives
  lumora::idx::SwmrgGuard guard;
  // Held from IdxAddDoc to IdxAddDocEnd by `adder`; recursive like the
  // critical section it stands for, so that the adding thread may commit.
  std::recursive_mutex add_lock;
  std::atomic<std::thread::id> adder{};
  uint32_t doc_locations = 0;  // the adding thread's running word offset
  uint32_t since_flush = 0;    // guarded by add_lock
};

struct IdxSearch {
  lumora::idx::LmsSearch* search = nullptr;
  IdxIndex* index = nullptr;
  bool reader_side = false;  // holds the guard's reader side
};

struct IdxFind {
  lumora::idx::LmsFind* find = nullptr;
  IdxIndex* index = nullptr;
};

namespace lumora::idx {

constexpr uint32_t kIndexTag = 0xD0D0C0DE;
constexpr int32_t kSearchLimit = 200;
// Locations added since the last commit that make IdxAddDocEnd commit.
constexpr uint32_t kFlushLocations = 300000;

// The document layer's code as a status (0xE0040213 for unknown codes).
IDXSTATUS StatusOf(int code);

// Installs the character tables and the fault log once per process.
void EnsureLibraryInit();

// Runs an export body; an allocation failure becomes a status. Engine
// faults (AIdxException*) pass through.
template <typename F>
IDXSTATUS Guarded(F&& body) {
  EnsureLibraryInit();
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return IDX_E_OUT_OF_MEMORY;
  }
}

std::mutex& ObjectLock();
// True for the live index object.
bool IsIndex(const IdxIndex* index);

// The default index folder.
std::string DefaultFolder();

// Takes a reference on the shared object, opening its document context
// with `mode` ("r", "rw", "rw+") when it is the first. `folder` null or
// empty: the object's folder, else the default one. A folder naming
// another index than the living object's gives IDX_E_INDEX_BUSY.
IDXSTATUS SharedOpen(const char* folder, const char* mode, int32_t flags, int tiers,
                     IdxIndex** out);
// Drops one reference; the last closes the context and, when `size` is
// given, reports the folder's size.
void ReleaseReference(IdxIndex* index, uint32_t* size);

// Open, reader side and lms_StartSearch, as IdxStartSearch steps 2-4.
// *out is set only on success.
IDXSTATUS BeginSearch(const char* folder, const std::string& r, const std::string& e, int32_t limit,
                      int32_t* matches, int32_t* results, int32_t* terms, IdxSearch** out);
// True when others than searches hold the object (a writer has it open).
bool IndexBusy(const IdxSearch* search);
// True for a search handle made here and not yet ended.
bool IsLiveSearch(const IdxSearch* search);
// Ends a live search (IdxEndSearch without the null check);
// IDX_E_BAD_ARGUMENT when it is not live.
IDXSTATUS FinishSearch(IdxSearch* search);
// Frees the search and gives back its reader side (when it holds it),
// count and reference.
// REQUIRES: the search is no longer registered as live.
void DropSearch(IdxSearch* search);

}  // namespace lumora::idx
