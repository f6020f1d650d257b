// The reaper of children that were let go (see child_reaper.h).
//
// Invariant: while `children` is not empty, `running` is true and one
// reaper thread is on its way to look at them; the thread clears `running`
// only in the same hold of the mutex in which it finds the list empty, so
// a child handed over afterwards starts a new thread.
#include "platform/kernel/child_reaper.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace lumora {

namespace {

// How long the reaper looks away at most while a child has no pidfd.
constexpr int kBlindWaitMaxMs = 100;

struct Child {
  pid_t pid;
  UniqueFd pidfd;  // invalid where the kernel has no pidfd_open
};

struct Reaper {
  std::mutex mu;
  std::vector<Child> children;  // guarded by mu
  bool running = false;         // guarded by mu
  // Wakes the thread when a child is handed over; made once, never closed.
  UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
};

// Never destroyed: the thread may still run while the process exits.
Reaper& TheReaper() {
  static auto* reaper = new Reaper;
  return *reaper;
}

// A child made by fork() has none of its parent's children and no reaper
// thread; the mutex is held across fork() so that it is whole on both sides.
void ForkPrepare() { TheReaper().mu.lock(); }
void ForkParent() { TheReaper().mu.unlock(); }
void ForkChild() {
  Reaper& r = TheReaper();
  r.children.clear();
  r.running = false;
  r.mu.unlock();
}

// True once `pid` has been waited for here or by someone else.
bool Ended(pid_t pid) {
  pid_t r;
  do {
    r = waitpid(pid, nullptr, WNOHANG);
  } while (r < 0 && errno == EINTR);
  return r == pid || (r < 0 && errno == ECHILD);
}

void ReapLoop() {
  Reaper& r = TheReaper();
  std::vector<pollfd> fds;
  int blind_wait_ms = 1;
  for (;;) {
    // Without a wake-up descriptor a new child is seen at the next look.
    bool blind = !r.wake;
    fds.clear();
    fds.push_back({r.wake.get(), POLLIN, 0});
    {
      std::lock_guard<std::mutex> lock(r.mu);
      std::erase_if(r.children, [](const Child& c) { return Ended(c.pid); });
      if (r.children.empty()) {
        r.running = false;
        return;
      }
      // Only this thread removes children: the descriptors stay open while
      // it polls them without the mutex.
      for (const Child& c : r.children) {
        if (c.pidfd)
          fds.push_back({c.pidfd.get(), POLLIN, 0});
        else
          blind = true;
      }
    }
    int n = poll(fds.data(), fds.size(), blind ? blind_wait_ms : -1);
    if (n < 0 && errno != EINTR) {
      // The descriptors cannot be waited on: look again after a while.
      n = poll(nullptr, 0, kBlindWaitMaxMs);
    }
    if (blind) blind_wait_ms = std::min(blind_wait_ms * 2, kBlindWaitMaxMs);
    if (n > 0 && (fds[0].revents & POLLIN) != 0) {
      uint64_t count;
      while (read(r.wake.get(), &count, sizeof count) > 0) {
      }
      blind_wait_ms = 1;
    }
  }
}

}  // namespace

void ReapWhenEnded(pid_t pid, UniqueFd pidfd) {
  static std::once_flag fork_handlers;
  std::call_once(fork_handlers, [] { pthread_atfork(ForkPrepare, ForkParent, ForkChild); });
  Reaper& r = TheReaper();
  std::lock_guard<std::mutex> lock(r.mu);
  r.children.push_back({pid, std::move(pidfd)});
  if (r.running) {
    const uint64_t one = 1;
    if (write(r.wake.get(), &one, sizeof one) < 0) {
      // The counter is full, so the thread has a wake-up waiting already.
    }
    return;
  }
  try {
    std::thread(ReapLoop).detach();
    r.running = true;
  } catch (const std::system_error&) {
    // No thread now: the child stays listed, and the next hand-over starts
    // the thread that reaps them all.
  }
}

}  // namespace lumora
