// The wait that runs the calling thread's messages; see message_wait.h.
#include "platform/windows/message_wait.h"

#include <algorithm>

#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/windows/message.h"
#include "platform/windows/window_internal.h"

namespace lumora {

namespace {

// Blocks until the calling thread's queue holds something the wait acts on
// (a sent message, a wake and, unless `sent_only`, posted input, a quit or
// a due timer) or until deadline_ms. Takes the wake; runs nothing.
void BlockForInput(uint64_t deadline_ms, bool sent_only) {
  auto q = internal::CurrentQueue();
  std::unique_lock<std::mutex> lk(q->mu);
  for (;;) {
    if (!q->incoming.empty()) return;
    if (q->wait_woken) {
      q->wait_woken = false;
      return;
    }
    const uint64_t now = GetClock()->NowMs();
    uint64_t wake_at = deadline_ms;
    if (!sent_only) {
      if (!q->posted.empty() || q->quit) return;
      for (const internal::Timer& t : q->timers) {
        if (t.due_ms <= now) return;
        wake_at = std::min(wake_at, t.due_ms);
      }
    }
    if (now >= deadline_ms) return;
    GetClock()->WaitUntil(lk, q->cv, wake_at);
  }
}

}  // namespace

MessageWaitEnd WaitRunningMessages(const MessageWait& wait) {
  {
    auto q = internal::CurrentQueue();
    std::lock_guard<std::mutex> l(q->mu);
    q->wait_woken = false;  // a wake before this wait concerns none of its state
  }
  uint64_t deadline = DeadlineAfter(wait.timeout_ms);
  bool holding_quit = false;
  INT quit_code = 0;
  const auto end = [&](MessageWaitEnd how) {
    if (holding_quit) PostQuitMessage(quit_code);  // for the thread's own loop
    return how;
  };
  for (;;) {
    if (wait.object != nullptr) {
      const DWORD r = WaitForSingleObject(wait.object, 0);
      if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return end(MessageWaitEnd::kSignalled);
      if (r == WAIT_FAILED) return end(MessageWaitEnd::kFailed);
    }
    if (wait.done && wait.done()) return end(MessageWaitEnd::kDone);

    bool ran = false;
    if (holding_quit) {
      while (internal::RunOneIncoming()) ran = true;
    } else {
      MSG msg;
      bool dispatched = false;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          holding_quit = true;
          quit_code = static_cast<INT>(msg.wParam);
          if (wait.on_quit == MessageWait::Quit::kEndAtQuit) return end(MessageWaitEnd::kQuit);
          break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        dispatched = true;
      }
      if (dispatched && wait.restart_after_messages) deadline = DeadlineAfter(wait.timeout_ms);
      ran = dispatched || holding_quit;
    }
    // What ran may have ended the wait: look again before sleeping.
    if (ran) continue;

    const uint64_t now = GetClock()->NowMs();
    if (now >= deadline) return end(MessageWaitEnd::kTimedOut);
    if (wait.object != nullptr) {
      const DWORD slice = static_cast<DWORD>(std::min<uint64_t>(kObjectSliceMs, deadline - now));
      const DWORD r = WaitForSingleObject(wait.object, slice);
      if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return end(MessageWaitEnd::kSignalled);
      if (r == WAIT_FAILED) return end(MessageWaitEnd::kFailed);
    } else {
      BlockForInput(deadline, holding_quit);
    }
  }
}

void WakeMessageWait(DWORD thread_id) {
  auto q = internal::FindQueue(thread_id);
  if (!q) return;
  std::lock_guard<std::mutex> l(q->mu);
  q->wait_woken = true;
  q->cv.notify_all();
}

}  // namespace lumora
