// Signals to a quit message (see quit_signals.h).
#include "platform/windows/quit_signals.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/windows/message.h"

namespace lumora {

namespace {

// Set by the handler; lock-free, so it is safe to touch from a signal.
std::atomic<int> g_signalled{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct Target {
  HWND window = 0;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};

std::mutex g_mu;
Target g_target;  // guarded by g_mu
std::atomic<bool> g_watching{false};
std::thread* g_watcher = nullptr;  // guarded by g_mu

extern "C" void OnQuitSignal(int) { g_signalled.store(1); }

void Watch() {
  bool posted = false;
  while (g_watching.load()) {
    if (!posted && g_signalled.load() != 0) {
      Target target;
      {
        std::lock_guard<std::mutex> lock(g_mu);
        target = g_target;
      }
      if (target.window != 0 &&
          PostMessage(target.window, target.message, target.wparam, target.lparam)) {
        posted = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

void InstallQuitSignals() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_watcher != nullptr) return;
  std::signal(SIGINT, OnQuitSignal);
  std::signal(SIGTERM, OnQuitSignal);
  g_watching.store(true);
  g_watcher = new std::thread(Watch);
}

void SetQuitTarget(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_target = Target{window, message, wparam, lparam};
}

void RemoveQuitSignals() {
  std::thread* watcher;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    watcher = g_watcher;
    g_watcher = nullptr;
    g_target = Target{};
  }
  if (watcher == nullptr) return;
  g_watching.store(false);
  watcher->join();
  delete watcher;
}

}  // namespace lumora
