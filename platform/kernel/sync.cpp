#include "platform/kernel/sync.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include "platform/kernel/kernel_object.h"
#include "platform/kernel/sync_internal.h"

namespace lumora::kobj {

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

Deadline Deadline::After(DWORD timeout_ms) {
  Deadline d;
  if (timeout_ms == INFINITE) return d;
  d.infinite = false;
  d.at_ns = MonotonicNs() + int64_t{timeout_ms} * 1000000;
  return d;
}

int64_t Deadline::RemainingNs() const {
  if (infinite) return INT64_MAX;
  int64_t left = at_ns - MonotonicNs();
  return left > 0 ? left : 0;
}

namespace {

timespec ToTimespec(int64_t ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

// Sleeps while *word == expected, until woken or the deadline. Shared (not
// private) futexes: the word may sit in memory mapped by other processes.
void FutexWait(uint32_t* word, uint32_t expected, const Deadline& deadline) {
  timespec ts;
  timespec* timeout = nullptr;
  if (!deadline.infinite) {
    int64_t left = deadline.RemainingNs();
    if (left == 0) return;
    ts = ToTimespec(left);
    timeout = &ts;
  }
  syscall(SYS_futex, word, FUTEX_WAIT, expected, timeout, nullptr, 0);
}

void FutexWakeAll(uint32_t* word) {
  syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// ---- Mutex: a robust, process-shared, recursive pthread mutex.

struct MutexState {
  pthread_mutex_t mutex;
};
static_assert(sizeof(MutexState) <= kPayloadOffset - kStateOffset);

void InitMutex(void* state, void*) {
  auto* s = static_cast<MutexState*>(state);
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&s->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

class MutexObject final : public Waitable {
 public:
  explicit MutexObject(std::shared_ptr<SharedBlock> block) : block_(std::move(block)) {}
  ~MutexObject() override {
    if (block_->held.load() > 0) KeepMapped(block_);
  }
  Kind kind() const override { return Kind::kMutex; }
  const void* identity() const override { return block_.get(); }

  DWORD TryTake() override { return Result(pthread_mutex_trylock(mutex())); }
  void GiveBack() override { Release(); }
  DWORD WaitAlone(const Deadline& deadline) override {
    if (deadline.infinite) return Result(pthread_mutex_lock(mutex()));
    timespec abs = ToTimespec(deadline.at_ns);
    return Result(pthread_mutex_clocklock(mutex(), CLOCK_MONOTONIC, &abs));
  }
  bool Release() {
    if (pthread_mutex_unlock(mutex()) != 0) {
      SetLastError(ERROR_NOT_OWNER);
      return false;
    }
    --block_->held;
    return true;
  }

 private:
  pthread_mutex_t* mutex() { return &static_cast<MutexState*>(block_->state())->mutex; }

  DWORD Result(int rc) {
    switch (rc) {
      case 0:
        ++block_->held;
        return WAIT_OBJECT_0;
      case EOWNERDEAD:
        // The holder died: the mutex is ours now; its data may be half-made.
        pthread_mutex_consistent(mutex());
        ++block_->held;
        return WAIT_ABANDONED;
      case EBUSY:
      case ETIMEDOUT:
        return WAIT_TIMEOUT;
      default:
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
  }

  std::shared_ptr<SharedBlock> block_;
};

// ---- Event: a flag and a wake-up sequence, both futex words.
//
// A waiter counts itself in `sleepers` before it sleeps on seq and out after;
// SetEvent makes the wake-up call only when someone is counted in. Both
// sides use sequentially consistent operations: a setter that reads no
// sleeper has bumped seq before the waiter counted itself in, so the
// waiter's sleep on the seq it saw returns at once and it takes the event.
// A waiter killed in its sleep stays counted: setters then wake always.

struct EventState {
  uint32_t signaled;
  uint32_t seq;  // bumped on every SetEvent; waiters sleep on it
  uint32_t manual;
  uint32_t sleepers;  // waiters between counting in before a sleep and out
};
static_assert(sizeof(EventState) <= kPayloadOffset - kStateOffset);

struct EventInit {
  bool manual;
  bool initial;
};

void InitEvent(void* state, void* arg) {
  auto* s = static_cast<EventState*>(state);
  auto* init = static_cast<EventInit*>(arg);
  s->manual = init->manual ? 1 : 0;
  s->signaled = init->initial ? 1 : 0;
}

class EventObject final : public Waitable {
 public:
  explicit EventObject(std::shared_ptr<SharedBlock> block) : block_(std::move(block)) {}
  Kind kind() const override { return Kind::kEvent; }
  const void* identity() const override { return block_.get(); }

  DWORD TryTake() override {
    std::atomic_ref<uint32_t> signaled(state()->signaled);
    if (state()->manual) return signaled.load() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    uint32_t one = 1;
    return signaled.compare_exchange_strong(one, 0) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  void GiveBack() override {
    if (!state()->manual) Set();
  }
  DWORD WaitAlone(const Deadline& deadline) override {
    std::atomic_ref<uint32_t> seq(state()->seq);
    for (;;) {
      uint32_t seen = seq.load();
      if (TryTake() == WAIT_OBJECT_0) return WAIT_OBJECT_0;
      if (deadline.RemainingNs() == 0) return WAIT_TIMEOUT;
      std::atomic_ref<uint32_t> sleepers(state()->sleepers);
      sleepers.fetch_add(1);
      FutexWait(&state()->seq, seen, deadline);
      sleepers.fetch_sub(1);
    }
  }
  void Set() {
    std::atomic_ref<uint32_t>(state()->signaled).store(1);
    std::atomic_ref<uint32_t>(state()->seq).fetch_add(1);
    if (std::atomic_ref<uint32_t>(state()->sleepers).load() != 0) FutexWakeAll(&state()->seq);
  }
  void Reset() { std::atomic_ref<uint32_t>(state()->signaled).store(0); }

 private:
  EventState* state() { return static_cast<EventState*>(block_->state()); }
  std::shared_ptr<SharedBlock> block_;
};

// ---- Semaphore: a count and a wake-up sequence.

struct SemaphoreState {
  int32_t count;
  int32_t maximum;
  uint32_t seq;
};

void InitSemaphore(void* state, void* arg) {
  auto* s = static_cast<SemaphoreState*>(state);
  auto* init = static_cast<SemaphoreState*>(arg);
  s->count = init->count;
  s->maximum = init->maximum;
}

class SemaphoreObject final : public Waitable {
 public:
  explicit SemaphoreObject(std::shared_ptr<SharedBlock> block) : block_(std::move(block)) {}
  Kind kind() const override { return Kind::kSemaphore; }
  const void* identity() const override { return block_.get(); }

  DWORD TryTake() override {
    std::atomic_ref<int32_t> count(state()->count);
    int32_t c = count.load();
    while (c > 0) {
      if (count.compare_exchange_weak(c, c - 1)) return WAIT_OBJECT_0;
    }
    return WAIT_TIMEOUT;
  }
  void GiveBack() override { Release(1, nullptr); }
  DWORD WaitAlone(const Deadline& deadline) override {
    std::atomic_ref<uint32_t> seq(state()->seq);
    for (;;) {
      uint32_t seen = seq.load();
      if (TryTake() == WAIT_OBJECT_0) return WAIT_OBJECT_0;
      if (deadline.RemainingNs() == 0) return WAIT_TIMEOUT;
      FutexWait(&state()->seq, seen, deadline);
    }
  }
  bool Release(LONG n, LONG* previous) {
    if (n <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    std::atomic_ref<int32_t> count(state()->count);
    int32_t c = count.load();
    do {
      if (c > state()->maximum - n) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return false;
      }
    } while (!count.compare_exchange_weak(c, c + n));
    if (previous != nullptr) *previous = c;
    std::atomic_ref<uint32_t>(state()->seq).fetch_add(1);
    FutexWakeAll(&state()->seq);
    return true;
  }

 private:
  SemaphoreState* state() { return static_cast<SemaphoreState*>(block_->state()); }
  std::shared_ptr<SharedBlock> block_;
};

template <typename T>
T* LookupAs(HANDLE h, Kind kind) {
  Object* o = Lookup(h);
  if (o == nullptr || o->kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<T*>(o);
}

// Opens or creates the block and wraps it in a handle.
template <typename T>
HANDLE OpenObject(const char* name, Kind kind, bool create, void (*init)(void*, void*), void* arg,
                  bool* existed) {
  bool was_there = false;
  auto block = SharedBlock::Open(name, kind, create, 0, init, arg, &was_there);
  if (!block) return nullptr;
  if (existed != nullptr) *existed = was_there;
  HANDLE h = Register(std::make_unique<T>(std::move(block)));
  SetLastError(was_there && create ? ERROR_ALREADY_EXISTS : 0);
  return h;
}

}  // namespace

DWORD WaitMany(const std::vector<Waitable*>& objects, bool wait_all, const Deadline& deadline) {
  uint32_t backoff_us = 50;
  for (;;) {
    if (!wait_all) {
      for (size_t i = 0; i < objects.size(); ++i) {
        DWORD r = objects[i]->TryTake();
        if (r != WAIT_TIMEOUT) return r == WAIT_FAILED ? r : r + static_cast<DWORD>(i);
      }
    } else {
      size_t taken = 0;
      DWORD result = WAIT_OBJECT_0;
      for (; taken < objects.size(); ++taken) {
        DWORD r = objects[taken]->TryTake();
        if (r == WAIT_TIMEOUT || r == WAIT_FAILED) {
          result = r;
          break;
        }
        if (r == WAIT_ABANDONED && result == WAIT_OBJECT_0)
          result = WAIT_ABANDONED + static_cast<DWORD>(taken);
      }
      if (taken == objects.size()) return result;
      while (taken > 0) objects[--taken]->GiveBack();
      if (result == WAIT_FAILED) return result;
    }
    int64_t left = deadline.RemainingNs();
    if (left == 0) return WAIT_TIMEOUT;
    int64_t sleep_ns = std::min<int64_t>(left, int64_t{backoff_us} * 1000);
    timespec ts = ToTimespec(sleep_ns);
    nanosleep(&ts, nullptr);
    backoff_us = std::min<uint32_t>(backoff_us * 2, kMaxPollIntervalUs);
  }
}

}  // namespace lumora::kobj

using lumora::kobj::Deadline;
using lumora::kobj::EventInit;
using lumora::kobj::EventObject;
using lumora::kobj::Kind;
using lumora::kobj::MutexObject;
using lumora::kobj::SemaphoreObject;
using lumora::kobj::SemaphoreState;
using lumora::kobj::Waitable;

HANDLE CreateMutex(void*, BOOL initial_owner, const char* name) {
  bool existed = false;
  HANDLE h = lumora::kobj::OpenObject<MutexObject>(name, Kind::kMutex, true,
                                                   lumora::kobj::InitMutex, nullptr, &existed);
  if (h != nullptr && initial_owner && !existed) {
    static_cast<MutexObject*>(lumora::kobj::Lookup(h))->TryTake();
  }
  return h;
}

HANDLE OpenMutex(DWORD, BOOL, const char* name) {
  return lumora::kobj::OpenObject<MutexObject>(name, Kind::kMutex, false, nullptr, nullptr,
                                               nullptr);
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto* m = lumora::kobj::LookupAs<MutexObject>(mutex, Kind::kMutex);
  return m != nullptr && m->Release() ? TRUE : FALSE;
}

HANDLE CreateEvent(void*, BOOL manual_reset, BOOL initial_state, const char* name) {
  EventInit init{manual_reset != FALSE, initial_state != FALSE};
  return lumora::kobj::OpenObject<EventObject>(name, Kind::kEvent, true, lumora::kobj::InitEvent,
                                               &init, nullptr);
}

HANDLE OpenEvent(DWORD, BOOL, const char* name) {
  return lumora::kobj::OpenObject<EventObject>(name, Kind::kEvent, false, nullptr, nullptr,
                                               nullptr);
}

BOOL SetEvent(HANDLE event) {
  auto* e = lumora::kobj::LookupAs<EventObject>(event, Kind::kEvent);
  if (e == nullptr) return FALSE;
  e->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto* e = lumora::kobj::LookupAs<EventObject>(event, Kind::kEvent);
  if (e == nullptr) return FALSE;
  e->Reset();
  return TRUE;
}

HANDLE CreateSemaphore(void*, LONG initial_count, LONG maximum_count, const char* name) {
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SemaphoreState init{initial_count, maximum_count, 0};
  return lumora::kobj::OpenObject<SemaphoreObject>(name, Kind::kSemaphore, true,
                                                   lumora::kobj::InitSemaphore, &init, nullptr);
}

HANDLE OpenSemaphore(DWORD, BOOL, const char* name) {
  return lumora::kobj::OpenObject<SemaphoreObject>(name, Kind::kSemaphore, false, nullptr, nullptr,
                                                   nullptr);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LONG* previous_count) {
  auto* s = lumora::kobj::LookupAs<SemaphoreObject>(semaphore, Kind::kSemaphore);
  return s != nullptr && s->Release(release_count, previous_count) ? TRUE : FALSE;
}

namespace {

Waitable* AsWaitable(HANDLE h) {
  lumora::kobj::Object* o = lumora::kobj::Lookup(h);
  auto* w = dynamic_cast<Waitable*>(o);
  if (w == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return w;
}

}  // namespace

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  Waitable* w = AsWaitable(handle);
  if (w == nullptr) return WAIT_FAILED;
  return w->WaitAlone(Deadline::After(timeout_ms));
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<Waitable*> objects;
  for (DWORD i = 0; i < count; ++i) {
    Waitable* w = AsWaitable(handles[i]);
    if (w == nullptr) return WAIT_FAILED;
    for (Waitable* seen : objects) {
      if (seen->identity() == w->identity()) {  // one object twice: never all free at once
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
    }
    objects.push_back(w);
  }
  return lumora::kobj::WaitMany(objects, wait_all != FALSE, Deadline::After(timeout_ms));
}

BOOL CloseHandle(HANDLE handle) {
  if (!lumora::kobj::Unregister(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
