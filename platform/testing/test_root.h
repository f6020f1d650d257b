// Test support: every test runs with a fresh per-user root of its own
// (named by UseRoot, XDG_RUNTIME_DIR unset so that runtime endpoints live in
// the root too), removed after the test. Linked into every test program.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "platform/files/paths.h"

namespace lumora::testing {

// The root of the running test.
const std::string& TestRoot();

// The folder that holds the built programs, libraries and plug-ins.
std::string BinDir();

// Names `root` as the process's root (UseRoot), and its children's, until
// the scope ends; then the root before it again.
class ScopedRoot {
 public:
  explicit ScopedRoot(const std::string& root) : old_(GivenRoot()) { UseRoot(root); }
  ~ScopedRoot() { UseRoot(old_); }
  ScopedRoot(const ScopedRoot&) = delete;
  ScopedRoot& operator=(const ScopedRoot&) = delete;

 private:
  const std::string old_;
};

// Polls `done` every 10 ms until it holds or `timeout` has passed; its last
// answer.
template <typename Done>
bool Eventually(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace lumora::testing
