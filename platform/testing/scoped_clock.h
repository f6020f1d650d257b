// Test support: the process's clock (platform/kernel/clock.h) pointed at a test's
// clock for the life of one object, and back at the real clock on every way
// out of the scope, a failed ASSERT or an exception included. Declare it
// after the clock it installs, so that the clock outlives it.
#pragma once

#include "platform/kernel/clock.h"

namespace lumora::testing {

class ScopedClock {
 public:
  // REQUIRES: `clock` outlives this object.
  explicit ScopedClock(Clock* clock) { SetClock(clock); }
  ~ScopedClock() { SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace lumora::testing
