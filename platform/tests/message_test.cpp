#include "platform/windows/message.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include "platform/coding.h"
#include "platform/files/paths.h"
#include "platform/kernel/clock.h"
#include "platform/testing/scoped_clock.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"
#include "platform/windows/window_internal.h"

namespace lumora {
namespace {

// A thread that owns one window and runs the ordinary message loop until
// WM_QUIT; it keeps the loop's exit code.
class WindowThread {
 public:
  explicit WindowThread(WindowHandler handler) {
    std::promise<HWND> made;
    auto ready = made.get_future();
    thread_ = std::thread([this, &made, handler] {
      tid_ = CurrentThreadId();
      made.set_value(CreateWindowWithHandler("TestWindow", "test", 0, 0, 0, handler));
      MSG msg;
      while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
      exit_code_ = static_cast<int>(msg.wParam);
    });
    hwnd_ = ready.get();
  }
  ~WindowThread() {
    if (thread_.joinable()) {
      PostThreadMessage(tid_, WM_QUIT, 0, 0);
      thread_.join();
    }
  }
  int Join() {
    thread_.join();
    return exit_code_;
  }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }

 private:
  std::thread thread_;
  HWND hwnd_ = 0;
  std::atomic<DWORD> tid_{0};
  int exit_code_ = -1;
};

TEST(MessageTest, SendAcrossThreadsReturnsHandlerResultAndQuitEndsLoop) {
  std::atomic<DWORD> ran_on{0};
  WindowThread t([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_APP + 1) {
      ran_on = CurrentThreadId();
      return static_cast<LRESULT>(w + l);
    }
    if (m == WM_APP + 2) PostQuitMessage(static_cast<INT>(w));
    return DefWindowProc(h, m, w, l);
  });
  EXPECT_EQ(SendMessage(t.hwnd(), WM_APP + 1, 40, 2), 42);
  EXPECT_EQ(ran_on.load(), t.tid());
  EXPECT_NE(ran_on.load(), CurrentThreadId());
  ASSERT_TRUE(PostMessage(t.hwnd(), WM_APP + 2, 17, 0));
  EXPECT_EQ(t.Join(), 17);
}

TEST(MessageTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  HWND mine = CreateWindowWithHandler("Main", "main", 0, 0, 0,
                                      [](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
                                        return m == WM_APP + 3 ? static_cast<LRESULT>(w * 2) : 0;
                                      });
  WindowThread t([mine](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Asks the sender's window while the sender waits for this reply.
    if (m == WM_APP + 1) return SendMessage(mine, WM_APP + 3, w, 0) + 1;
    return DefWindowProc(h, m, w, l);
  });
  EXPECT_EQ(SendMessage(t.hwnd(), WM_APP + 1, 10, 0), 21);
  DestroyWindow(mine);
}

TEST(MessageTest, ReplyMessageReleasesSenderBeforeHandlerEnds) {
  std::latch sender_back(1);
  WindowThread t([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_APP + 1) {
      EXPECT_TRUE(InSendMessage());
      EXPECT_TRUE(ReplyMessage(99));
      sender_back.wait();  // only possible because the sender is released
      return 5;
    }
    return DefWindowProc(h, m, w, l);
  });
  EXPECT_EQ(SendMessage(t.hwnd(), WM_APP + 1, 0, 0), 99);
  sender_back.count_down();
  EXPECT_FALSE(ReplyMessage(1));  // not inside a sent message
}

TEST(MessageTest, SendMessageTimeoutGivesUpOnThreadThatDoesNotPump) {
  std::latch release(1);
  std::promise<HWND> made;
  std::thread busy([&] {
    made.set_value(CreateWindowWithHandler("Busy", "busy", 0, 0, 0, nullptr));
    release.wait();
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  });
  HWND h = made.get_future().get();
  DWORD result = 7;
  EXPECT_FALSE(SendMessageTimeout(h, WM_APP, 0, 0, SMTO_NORMAL, 30, &result));
  EXPECT_EQ(result, 7u);
  release.count_down();
  busy.join();
}

// A thread waiting for a peer answers what the peer sends it meanwhile, and
// leaves what was posted for its loop. The wait's time passes only once the
// send was answered, so the send cannot have been run after the wait.
TEST(MessageTest, RunSentMessagesAnswersSendsAndLeavesPostsQueued) {
  ManualClock clock(1000);
  lumora::testing::ScopedClock scoped_clock(&clock);
  std::vector<UINT> handled;  // only the waiting thread writes it
  HWND h = CreateWindowWithHandler("Waiter", "waiter", 0, 0, 0,
                                   [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                                     if (m >= WM_APP) handled.push_back(m);
                                     return m == WM_APP + 1 ? 42 : 0;
                                   });
  ASSERT_TRUE(PostMessage(h, WM_APP + 2, 0, 0));
  LRESULT answer = 0;
  std::thread peer([&] {
    answer = SendMessage(h, WM_APP + 1, 0, 0);
    clock.Advance(1000);
  });
  RunSentMessages(1000);
  peer.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(handled, std::vector<UINT>{WM_APP + 1});
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 2));
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  DestroyWindow(h);
}

// Code that runs after a thread's queue has ended (a later thread-local's
// destructor here; the process's exit handlers for the main thread) still
// posts, waits and sends safely: its queue takes nothing.
TEST(MessageTest, AThreadWhoseQueueHasEndedStillSendsAndWaits) {
  std::atomic<int> posted{-1};
  std::atomic<LRESULT> answer{0};
  std::atomic<bool> ran{false};
  WindowThread peer([](HWND, UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_APP ? 5 : 0; });
  const HWND target = peer.hwnd();
  std::thread([&] {
    struct Late {
      std::function<void()> work;
      ~Late() { work(); }
    };
    // Made before the queue, so destroyed after it.
    thread_local Late late;
    late.work = [&] {
      posted = PostMessage(0, WM_APP, 0, 0);
      RunSentMessages(0);
      answer = SendMessage(target, WM_APP, 0, 0);
      ran = true;
    };
    ASSERT_TRUE(PostMessage(0, WM_APP, 0, 0));
  }).join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(posted, FALSE);
  EXPECT_EQ(answer, 5);
}

// A broadcast waits for a window that does not answer for the caller's
// time-out, at most the cross-process bound. The stepping clock ends
// each wait at its deadline at once, so the clock shows how long it was.
TEST(MessageTest, BroadcastWaitsForEachWindowAtMostTheTimeoutGiven) {
  SteppingClock clock(1000);
  lumora::testing::ScopedClock scoped_clock(&clock);
  struct ScopedBound {
    uint32_t kept = internal::CrossProcessTimeoutMs();
    ScopedBound() { SetCrossProcessTimeout(4000); }
    ~ScopedBound() { SetCrossProcessTimeout(kept); }
  } bound;
  std::latch release(1);
  std::promise<HWND> made;
  std::thread busy([&] {
    made.set_value(CreateWindowWithHandler("Busy", "busy", 0, 0, 0, nullptr));
    release.wait();
  });
  const HWND h = made.get_future().get();
  struct Case {
    UINT timeout_ms;
    uint64_t waited_ms;
  } cases[] = {{30, 30}, {0xFFFFFFFF, 4000}, {9000, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout_ms);
    const uint64_t before = clock.NowMs();
    DWORD result = 0;
    SendMessageTimeout(HWND_BROADCAST, WM_APP, 0, 0, SMTO_NORMAL, c.timeout_ms, &result);
    EXPECT_EQ(clock.NowMs() - before, c.waited_ms);
  }
  release.count_down();
  busy.join();
  EXPECT_FALSE(IsWindow(h));
}

TEST(MessageTest, WindowOfEndedThreadRefusesMessages) {
  HWND h = 0;
  std::thread([&] { h = CreateWindowWithHandler("Gone", "gone", 0, 0, 0, nullptr); }).join();
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_APP, 0, 0));
  EXPECT_EQ(SendMessage(h, WM_APP, 0, 0), 0);
}

TEST(MessageTest, PostedMessagesComeBeforeQuitAndFiltersApply) {
  HWND a = CreateWindowWithHandler("A", "a", 0, 0, 0, nullptr);
  HWND child = CreateWindowWithHandler("Button", "ok", WS_CHILD, a, 1, nullptr);
  HWND b = CreateWindowWithHandler("B", "b", 0, 0, 0, nullptr);
  PostQuitMessage(3);
  PostMessage(b, WM_APP + 1, 0, 0);
  PostMessage(child, WM_USER + 5, 0, 0);
  PostThreadMessage(CurrentThreadId(), WM_USER + 300, 1, 1);
  MSG msg;
  // Filtered peeks take only what they match, and PM_NOREMOVE takes nothing.
  ASSERT_TRUE(PeekMessage(&msg, a, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.hwnd, child);
  ASSERT_TRUE(PeekMessage(&msg, kThreadMessagesOnly, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 300);
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_APP, 0xBFFF, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, b);
  // In posting order for the rest; the quit comes last, with its code.
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 5);
  EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  DestroyWindow(a);
  DestroyWindow(b);
}

// A window endpoint answers a post from inside the queue's hold: a handler
// that ends its process cannot cut off the poster's answer.
TEST(MessageTest, WorkWhileAPostIsHeldEndsBeforeTheMessageIsTaken) {
  std::atomic<bool> held_done{false};
  std::atomic<bool> seen_before_done{false};
  WindowThread t([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_APP + 7) {
      seen_before_done = !held_done.load();
      PostQuitMessage(0);
    }
    return 0;
  });
  auto rec = internal::FindRecord(t.hwnd());
  ASSERT_TRUE(rec);
  const MSG m{t.hwnd(), WM_APP + 7, 0, 0, 0, {0, 0}};
  ASSERT_TRUE(internal::PostToQueue(rec->queue, m, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held_done = true;
  }));
  EXPECT_EQ(t.Join(), 0);
  EXPECT_FALSE(seen_before_done);
}

// A destroyed window's posted messages go with it, so a later window that is
// given the same handle does not receive them.
TEST(MessageTest, MessagesPostedToADestroyedWindowAreDropped) {
  HWND gone = CreateWindowWithHandler("TestWindow", "gone", 0, 0, 0,
                                      [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  HWND stays = CreateWindowWithHandler("TestWindow", "stays", 0, 0, 0,
                                       [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  ASSERT_TRUE(PostMessage(gone, WM_APP + 1, 0, 0));
  ASSERT_TRUE(PostMessage(stays, WM_APP + 2, 0, 0));
  ASSERT_TRUE(DestroyWindow(gone));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, stays);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + 2));
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  DestroyWindow(stays);
}

TEST(MessageTest, TimersFireInDueOrderOnManualClock) {
  ManualClock clock(1000);
  lumora::testing::ScopedClock scoped_clock(&clock);
  HWND h = CreateWindowWithHandler("T", "t", 0, 0, 0, nullptr);
  std::vector<UINT> callbacks;
  ASSERT_EQ(SetTimer(h, 1, 30, nullptr), 1u);
  ASSERT_EQ(SetTimer(h, 2, 20, nullptr), 2u);
  UINT cb = SetTimerCallback(0, 0, 50, [&](HWND, UINT id) { callbacks.push_back(id); });
  ASSERT_NE(cb, 0u);

  struct Step {
    uint64_t advance;
    bool kill_timer_1;
    std::vector<UINT> expected;  // timer ids in the order they come
  } steps[] = {
      {0, false, {}},
      {60, false, {2, 1, cb}},  // due 1020, 1030, 1050
      {25, false, {2}},         // 2 was due again at 1080
      {100, true, {2, cb}},     // 1105 and 1110; 1 is gone
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "advance " << s.advance);
    clock.Advance(s.advance);
    if (s.kill_timer_1) {
      EXPECT_TRUE(KillTimer(h, 1));
    }
    std::vector<UINT> got;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      ASSERT_EQ(msg.message, WM_TIMER);
      got.push_back(msg.wParam);
      DispatchMessage(&msg);
    }
    EXPECT_EQ(got, s.expected);
  }
  EXPECT_EQ(callbacks, (std::vector<UINT>{cb, cb}));
  EXPECT_FALSE(KillTimer(h, 1));
  // The thread's timer outlives the test otherwise, and its callback holds
  // this frame's vector.
  EXPECT_TRUE(KillTimer(0, cb));
  DestroyWindow(h);
}

TEST(MessageTest, GetMessageWakesForTimerWhenClockAdvances) {
  ManualClock clock(0);
  lumora::testing::ScopedClock scoped_clock(&clock);
  std::atomic<bool> armed{false};
  std::thread t([&] {
    SetTimer(0, 0, 100, nullptr);
    armed = true;
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_GE(clock.NowMs(), 100u);
  });
  while (!armed) std::this_thread::yield();
  clock.Advance(99);
  clock.Advance(1);
  t.join();
}

TEST(MessageTest, CopyDataReachesHandlerOfAnotherThread) {
  std::string seen;
  DWORD seen_kind = 0;
  WindowThread t([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_COPYDATA) {
      auto* cds = static_cast<const COPYDATASTRUCT*>(ParamToPointer(l));
      seen_kind = cds->dwData;
      seen.assign(static_cast<const char*>(cds->lpData), cds->cbData);
      return TRUE;
    }
    return DefWindowProc(h, m, w, l);
  });
  const char data[] = "page\0data";
  COPYDATASTRUCT cds{12, sizeof data, data};
  ScopedParam p(&cds);
  EXPECT_EQ(SendMessage(t.hwnd(), WM_COPYDATA, 0, p.param()), TRUE);
  EXPECT_EQ(seen_kind, 12u);
  EXPECT_EQ(seen, std::string(data, sizeof data));
}

TEST(MessageTest, RegisteredMessagesAreSharedBetweenProcesses) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    UINT ids[2] = {RegisterWindowMessage("Alpha"), RegisterWindowMessage("Beta")};
    _exit(write(fds[1], ids, sizeof ids) == sizeof ids ? 0 : 1);
  }
  close(fds[1]);
  UINT theirs[2] = {};
  ASSERT_EQ(read(fds[0], theirs, sizeof theirs), static_cast<ssize_t>(sizeof theirs));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(theirs[0], kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessage("BETA"), theirs[1]);
  EXPECT_EQ(RegisterWindowMessage("alpha"), theirs[0]);
  const UINT gamma = RegisterWindowMessage("Gamma");
  EXPECT_EQ(gamma, kFirstRegisteredMessage + 2);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(std::string(256, 'x').c_str()), 0u);
}

TEST(MessageTest, RegisteredMessagesSurviveATruncatedTrailingRecord) {
  std::string file;
  PutFixed32(&file, 5);
  file += "First";
  PutFixed32(&file, 40);  // a writer died after the length
  file += "Sec";
  const std::string path = RuntimeDir() + "/window-messages";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  close(fd);
  EXPECT_EQ(RegisterWindowMessage("first"), kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessage("Second"), kFirstRegisteredMessage + 1);
}

}  // namespace
}  // namespace lumora
