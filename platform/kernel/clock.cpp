// The real and the manual clock, and the process's choice between them.
#include "platform/kernel/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace lumora {

namespace {

RealClock g_real_clock;
std::atomic<Clock*> g_clock{nullptr};

// How long a manual-clock waiter waits in real time before it looks again.
constexpr auto kManualRecheck = std::chrono::milliseconds(5);

}  // namespace

Clock::~Clock() = default;

void Clock::SleepMs(uint64_t ms) {
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(mu);
  const uint64_t deadline = NowMs() + ms;
  while (NowMs() < deadline) WaitUntil(lock, cv, deadline);
}

uint64_t RealClock::NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void RealClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          uint64_t deadline_ms) {
  if (deadline_ms == UINT64_MAX) {
    cv.wait(lock);
    return;
  }
  const uint64_t now = NowMs();
  if (now >= deadline_ms) return;
  cv.wait_for(lock, std::chrono::milliseconds(deadline_ms - now));
}

uint64_t ManualClock::NowMs() {
  std::lock_guard<std::mutex> l(mu_);
  return now_;
}

void ManualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                            uint64_t deadline_ms) {
  {
    std::lock_guard<std::mutex> l(mu_);
    if (now_ >= deadline_ms) return;
    waiters_.insert(&cv);
  }
  cv.wait_for(lock, kManualRecheck);
  std::lock_guard<std::mutex> l(mu_);
  waiters_.erase(waiters_.find(&cv));
}

void ManualClock::Advance(uint64_t ms) {
  std::lock_guard<std::mutex> l(mu_);
  now_ += ms;
  // Notifying under mu_ keeps each cv alive: its waiter must take mu_ to
  // leave WaitUntil.
  for (std::condition_variable* cv : waiters_) cv->notify_all();
}

uint64_t SteppingClock::NowMs() {
  std::lock_guard<std::mutex> l(mu_);
  return now_;
}

void SteppingClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                              uint64_t deadline_ms) {
  if (deadline_ms == UINT64_MAX) {
    cv.wait_for(lock, kManualRecheck);
    return;
  }
  std::lock_guard<std::mutex> l(mu_);
  now_ = std::max(now_, deadline_ms);
}

void SteppingClock::Advance(uint64_t ms) {
  std::lock_guard<std::mutex> l(mu_);
  now_ += ms;
}

Clock* GetClock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c != nullptr ? c : &g_real_clock;
}

void SetClock(Clock* clock) { g_clock.store(clock, std::memory_order_release); }

uint64_t DeadlineAfter(uint32_t timeout_ms) {
  if (timeout_ms == 0xFFFFFFFFu) return UINT64_MAX;
  return GetClock()->NowMs() + timeout_ms;
}

}  // namespace lumora
