// StopSignal: the server's stop, seen by connection threads that wait on
// workers of their own. Set wakes every registered waiter; a waiter checks
// IsSet under its own mutex after registering, so no stop is missed.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

class StopSignal {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(mu_);
    set_ = true;
    for (auto& [mu, cv] : waiters_) {
      // Taking the waiter's mutex orders this wake-up after its check.
      std::lock_guard<std::mutex> waiter(*mu);
      cv->notify_all();
    }
  }
  void Reset() { set_ = false; }
  bool IsSet() const { return set_; }

  // `cv` is waited on under `mu`. REQUIRES: `mu` not held by the caller.
  void Watch(std::mutex* mu, std::condition_variable* cv) {
    std::lock_guard<std::mutex> lock(mu_);
    waiters_.emplace_back(mu, cv);
  }
  void Unwatch(std::condition_variable* cv) {
    std::lock_guard<std::mutex> lock(mu_);
    waiters_.erase(std::remove_if(waiters_.begin(), waiters_.end(),
                                  [cv](const auto& w) { return w.second == cv; }),
                   waiters_.end());
  }

 private:
  std::mutex mu_;
  std::atomic<bool> set_{false};
  std::vector<std::pair<std::mutex*, std::condition_variable*>> waiters_;  // guarded by mu_
};
