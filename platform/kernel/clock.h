// The one clock that timers, message waits and time-outs of the platform layer
// read. By default it is the real steady clock; tests install a ManualClock
// and move time on by hand, so that nothing in a test sleeps for real.
//
// Times are milliseconds of a steady clock whose origin is unspecified.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

#include "platform/export.h"

namespace lumora {

class PLATFORM_EXPORT Clock {
 public:
  virtual ~Clock();

  // Milliseconds since an arbitrary origin; never goes back.
  virtual uint64_t NowMs() = 0;

  // Blocks on `cv` (REQUIRES: `lock` held and locking the mutex that guards
  // the caller's condition) until notified, until NowMs() >= deadline_ms, or
  // spuriously. Callers re-check their condition and the time in a loop.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         uint64_t deadline_ms) = 0;

  // Sleeps for `ms` of this clock's time.
  void SleepMs(uint64_t ms);
};

class PLATFORM_EXPORT RealClock final : public Clock {
 public:
  uint64_t NowMs() override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 uint64_t deadline_ms) override;
};

// Time moves only through Advance. Waiters are woken on every Advance; as a
// guard against a wake-up lost between a waiter's check and its wait, a
// waiter also looks again after a few real milliseconds.
class PLATFORM_EXPORT ManualClock final : public Clock {
 public:
  explicit ManualClock(uint64_t start_ms = 1000) : now_(start_ms) {}

  uint64_t NowMs() override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 uint64_t deadline_ms) override;

  void Advance(uint64_t ms);

 private:
  std::mutex mu_;
  uint64_t now_;                                     // guarded by mu_
  std::multiset<std::condition_variable*> waiters_;  // guarded by mu_
};

// Time moves through Advance and through every bounded wait, which ends at
// once with the clock at its deadline: a loop that sleeps between steps runs
// through at full speed and sees its time pass. Unbounded waits look again
// after a few real milliseconds.
class PLATFORM_EXPORT SteppingClock final : public Clock {
 public:
  explicit SteppingClock(uint64_t start_ms = 1000) : now_(start_ms) {}

  uint64_t NowMs() override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 uint64_t deadline_ms) override;

  void Advance(uint64_t ms);

 private:
  std::mutex mu_;
  uint64_t now_;  // guarded by mu_
};

// The process's clock: the real one unless a test has set another. The clock
// set must outlive every use; SetClock(nullptr) restores the real clock.
PLATFORM_EXPORT Clock* GetClock();
PLATFORM_EXPORT void SetClock(Clock* clock);

// A deadline `timeout_ms` from now on the process's clock; INFINITE (all
// bits set) gives UINT64_MAX.
PLATFORM_EXPORT uint64_t DeadlineAfter(uint32_t timeout_ms);

}  // namespace lumora
