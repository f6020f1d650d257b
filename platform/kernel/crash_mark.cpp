// The crash mark (see crash_mark.h). The handler only does what is safe in
// a signal handler: one pwrite of bytes prepared beforehand, then the
// signal's earlier action is put back and the signal raised again.
#include "platform/kernel/crash_mark.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/files/fd.h"

namespace lumora {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];

std::mutex g_mu;  // serialises arming and disarming
// Read by the handler: the file (-1: disarmed), and the mark.
std::atomic<int> g_fd{-1};
char g_bytes[kMaxCrashMarkBytes];
size_t g_size = 0;
off_t g_offset = 0;
bool g_installed = false;  // guarded by g_mu
struct sigaction g_previous[kSignalCount];

// A thread's alternate signal stack: set while the owner lives, taken away
// before its memory goes, at the thread's end.
class AltStack {
 public:
  AltStack() {
    const long wanted = sysconf(_SC_SIGSTKSZ);
    size_ = std::max<size_t>(kMinAltStackBytes, wanted > 0 ? static_cast<size_t>(wanted) : 0);
    memory_ = std::make_unique<char[]>(size_);
    stack_t stack{};
    stack.ss_sp = memory_.get();
    stack.ss_size = size_;
    set_ = sigaltstack(&stack, nullptr) == 0;
  }
  ~AltStack() {
    if (!set_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
  AltStack(const AltStack&) = delete;
  AltStack& operator=(const AltStack&) = delete;
  bool set() const { return set_; }

 private:
  // The handler itself needs little; the rest is room for the C library's
  // own use of the signal frame.
  static constexpr size_t kMinAltStackBytes = 64 * 1024;
  size_t size_ = 0;
  std::unique_ptr<char[]> memory_;
  bool set_ = false;
};

void OnFault(int sig) {
  const int fd = g_fd.exchange(-1);
  if (fd >= 0) {
    // Nothing more can be done about a failed write here.
    const ssize_t written = pwrite(fd, g_bytes, g_size, g_offset);
    (void)written;
  }
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kFaultSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  raise(sig);
}

}  // namespace

bool ArmCrashMark(const std::string& path, uint64_t offset, const std::string& bytes) {
  if (bytes.size() > kMaxCrashMarkBytes) return false;
  UniqueFd fd = OpenFd(path, O_WRONLY);
  if (!fd) return false;
  std::lock_guard<std::mutex> lock(g_mu);
  const int old = g_fd.exchange(-1);
  if (old >= 0) close(old);
  std::memcpy(g_bytes, bytes.data(), bytes.size());
  g_size = bytes.size();
  g_offset = static_cast<off_t>(offset);
  if (!g_installed) {
    struct sigaction action {};
    action.sa_handler = OnFault;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER: an abort raised again from the handler is not held back.
    // SA_ONSTACK: a thread out of stack runs it on its alternate stack.
    action.sa_flags = SA_NODEFER | SA_ONSTACK;
    for (size_t i = 0; i < kSignalCount; ++i) {
      sigaction(kFaultSignals[i], &action, &g_previous[i]);
    }
    g_installed = true;
  }
  g_fd.store(fd.release());
  UseCrashStack();
  return true;
}

bool UseCrashStack() {
  thread_local AltStack stack;
  return stack.set();
}

void DisarmCrashMark() {
  std::lock_guard<std::mutex> lock(g_mu);
  const int fd = g_fd.exchange(-1);
  if (fd >= 0) close(fd);
}

}  // namespace lumora
