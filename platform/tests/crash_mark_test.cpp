// The crash mark: a process that aborts, or faults, writes it; one that is
// disarmed, or ends otherwise, does not.
#include "platform/kernel/crash_mark.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/testing/stack_overflow.h"
#include "platform/testing/test_root.h"

namespace lumora {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerOwnsFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerOwnsFaults = true;
#else
constexpr bool kSanitizerOwnsFaults = false;
#endif
#else
constexpr bool kSanitizerOwnsFaults = false;
#endif

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A stack overflow is a fault too, on the thread that armed the mark and on
// one that took an alternate stack of its own.
TEST(CrashMarkTest, AFaultWritesTheMarkAndAnyOtherEndDoesNot) {
  enum Overflow { kNone, kArmingThread, kOtherThread };
  struct Case {
    const char* what;
    bool disarm;
    int sig;  // 0: a plain exit
    const char* left;
    Overflow overflow = kNone;  // instead of raising sig
  };
  const Case kCases[] = {
      {"abort", false, SIGABRT, "....DEAD"},
      {"bad access", false, SIGSEGV, "....DEAD"},
      {"library's trap", false, SIGTRAP, "....DEAD"},
      {"disarmed", true, SIGABRT, "........"},
      {"killed", false, SIGKILL, "........"},
      {"exit", false, 0, "........"},
      {"stack overflow", false, SIGSEGV, "....DEAD", kArmingThread},
      {"stack overflow on another thread", false, SIGSEGV, "....DEAD", kOtherThread},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = testing::TestRoot() + "/mark";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "........";
    auto end = [&] {
      ASSERT_TRUE(ArmCrashMark(path, 4, "DEAD"));
      if (c.disarm) DisarmCrashMark();
      if (c.sig == 0) std::_Exit(0);
      if (c.overflow == kArmingThread) testing::OverflowStack();
      if (c.overflow == kOtherThread) {
        std::thread([] {
          ASSERT_TRUE(UseCrashStack());
          testing::OverflowStack();
        }).join();
      }
      raise(c.sig);
    };
    if (c.sig == 0) {
      EXPECT_EXIT(end(), ::testing::ExitedWithCode(0), "");
    } else if (c.sig == SIGSEGV && kSanitizerOwnsFaults) {
      // The sanitizer's own fault handler reports the fault, then ends the
      // process its way: what matters here is the mark.
      EXPECT_EXIT(
          end(), [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }, "");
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
