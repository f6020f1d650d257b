// The main of every test program: each test runs with a fresh per-user root
// of its own (test_root.h), removed after it, and starts in UTC.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>

#include "platform/files/paths.h"
#include "platform/kernel/process.h"
#include "platform/testing/test_root.h"

namespace lumora::testing {

namespace {

std::string g_root;

class RootListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    char tmpl[] = "/tmp/lumora-test-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) abort();
    g_root = tmpl;
    UseRoot(g_root);
    unsetenv("XDG_RUNTIME_DIR");
    // The desktop session's per-user folders too: setup and the start-up
    // program write log-on entries and file types there.
    setenv("XDG_CONFIG_HOME", (g_root + "/xdg-config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/xdg-data").c_str(), 1);
    // Every test starts in UTC, whatever the environment or an earlier
    // test in this process left.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  }
};

// Libraries that read their settings when they are loaded (before main)
// find a root of the process's own, never the user's; each test then gets
// its own root as it starts.
// A plain array: this runs before the program's other globals are built.
char g_load_root[] = "/tmp/lumora-load-XXXXXX";

__attribute__((constructor(101))) void RootForLoading() {
  if (mkdtemp(g_load_root) == nullptr) abort();
  UseRoot(g_load_root);
  unsetenv("XDG_RUNTIME_DIR");
  setenv("XDG_CONFIG_HOME", (std::string(g_load_root) + "/xdg-config").c_str(), 1);
  setenv("XDG_DATA_HOME", (std::string(g_load_root) + "/xdg-data").c_str(), 1);
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_load_root, ec);
  });
}

}  // namespace

const std::string& TestRoot() { return g_root; }

std::string BinDir() { return LUMORA_BIN_DIR; }

}  // namespace lumora::testing

int main(int argc, char** argv) {
  // The background converter of the programs under test runs at the
  // tests' own priority (process.h says why), unless the runner named one.
  setenv(lumora::kBackgroundNiceVariable, "0", 0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new lumora::testing::RootListener);
  return RUN_ALL_TESTS();
}
