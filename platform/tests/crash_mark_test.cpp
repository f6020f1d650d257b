// The crash mark: a process that aborts, or faults, writes it; one that is
// disarmed, or ends otherwise, does not.
#include "platform/kernel/crash_mark.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CrashMarkTest, AFaultWritesTheMarkAndAnyOtherEndDoesNot) {
  struct Case {
    const char* what;
    bool disarm;
    int sig;  // 0: a plain exit
    const char* left;
  };
  const Case kCases[] = {
      {"abort", false, SIGABRT, "....DEAD"},          {"bad access", false, SIGSEGV, "....DEAD"},
      {"library's trap", false, SIGTRAP, "....DEAD"}, {"disarmed", true, SIGABRT, "........"},
      {"killed", false, SIGKILL, "........"},         {"exit", false, 0, "........"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = testing::TestRoot() + "/mark";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "........";
    auto end = [&] {
      ASSERT_TRUE(ArmCrashMark(path, 4, "DEAD"));
      if (c.disarm) DisarmCrashMark();
      if (c.sig == 0) std::_Exit(0);
      raise(c.sig);
    };
    if (c.sig == 0) {
      EXPECT_EXIT(end(), ::testing::ExitedWithCode(0), "");
    } else {
      EXPECT_EXIT(end(), ::testing::KilledBySignal(c.sig), "");
    }
    EXPECT_EQ(ReadAll(path), c.left);
  }
  EXPECT_FALSE(ArmCrashMark(testing::TestRoot() + "/missing/mark", 0, "x"));
  EXPECT_FALSE(
      ArmCrashMark(testing::TestRoot() + "/mark", 0, std::string(kMaxCrashMarkBytes + 1, 'x')));
}

}  // namespace
}  // namespace lumora
