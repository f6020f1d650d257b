#include "platform/kernel/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumora {
namespace {

TEST(ClockTest, ManualClockWakesWaiterOnAdvance) {
  ManualClock clock(100);
  std::mutex mu;
  std::condition_variable cv;
  bool woke = false;
  std::thread waiter([&] {
    std::unique_lock<std::mutex> lock(mu);
    while (clock.NowMs() < 150) clock.WaitUntil(lock, cv, 150);
    woke = true;
  });
  clock.Advance(20);
  EXPECT_EQ(clock.NowMs(), 120u);
  clock.Advance(30);
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.NowMs(), 150u);
}

TEST(ClockTest, SetClockReplacesAndRestores) {
  ManualClock manual(5000);
  SetClock(&manual);
  EXPECT_EQ(GetClock()->NowMs(), 5000u);
  EXPECT_EQ(DeadlineAfter(250), 5250u);
  EXPECT_EQ(DeadlineAfter(0xFFFFFFFFu), UINT64_MAX);
  SetClock(nullptr);
  EXPECT_NE(GetClock(), &manual);
}

}  // namespace
}  // namespace lumora
