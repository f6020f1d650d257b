// The person's presence and the threads waiting for the person.
#include "platform/person.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "platform/message.h"

namespace lumora {

namespace {

std::atomic<bool> g_watching{false};
std::mutex g_mu;
// Waiting threads and how many waits each has open (nested modal loops).
std::map<DWORD, int>* g_waiting = new std::map<DWORD, int>;  // guarded by g_mu

}  // namespace

void SetPersonWatching(bool watching) {
  if (g_watching.exchange(watching) != watching) WakePersonWaits();
}

bool PersonWatching() { return g_watching.load(); }

void WakePersonWaits() {
  std::vector<DWORD> threads;
  {
    std::lock_guard<std::mutex> l(g_mu);
    for (const auto& [tid, count] : *g_waiting) threads.push_back(tid);
  }
  for (DWORD tid : threads) PostThreadMessage(tid, WM_NULL, 0, 0);
}

PersonWait::PersonWait() : tid_(CurrentThreadId()) {
  std::lock_guard<std::mutex> l(g_mu);
  ++(*g_waiting)[tid_];
}

PersonWait::~PersonWait() {
  std::lock_guard<std::mutex> l(g_mu);
  auto it = g_waiting->find(tid_);
  if (it != g_waiting->end() && --it->second == 0) g_waiting->erase(it);
}

}  // namespace lumora
