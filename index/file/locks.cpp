#include "index/file/locks.h"

#include <chrono>

#include "index/AIdxException.h"

namespace lumora::idx {

void RwLock::ReadLock() {
  std::unique_lock<std::mutex> l(mu_);
  if (count_ < 0 || waiting_writers_ > 0 || writer_tickets_ > 0) {
    ++waiting_readers_;
    uint64_t seen = reader_wakeups_;
    readers_.wait(l,
                  [&] { return reader_wakeups_ != seen && count_ >= 0 && writer_tickets_ == 0; });
    --waiting_readers_;
  }
  ++count_;
}

int RwLock::TryReadLock() {
  std::lock_guard<std::mutex> l(mu_);
  if (count_ < 0 || waiting_writers_ > 0 || writer_tickets_ > 0) return -1;
  ++count_;
  return 0;
}

void RwLock::ReadUnlock() {
  std::lock_guard<std::mutex> l(mu_);
  if (count_ < 1) QE4_ABORT(kFaultInternal, "rwlock");
  if (--count_ == 0) {
    if (waiting_writers_ > 0) {
      ++writer_tickets_;
      writers_.notify_one();
    } else if (waiting_readers_ > 0) {
      ++reader_wakeups_;
      readers_.notify_all();
    }
  }
}

void RwLock::WriteLock() {
  std::unique_lock<std::mutex> l(mu_);
  if (count_ != 0 || writer_tickets_ > 0) {
    ++waiting_writers_;
    writers_.wait(l, [&] { return count_ == 0 && writer_tickets_ > 0; });
    --writer_tickets_;
    --waiting_writers_;
  }
  count_ = -1;
}

int RwLock::TryWriteLock() {
  std::lock_guard<std::mutex> l(mu_);
  if (count_ < 0 || writer_tickets_ > 0) return -1;
  if (count_ > 0) return -2;
  count_ = -1;
  return 0;
}

void RwLock::WriteUnlock() {
  std::lock_guard<std::mutex> l(mu_);
  if (count_ != -1) QE4_ABORT(kFaultInternal, "rwlock");
  count_ = 0;
  if (waiting_writers_ > 0) {
    ++writer_tickets_;
    writers_.notify_one();
  } else if (waiting_readers_ > 0) {
    ++reader_wakeups_;
    readers_.notify_all();
  }
}

int RwLock::count() const {
  std::lock_guard<std::mutex> l(mu_);
  return count_;
}

int RwLock::waiting_writers() const {
  std::lock_guard<std::mutex> l(mu_);
  return waiting_writers_;
}

namespace {

template <typename Pred>
bool WaitFor(std::unique_lock<std::mutex>& l, std::condition_variable& cv, uint32_t timeout_ms,
             Pred pred) {
  if (timeout_ms == 0xFFFFFFFF) {
    cv.wait(l, pred);
    return true;
  }
  return cv.wait_for(l, std::chrono::milliseconds(timeout_ms), pred);
}

}  // namespace

bool SwmrgGuard::WaitToWrite(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> l(mu_);
  ++writers_waiting_;
  const bool free = WaitFor(l, cv_, timeout_ms, [&] { return !writer_ && readers_ == 0; });
  --writers_waiting_;
  if (!free) return false;
  writer_ = true;
  return true;
}

void SwmrgGuard::DoneWriting() {
  std::lock_guard<std::mutex> l(mu_);
  writer_ = false;
  cv_.notify_all();
}

bool SwmrgGuard::WaitToRead(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> l(mu_);
  if (!WaitFor(l, cv_, timeout_ms, [&] { return !writer_; })) return false;
  ++readers_;
  return true;
}

bool SwmrgGuard::TryToReadBeforeWriters() {
  std::lock_guard<std::mutex> l(mu_);
  if (writer_ || writers_waiting_ > 0) return false;
  ++readers_;
  return true;
}

void SwmrgGuard::DoneReading() {
  std::lock_guard<std::mutex> l(mu_);
  if (readers_ > 0 && --readers_ == 0) cv_.notify_all();
}

}  // namespace lumora::idx
