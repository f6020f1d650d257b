// The engine's process-local locks.
//
// RwLock (`rwlock`): one per index instance, with writer preference: a
// reader that arrives while a writer waits waits too, so that a stream of
// searches cannot starve a commit. The last reader out wakes one waiting
// writer, or, when none waits, all waiting readers; a writer's unlock does
// the same. A read unlock without a reader or a write unlock without the
// writer is fault 0.
//
// SwmrgGuard: the single-writer/multi-reader guard of a shared index object:
// the writer side waits for "no writer" and "no readers" together.
//
// Across processes the engine shares only the index folder (the dataset's
// lock file and the writer lock, see index_core.h).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lumora::idx {

class RwLock {
 public:
  void ReadLock();
  // -1 when it would have to wait, else 0.
  int TryReadLock();
  void ReadUnlock();
  void WriteLock();
  // -1 when a writer holds it, -2 when readers hold it, else 0 (taken).
  int TryWriteLock();
  void WriteUnlock();

  // For tests: readers holding (> 0), -1 for a writer, 0 free.
  int count() const;
  int waiting_writers() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable writers_;  // guarded by mu_
  std::condition_variable readers_;  // guarded by mu_
  int count_ = 0;                    // guarded by mu_
  int waiting_writers_ = 0;          // guarded by mu_
  int waiting_readers_ = 0;          // guarded by mu_
  uint64_t reader_wakeups_ = 0;      // guarded by mu_
  uint64_t writer_tickets_ = 0;      // guarded by mu_; writers woken, not yet in
};

class SwmrgGuard {
 public:
  // Time-outs in milliseconds; 0xFFFFFFFF waits for ever. True when taken.
  bool WaitToWrite(uint32_t timeout_ms);
  void DoneWriting();
  bool WaitToRead(uint32_t timeout_ms);
  // The reader side when neither a writer holds the guard nor one waits for
  // it; false at once otherwise. For a reader that can do without the
  // guard: readers that keep taking it would hold a waiting writer off.
  bool TryToReadBeforeWriters();
  void DoneReading();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool writer_ = false;     // guarded by mu_
  int readers_ = 0;         // guarded by mu_
  int writers_waiting_ = 0;  // guarded by mu_
};

}  // namespace lumora::idx
