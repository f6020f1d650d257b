// Waiting, inside the platform layer: the interface every waitable kernel
// object gives the wait functions of platform/kernel/sync.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/kernel_object.h"
#include "platform/win_types.h"

namespace lumora::kobj {

// CLOCK_MONOTONIC in nanoseconds.
int64_t MonotonicNs();

struct Deadline {
  bool infinite = true;
  int64_t at_ns = 0;  // CLOCK_MONOTONIC

  static Deadline After(DWORD timeout_ms);
  // Nanoseconds left, 0 once passed; INT64_MAX without a limit.
  int64_t RemainingNs() const;
};

class Waitable : public Object {
 public:
  // Takes the object if it is free now: WAIT_OBJECT_0, WAIT_ABANDONED,
  // WAIT_TIMEOUT (not free) or WAIT_FAILED with the last error set.
  virtual DWORD TryTake() = 0;
  // Undoes one TryTake that succeeded.
  virtual void GiveBack() = 0;
  virtual DWORD WaitAlone(const Deadline& deadline) = 0;
  // The same for every handle to one object.
  virtual const void* identity() const = 0;
};

// Polls `objects` with a bounded back-off (see platform/kernel/sync.h).
DWORD WaitMany(const std::vector<Waitable*>& objects, bool wait_all, const Deadline& deadline);

}  // namespace lumora::kobj
