// Test support: a test that starts other processes ends them, whatever
// failed before, through a ProcessGuard in the scope that waits on them.
// As the guard goes it kills the children it watches that still run and
// every process of this user under the test's root whose program has one
// of its names (those that a started program started in turn), and waits
// until they are gone. Header-only.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/kernel/process.h"
#include "platform/testing/test_root.h"

namespace lumora::testing {

class ProcessGuard {
 public:
  // Program names as FindProcessesByName takes them.
  explicit ProcessGuard(std::vector<std::string> names = {}) : names_(std::move(names)) {}
  // REQUIRES: `child` is declared before the guard, so that it is still
  // unreaped, and its pid still its own, when the guard ends it.
  explicit ProcessGuard(Process& child, std::vector<std::string> names = {})
      : ProcessGuard(std::move(names)) {
    Watch(child);
  }
  ProcessGuard(const ProcessGuard&) = delete;
  ProcessGuard& operator=(const ProcessGuard&) = delete;
  ~ProcessGuard() { EndAll(); }

  // REQUIRES: as for the constructor.
  void Watch(Process& child) { children_.push_back(&child); }

  // Ends them now; true once none is left.
  bool EndAll() {
    bool ended = true;
    for (Process* child : children_) {
      if (child->Wait(0) != WAIT_TIMEOUT) continue;
      EndProcess(child->pid());
      ended = child->Wait(kWaitMs) == WAIT_OBJECT_0 && ended;
    }
    const auto none_left = [this] {
      bool none = true;
      for (const std::string& name : names_) {
        for (pid_t pid : FindProcessesByName(name)) {
          EndProcess(pid);
          none = false;
        }
      }
      return none;
    };
    return Eventually(none_left, std::chrono::milliseconds(kWaitMs)) && ended;
  }

 private:
  static constexpr DWORD kWaitMs = 10000;

  std::vector<std::string> names_;
  std::vector<Process*> children_;
};

}  // namespace lumora::testing
