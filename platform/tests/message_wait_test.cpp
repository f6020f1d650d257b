// The wait that runs a thread's messages: each way it ends, and what runs
// while it waits, on a manual clock that only the test moves.
#include "platform/windows/message_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/testing/scoped_clock.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_internal.h"

namespace lumora {
namespace {

constexpr UINT kCounted = WM_APP + 1;   // posted: counted when dispatched
constexpr UINT kFinishes = WM_APP + 2;  // posted: its handler finishes the job
constexpr UINT kAsked = WM_APP + 3;     // sent: answers 42

// A thread that owns a window and waits with WaitRunningMessages; after the
// wait it takes what is left in its queue.
class Waiter {
 public:
  Waiter(ManualClock* clock, MessageWait wait, bool with_timer) {
    std::promise<void> made;
    auto ready = made.get_future();
    thread_ = std::thread([this, clock, wait, with_timer, &made]() mutable {
      tid = CurrentThreadId();
      window = CreateWindowWithHandler("WaitTest", "", 0, 0, 0,
                                       [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                         if (m == kCounted || m == kFinishes) ++dispatched;
                                         if (m == kFinishes) done = true;
                                         if (m == kAsked) return 42;
                                         return DefWindowProc(h, m, w, l);
                                       });
      if (with_timer) {
        SetTimerCallback(0, 1, 50, [this](HWND, UINT id) {
          ++dispatched;
          done = true;
          KillTimer(0, id);
        });
      }
      start_ms = clock->NowMs();
      wait.done = [this] {
        entered = true;
        return done.load();
      };
      made.set_value();
      result = WaitRunningMessages(wait);
      end_ms = clock->NowMs();
      ended = true;
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          quit_after = static_cast<int>(msg.wParam);
          break;
        }
        ++left_after;
      }
      DestroyWindow(window);
    });
    ready.wait();
  }
  ~Waiter() {
    if (thread_.joinable()) {
      done = true;
      WakeMessageWait(tid);
      thread_.join();
    }
  }
  void Join() { thread_.join(); }
  // True once the wait has taken everything posted to the thread.
  bool QueueTaken() const {
    auto q = internal::FindQueue(tid);
    if (!q) return false;
    std::lock_guard<std::mutex> l(q->mu);
    return q->posted.empty() && !q->quit;
  }

  std::atomic<DWORD> tid{0};
  std::atomic<HWND> window{0};
  std::atomic<bool> entered{false};
  std::atomic<bool> done{false};
  std::atomic<bool> ended{false};
  std::atomic<int> dispatched{0};
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  MessageWaitEnd result = MessageWaitEnd::kFailed;
  int quit_after = -1;  // the code of a WM_QUIT left in the queue
  int left_after = 0;   // other messages left in the queue

 private:
  std::thread thread_;
};

// Moves the clock on in small steps until the wait has ended.
void AdvanceUntilEnded(ManualClock* clock, Waiter* w) {
  EXPECT_TRUE(testing::Eventually([&] {
    if (!w->ended) clock->Advance(100);
    return w->ended.load();
  }));
}

void Finish(Waiter* w) {
  w->done = true;
  WakeMessageWait(w->tid);
}

TEST(MessageWaitTest, EndsAsItsCaseSaysAndRunsMessagesMeanwhile) {
  using Quit = MessageWait::Quit;
  struct Case {
    const char* name;
    DWORD timeout_ms;
    Quit on_quit;
    bool restart;
    bool with_event;
    bool with_timer;
    // The other party, once the wait has begun.
    std::function<void(ManualClock*, Waiter*, HANDLE event)> act;
    MessageWaitEnd end;
    int dispatched;
    uint64_t min_elapsed_ms;  // on the clock, from the wait's start to its end
    int left_after;
    int quit_after;
  };
  const Case kCases[] = {
      {"done from another thread", INFINITE, Quit::kHoldQuit, false, false, false,
       [](ManualClock*, Waiter* w, HANDLE) { Finish(w); }, MessageWaitEnd::kDone, 0, 0, 0, -1},
      {"a dispatched message finishes the job", INFINITE, Quit::kHoldQuit, false, false, false,
       [](ManualClock*, Waiter* w, HANDLE) { PostMessage(w->window, kFinishes, 0, 0); },
       MessageWaitEnd::kDone, 1, 0, 0, -1},
      {"a sent message runs", INFINITE, Quit::kHoldQuit, false, false, false,
       [](ManualClock*, Waiter* w, HANDLE) {
         EXPECT_EQ(SendMessage(w->window, kAsked, 0, 0), 42);
         Finish(w);
       },
       MessageWaitEnd::kDone, 0, 0, 0, -1},
      {"a timer fires", INFINITE, Quit::kHoldQuit, false, false, true,
       [](ManualClock* c, Waiter* w, HANDLE) { AdvanceUntilEnded(c, w); }, MessageWaitEnd::kDone, 1,
       50, 0, -1},
      {"the time-out passes on the clock", 5000, Quit::kHoldQuit, false, false, false,
       [](ManualClock* c, Waiter* w, HANDLE) { AdvanceUntilEnded(c, w); },
       MessageWaitEnd::kTimedOut, 0, 5000, 0, -1},
      {"a dispatched message starts the time-out anew", 1000, Quit::kHoldQuit, true, false, false,
       [](ManualClock* c, Waiter* w, HANDLE) {
         c->Advance(600);
         PostMessage(w->window, kCounted, 0, 0);
         EXPECT_TRUE(testing::Eventually([&] { return w->dispatched == 1; }));
         AdvanceUntilEnded(c, w);
       },
       MessageWaitEnd::kTimedOut, 1, 1600, 0, -1},
      {"the object is signalled", INFINITE, Quit::kHoldQuit, false, true, false,
       [](ManualClock*, Waiter*, HANDLE event) { SetEvent(event); }, MessageWaitEnd::kSignalled, 0,
       0, 0, -1},
      {"a quit is held until done and posted again", INFINITE, Quit::kHoldQuit, false, false, false,
       [](ManualClock*, Waiter* w, HANDLE) {
         PostThreadMessage(w->tid, WM_QUIT, 7, 0);
         EXPECT_TRUE(testing::Eventually([&] { return w->QueueTaken(); }));
         // Held: a posted message waits for the thread's loop, a sent one runs.
         PostMessage(w->window, kCounted, 0, 0);
         EXPECT_EQ(SendMessage(w->window, kAsked, 0, 0), 42);
         Finish(w);
       },
       MessageWaitEnd::kDone, 0, 0, 1, 7},
      {"a quit ends the wait at once", INFINITE, Quit::kEndAtQuit, false, false, false,
       [](ManualClock*, Waiter* w, HANDLE) { PostThreadMessage(w->tid, WM_QUIT, 9, 0); },
       MessageWaitEnd::kQuit, 0, 0, 0, 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    testing::ScopedClock scoped(&clock);
    HANDLE event = c.with_event ? CreateEvent(nullptr, FALSE, FALSE, nullptr) : nullptr;
    MessageWait wait;
    wait.object = event;
    wait.timeout_ms = c.timeout_ms;
    wait.on_quit = c.on_quit;
    wait.restart_after_messages = c.restart;
    {
      Waiter w(&clock, wait, c.with_timer);
      ASSERT_TRUE(testing::Eventually([&] { return w.entered.load(); }));
      c.act(&clock, &w, event);
      w.Join();
      EXPECT_EQ(w.result, c.end);
      EXPECT_EQ(w.dispatched, c.dispatched);
      EXPECT_GE(w.end_ms - w.start_ms, c.min_elapsed_ms);
      EXPECT_EQ(w.left_after, c.left_after);
      EXPECT_EQ(w.quit_after, c.quit_after);
    }
    if (event != nullptr) CloseHandle(event);
  }
}

}  // namespace
}  // namespace lumora
