// Signals to the quit message (see brindo_signals.h).
#include "indexer/brindo_signals.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "indexer/brindo_dlg.h"
#include "platform/message.h"

namespace brindo {

namespace {

// Set by the handler; lock-free, so it is safe to touch from a signal.
std::atomic<int> g_signalled{0};
std::atomic<HWND> g_target{0};
std::atomic<bool> g_watching{false};
std::thread* g_watcher = nullptr;

static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnQuitSignal(int) { g_signalled.store(1); }

void Watch() {
  bool posted = false;
  while (g_watching.load()) {
    if (!posted && g_signalled.load() != 0) {
      const HWND target = g_target.load();
      if (target != 0 && PostMessage(target, kBrindoQuit, kQuitCheck, kQuitCheck)) posted = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

void InstallQuitSignals() {
  if (g_watcher != nullptr) return;
  std::signal(SIGINT, OnQuitSignal);
  std::signal(SIGTERM, OnQuitSignal);
  g_watching.store(true);
  g_watcher = new std::thread(Watch);
}

void SetQuitTarget(HWND window) { g_target.store(window); }

void RemoveQuitSignals() {
  if (g_watcher == nullptr) return;
  g_watching.store(false);
  g_watcher->join();
  delete g_watcher;
  g_watcher = nullptr;
  g_target.store(0);
}

}  // namespace brindo
