#include "applib/AThreadWaiter.h"

#include <algorithm>

#include "applib/AMsgQueueClean.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/windows/message.h"

namespace {

// How often a wait looks at the thread's handle while it watches the queue.
constexpr uint64_t kSliceMs = 10;

}  // namespace

AThreadWaiter::AThreadWaiter(HANDLE thread, DWORD timeout_ms, DWORD wake_mask) {
  for (;;) {
    last_wait_ = WaitOnce(thread, timeout_ms, wake_mask);
    if (last_wait_ != WAIT_OBJECT_0 + 1) return;
    AMsgQueueClean clean;
    if (clean.Status() != AMsgQueueClean::Emptied) {
      quit_ = true;
      return;
    }
  }
}

DWORD AThreadWaiter::WaitOnce(HANDLE thread, DWORD timeout_ms, DWORD wake_mask) {
  const uint64_t deadline = lumora::DeadlineAfter(timeout_ms);
  for (;;) {
    const DWORD r = WaitForSingleObject(thread, 0);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return WAIT_OBJECT_0;
    if (r == WAIT_FAILED) return WAIT_FAILED;
    const uint64_t now = lumora::GetClock()->NowMs();
    if (now >= deadline) return WAIT_TIMEOUT;
    const DWORD slice = static_cast<DWORD>(std::min(kSliceMs, deadline - now));
    if (wake_mask != 0) {
      if (lumora::WaitForQueueInput(slice) == WAIT_OBJECT_0) return WAIT_OBJECT_0 + 1;
    } else if (WaitForSingleObject(thread, slice) == WAIT_OBJECT_0) {
      return WAIT_OBJECT_0;
    }
  }
}

AThreadWaiter::WAIT_ENDER AThreadWaiter::WaitEnder() const {
  if (quit_) return Other;
  if (last_wait_ == WAIT_OBJECT_0) return ThreadEnded;
  if (last_wait_ == WAIT_TIMEOUT) return TimedOut;
  return Other;
}
