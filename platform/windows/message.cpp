// Per-thread message queues: posting, synchronous sends between threads,
// the retrieval order of GetMessage, timers on the process's clock.
#include "platform/windows/message.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/kernel/clock.h"
#include "platform/windows/window_internal.h"

namespace lumora::internal {

std::mutex g_windows_mu;
std::map<HWND, std::shared_ptr<WindowRecord>>* g_windows =
    new std::map<HWND, std::shared_ptr<WindowRecord>>;
std::map<DWORD, std::weak_ptr<ThreadQueue>>* g_queues =
    new std::map<DWORD, std::weak_ptr<ThreadQueue>>;

namespace {

constexpr UINT kMinTimerMs = 10;
constexpr UINT kFirstThreadTimerId = 0x7F00;

void Complete(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
  if (!sm->reply_to) return;
  std::lock_guard<std::mutex> l(sm->reply_to->mu);
  if (sm->done) return;
  sm->done = true;
  sm->result = result;
  sm->reply_to->cv.notify_all();
}

// Set as the thread's queue ends. A trivially destructible flag stays
// readable after the holder is gone: in the thread's later thread-local
// destructors and, for the main thread, in the process's exit handlers,
// which run after its thread-locals are destroyed.
thread_local bool t_queue_ended = false;

// Ends the queue with its thread: waiting senders get 0, the thread's
// windows are forgotten without their procedures being called.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    t_queue_ended = true;
    if (!queue) return;
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard<std::mutex> l(queue->mu);
      queue->alive = false;
      pending.swap(queue->incoming);
      queue->posted.clear();
      queue->timers.clear();
    }
    for (auto& sm : pending) Complete(sm, 0);
    std::vector<HWND> owned;
    {
      std::lock_guard<std::mutex> l(g_windows_mu);
      g_queues->erase(queue->tid);
      for (auto it = g_windows->begin(); it != g_windows->end();) {
        if (it->second->queue == queue) {
          owned.push_back(it->first);
          it = g_windows->erase(it);
        } else {
          ++it;
        }
      }
    }
    for (HWND h : owned) UnpublishWindowEndpoint(h);
    UnpublishThreadEndpoint(queue->tid);
  }
};

thread_local QueueHolder t_holder;

void Wake(ThreadQueue& q, std::unique_lock<std::mutex>& lock) {
  q.cv.notify_all();
  lock.unlock();
}

bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
  if (m.message == WM_QUIT) return true;
  if (min != 0 || max != 0) {
    if (m.message < min || m.message > max) return false;
  }
  if (filter == 0) return true;
  if (filter == kThreadMessagesOnly) return m.hwnd == 0;
  return m.hwnd == filter || IsDescendant(filter, m.hwnd);
}

DWORD MessageTime() { return static_cast<DWORD>(GetClock()->NowMs()); }

void RunSent(const std::shared_ptr<ThreadQueue>& me, const std::shared_ptr<SentMessage>& sm) {
  me->in_send.push_back(sm);
  LRESULT r = RunWindowHandler(sm->hwnd, sm->message, sm->wparam, sm->lparam);
  me->in_send.pop_back();
  Complete(sm, r);
}

// Runs every message sent to `q`'s thread that is waiting, oldest first,
// with `lk` (which holds q->mu) released while each runs.
void RunWaitingSent(const std::shared_ptr<ThreadQueue>& q, std::unique_lock<std::mutex>& lk) {
  while (!q->incoming.empty()) {
    auto sm = q->incoming.front();
    q->incoming.pop_front();
    lk.unlock();
    RunSent(q, sm);
    lk.lock();
  }
}

// Takes the next message into *out. With `wait` blocks until one comes.
// Returns false when there is none (only without `wait`).
bool NextMessage(MSG* out, HWND filter, UINT min, UINT max, UINT remove, bool wait) {
  auto q = CurrentQueue();
  std::unique_lock<std::mutex> lk(q->mu);
  for (;;) {
    RunWaitingSent(q, lk);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (!Matches(*it, filter, min, max)) continue;
      *out = *it;
      if (remove & PM_REMOVE) q->posted.erase(it);
      return true;
    }
    if (q->quit) {
      *out = MSG{0, WM_QUIT, static_cast<WPARAM>(q->quit_code), 0, MessageTime(), {0, 0}};
      if (remove & PM_REMOVE) q->quit = false;
      return true;
    }
    const uint64_t now = GetClock()->NowMs();
    Timer* next = nullptr;
    uint64_t earliest = UINT64_MAX;
    for (Timer& t : q->timers) {
      earliest = std::min(earliest, t.due_ms);
      if (t.due_ms > now) continue;
      MSG m{t.hwnd, WM_TIMER, t.id, 0, 0, {0, 0}};
      if (!Matches(m, filter, min, max)) continue;
      if (next == nullptr || t.due_ms < next->due_ms ||
          (t.due_ms == next->due_ms && t.seq < next->seq)) {
        next = &t;
      }
    }
    if (next != nullptr) {
      *out = MSG{next->hwnd, WM_TIMER, next->id, 0, static_cast<DWORD>(now), {0, 0}};
      if (remove & PM_REMOVE) next->due_ms = now + next->interval_ms;
      return true;
    }
    if (!wait) return false;
    GetClock()->WaitUntil(lk, q->cv, earliest);
  }
}

// True when the queue holds something GetMessage would return; runs sent
// messages on the way.
bool HasInput(const std::shared_ptr<ThreadQueue>& q, std::unique_lock<std::mutex>& lk,
              uint64_t* earliest) {
  RunWaitingSent(q, lk);
  if (!q->posted.empty() || q->quit) return true;
  const uint64_t now = GetClock()->NowMs();
  *earliest = UINT64_MAX;
  for (const Timer& t : q->timers) {
    if (t.due_ms <= now) return true;
    *earliest = std::min(*earliest, t.due_ms);
  }
  return false;
}

UINT AddTimer(HWND hwnd, UINT id, UINT elapse_ms, TIMERPROC proc,
              std::function<void(HWND, UINT)> callback) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd != 0) {
    auto rec = FindRecord(hwnd);
    if (!rec) return 0;
    q = rec->queue;
  } else {
    q = CurrentQueue();
  }
  const uint32_t interval = std::max(elapse_ms, kMinTimerMs);
  std::unique_lock<std::mutex> lk(q->mu);
  if (!q->alive) return 0;
  Timer* existing = nullptr;
  for (Timer& t : q->timers) {
    if (t.hwnd == hwnd && t.id == id) existing = &t;
  }
  if (hwnd == 0 && existing == nullptr) {
    // A thread timer gets an id of its own unless it names one it has.
    do {
      id = kFirstThreadTimerId + (q->next_thread_timer_id++ & 0xFF);
    } while (std::any_of(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.hwnd == 0 && t.id == id; }));
  }
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.interval_ms = interval;
  t.due_ms = GetClock()->NowMs() + interval;
  t.seq = ++q->timer_seq;
  t.proc = proc;
  t.callback = std::move(callback);
  if (existing != nullptr) {
    *existing = std::move(t);
  } else {
    q->timers.push_back(std::move(t));
  }
  Wake(*q, lk);
  return id == 0 ? 1 : id;
}

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (t_queue_ended) {
    // The thread's queue has ended: one of the call's own, which nobody can
    // reach, so that a send still waits for its answer and a wait sees
    // nothing arrive.
    auto q = std::make_shared<ThreadQueue>(CurrentThreadId());
    q->alive = false;
    return q;
  }
  if (!t_holder.queue) {
    auto q = std::make_shared<ThreadQueue>(CurrentThreadId());
    std::lock_guard<std::mutex> l(g_windows_mu);
    (*g_queues)[q->tid] = q;
    t_holder.queue = q;
  }
  return t_holder.queue;
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD tid) {
  std::lock_guard<std::mutex> l(g_windows_mu);
  auto it = g_queues->find(tid);
  return it == g_queues->end() ? nullptr : it->second.lock();
}

bool PostToQueue(const std::shared_ptr<ThreadQueue>& q, const MSG& msg,
                 const std::function<void()>& while_held) {
  std::unique_lock<std::mutex> lk(q->mu);
  if (!q->alive) return false;
  q->posted.push_back(msg);
  if (while_held) while_held();
  Wake(*q, lk);
  return true;
}

bool SendLocal(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, uint64_t deadline_ms,
               LRESULT* result) {
  auto rec = FindRecord(hwnd);
  if (!rec) return false;
  auto me = CurrentQueue();
  if (rec->queue == me) {
    *result = RunWindowHandler(hwnd, message, wparam, lparam);
    return true;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->message = message;
  sm->wparam = wparam;
  sm->lparam = lparam;
  sm->reply_to = me;
  {
    std::unique_lock<std::mutex> lk(rec->queue->mu);
    if (!rec->queue->alive) return false;
    rec->queue->incoming.push_back(sm);
    Wake(*rec->queue, lk);
  }
  std::unique_lock<std::mutex> lk(me->mu);
  while (!sm->done) {
    if (!me->incoming.empty()) {
      auto in = me->incoming.front();
      me->incoming.pop_front();
      lk.unlock();
      RunSent(me, in);
      lk.lock();
      continue;
    }
    if (GetClock()->NowMs() >= deadline_ms) return false;
    GetClock()->WaitUntil(lk, me->cv, deadline_ms);
  }
  *result = sm->result;
  return true;
}

bool RunOneIncoming() {
  auto me = CurrentQueue();
  std::shared_ptr<SentMessage> sm;
  {
    std::lock_guard<std::mutex> l(me->mu);
    if (me->incoming.empty()) return false;
    sm = me->incoming.front();
    me->incoming.pop_front();
  }
  RunSent(me, sm);
  return true;
}

void ForgetWindowInQueue(const std::shared_ptr<ThreadQueue>& q, HWND hwnd) {
  std::lock_guard<std::mutex> l(q->mu);
  std::erase_if(q->timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
  // Messages still waiting for a destroyed window go with it: a later window
  // given the same handle must not receive them.
  std::erase_if(q->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

}  // namespace lumora::internal

using namespace lumora::internal;

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (msg == nullptr) return -1;
  NextMessage(msg, hwnd, filter_min, filter_max, PM_REMOVE, true);
  RunGetMessageHooks(msg, PM_REMOVE);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (msg == nullptr) return FALSE;
  if (!NextMessage(msg, hwnd, filter_min, filter_max, remove, false)) {
    CheckHooks();
    return FALSE;
  }
  RunGetMessageHooks(msg, remove & PM_REMOVE);
  return TRUE;
}

BOOL WaitMessage() {
  lumora::WaitForQueueInput(INFINITE);
  return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER) {
    auto q = CurrentQueue();
    TIMERPROC proc = nullptr;
    std::function<void(HWND, UINT)> callback;
    {
      std::lock_guard<std::mutex> l(q->mu);
      for (const Timer& t : q->timers) {
        if (t.hwnd == msg->hwnd && t.id == msg->wParam) {
          proc = t.proc;
          callback = t.callback;
        }
      }
    }
    if (proc != nullptr) {
      proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
      return 0;
    }
    if (callback) {
      callback(msg->hwnd, msg->wParam);
      return 0;
    }
  }
  if (msg->hwnd == 0) return 0;
  return RunWindowHandler(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG m{hwnd, message, wparam, lparam, MessageTime(), {0, 0}};
  if (hwnd == 0) return PostToQueue(CurrentQueue(), m) ? TRUE : FALSE;
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : ChildWindows(0)) PostMessage(h, message, wparam, lparam);
    for (const RemoteWindow& w : ListRemoteWindows(true))
      RemotePost(w.hwnd, message, wparam, lparam);
    return TRUE;
  }
  if (auto rec = FindRecord(hwnd)) return PostToQueue(rec->queue, m) ? TRUE : FALSE;
  return RemotePost(hwnd, message, wparam, lparam) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  if (auto q = FindQueue(thread_id)) {
    return PostToQueue(q, MSG{0, message, wparam, lparam, MessageTime(), {0, 0}}) ? TRUE : FALSE;
  }
  return RemotePostThread(thread_id, message, wparam, lparam) ? TRUE : FALSE;
}

void PostQuitMessage(INT exit_code) {
  auto q = CurrentQueue();
  std::unique_lock<std::mutex> lk(q->mu);
  q->quit = true;
  q->quit_code = exit_code;
  Wake(*q, lk);
}

namespace {

// `timeout_ms`: INFINITE for none. A broadcast gives each window the
// timeout, at most the cross-process bound.
bool SendAny(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, uint32_t timeout_ms,
             LRESULT* result) {
  *result = 0;
  const uint64_t deadline_ms = lumora::DeadlineAfter(timeout_ms);
  if (hwnd == HWND_BROADCAST) {
    const uint32_t bound = std::min(timeout_ms, CrossProcessTimeoutMs());
    for (HWND h : ChildWindows(0)) {
      LRESULT ignored;
      SendLocal(h, message, wparam, lparam, lumora::DeadlineAfter(bound), &ignored);
    }
    for (const RemoteWindow& w : ListRemoteWindows(true)) {
      LRESULT ignored;
      RemoteSend(w.hwnd, message, wparam, lparam, lumora::DeadlineAfter(bound), &ignored);
    }
    return true;
  }
  if (FindRecord(hwnd)) return SendLocal(hwnd, message, wparam, lparam, deadline_ms, result);
  const uint64_t bound = lumora::DeadlineAfter(CrossProcessTimeoutMs());
  return RemoteSend(hwnd, message, wparam, lparam, std::min(deadline_ms, bound), result);
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT r = 0;
  SendAny(hwnd, message, wparam, lparam, INFINITE, &r);
  return r;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT flags,
                           UINT timeout_ms, DWORD* result) {
  LRESULT r = 0;
  const bool ok = SendAny(hwnd, message, wparam, lparam, timeout_ms, &r);
  if (ok && result != nullptr) *result = static_cast<DWORD>(r);
  return ok ? TRUE : FALSE;
}

BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto rec = FindRecord(hwnd);
  if (!rec) {
    if (hwnd == HWND_BROADCAST) return PostMessage(hwnd, message, wparam, lparam);
    return RemotePost(hwnd, message, wparam, lparam) ? TRUE : FALSE;
  }
  if (rec->queue == CurrentQueue()) {
    RunWindowHandler(hwnd, message, wparam, lparam);
    return TRUE;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->message = message;
  sm->wparam = wparam;
  sm->lparam = lparam;
  std::unique_lock<std::mutex> lk(rec->queue->mu);
  if (!rec->queue->alive) return FALSE;
  rec->queue->incoming.push_back(sm);
  Wake(*rec->queue, lk);
  return TRUE;
}

BOOL ReplyMessage(LRESULT result) {
  auto q = CurrentQueue();
  if (q->in_send.empty()) return FALSE;
  auto sm = q->in_send.back();
  if (!sm->reply_to) return FALSE;
  Complete(sm, result);
  return TRUE;
}

BOOL InSendMessage() {
  auto q = CurrentQueue();
  return q->in_send.empty() ? FALSE : TRUE;
}

UINT SetTimer(HWND hwnd, UINT id, UINT elapse_ms, TIMERPROC proc) {
  return AddTimer(hwnd, id, elapse_ms, proc, nullptr);
}

BOOL KillTimer(HWND hwnd, UINT id) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd != 0) {
    auto rec = FindRecord(hwnd);
    if (!rec) return FALSE;
    q = rec->queue;
  } else {
    q = CurrentQueue();
  }
  std::lock_guard<std::mutex> l(q->mu);
  const auto n =
      std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return n > 0 ? TRUE : FALSE;
}

namespace lumora {

DWORD CurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

bool OnMainThread() { return syscall(SYS_gettid) == getpid(); }

DWORD WaitForQueueInput(DWORD timeout_ms) {
  auto q = CurrentQueue();
  const uint64_t deadline = DeadlineAfter(timeout_ms);
  std::unique_lock<std::mutex> lk(q->mu);
  for (;;) {
    uint64_t earliest = UINT64_MAX;
    if (HasInput(q, lk, &earliest)) return WAIT_OBJECT_0;
    if (GetClock()->NowMs() >= deadline) return WAIT_TIMEOUT;
    GetClock()->WaitUntil(lk, q->cv, std::min(deadline, earliest));
  }
}

void RunSentMessages(DWORD timeout_ms) {
  auto q = CurrentQueue();
  const uint64_t deadline = DeadlineAfter(timeout_ms);
  std::unique_lock<std::mutex> lk(q->mu);
  for (;;) {
    RunWaitingSent(q, lk);
    if (GetClock()->NowMs() >= deadline) return;
    GetClock()->WaitUntil(lk, q->cv, deadline);
  }
}

UINT SetTimerCallback(HWND hwnd, UINT id, UINT elapse_ms,
                      std::function<void(HWND, UINT id)> callback) {
  return AddTimer(hwnd, id, elapse_ms, nullptr, std::move(callback));
}

}  // namespace lumora
