// The search server's own parts, behind StartRPCServer/StopRPCServer
// (idx_api.h): the table of searches that clients hold, and the guard that
// turns whatever the index functions throw into a status. Not exported:
// tests reach them through the object library.
//
// The table hands each search a 32-bit id (never 0, not reused until the
// counter wraps) and remembers the calling process by (pid, start time). A
// search whose caller has gone is ended by Reap, which the server runs at
// every call and on a timer. An id the table did not hand out, or one
// already ended, finds nothing, so a client can never make the server use
// memory it did not give out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "index/idx_api.h"

namespace lumora::idx {

class SearchTable {
 public:
  // Identity of a live process (its start time), nullopt once it is gone.
  using ProcessProbe = std::function<std::optional<unsigned long long>(int32_t pid)>;
  using Ender = std::function<IDXSTATUS(IdxSearchHandle)>;

  static constexpr size_t kMaxLive = 256;

  struct Entry {
    std::mutex mu;  // held while an index function runs on `search`
    IdxSearchHandle search = nullptr;
    bool ended = false;  // guarded by mu
    int32_t pid = 0;
    std::optional<unsigned long long> started;  // the caller's start time
  };

  // The default probe reads the process table; the default ender is
  // IdxEndSearch.
  SearchTable();
  SearchTable(ProcessProbe probe, Ender ender);
  SearchTable(const SearchTable&) = delete;
  SearchTable& operator=(const SearchTable&) = delete;

  // Holds a place for a search about to start; false when kMaxLive searches
  // live or are being started.
  bool Reserve();
  // Gives back a place that Reserve held, when the search did not start.
  void Unreserve();
  // Enters a started search of process `pid` in a place that Reserve held;
  // returns its id.
  uint32_t Insert(IdxSearchHandle search, int32_t pid);

  // The live entry of `id`, or null. REQUIRES for its use: lock entry->mu
  // and check entry->ended (an End or a Reap may have come in between).
  std::shared_ptr<Entry> Find(uint32_t id);
  // Removes `id` and ends its search after calls in progress on it;
  // nullopt when the id names no live search.
  std::optional<IDXSTATUS> End(uint32_t id);
  // Ends the searches whose caller has gone; returns how many.
  size_t Reap();
  // Ends every search; returns how many.
  size_t EndAll();

  size_t Live();

 private:
  void Finish(const std::shared_ptr<Entry>& e, IDXSTATUS* status);

  ProcessProbe probe_;
  Ender ender_;
  std::mutex mu_;
  std::map<uint32_t, std::shared_ptr<Entry>> live_;  // guarded by mu_
  size_t reserved_ = 0;                              // guarded by mu_
  uint32_t next_id_ = 1;                             // guarded by mu_
};

// Runs an index function: its result, or the status for what it threw
// (0xE0040217 for exhausted memory, 0xE0040200 for anything else).
IDXSTATUS GuardedIdxCall(const std::function<IDXSTATUS()>& call) noexcept;

// The server's table.
SearchTable& ServerSearches();

// Period of the server's timed reaping, in ms (default 5000); tests shorten
// it. Takes effect at the next wake of the reaper.
void SetSearchReapInterval(uint32_t ms);

}  // namespace lumora::idx
