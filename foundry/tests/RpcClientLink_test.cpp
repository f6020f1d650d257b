// Tests for RpcClientLink: one restart when a call raises, the status of
// each outcome, and the wait for the process's own server on its clock.
#include "foundry/RpcClientLink.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundry/tests/ARpcTestRuntime.h"
#include "platform/kernel/clock.h"

namespace {

using Status = RpcClientLink::CallStatus;

constexpr int32_t kRaise = -1000;
constexpr int32_t kRaiseOther = -1001;

struct Links {
  ARpcTestRuntime runtime;
  std::vector<std::string> lines;
  int start_failures = 0;
  RpcClientLink link{&runtime, 50, [this](const std::string& t) { lines.push_back(t); },
                     [this] { ++start_failures; }};
};

// Restores the real clock on every exit.
struct ClockOverride {
  explicit ClockOverride(lumora::Clock* clock) { lumora::SetClock(clock); }
  ~ClockOverride() { lumora::SetClock(nullptr); }
};

TEST(RpcClientLinkTest, RaisingCallIsMadeOnceMoreOnARestartedClient) {
  const struct {
    const char* what;
    std::vector<int32_t> answers;  // kRaise: the call raises
    int failing_bind;              // 1: the first binding fails, 2: the second
    Status status;
    int32_t result;
    int calls;
    int bindings;
    int start_failures;
  } kCases[] = {
      {"answered", {7}, 0, Status::kDone, 7, 1, 1, 0},
      {"raised once", {kRaise, 8}, 0, Status::kDone, 8, 2, 2, 0},
      {"raised an exception of another kind", {kRaiseOther, 0}, 0, Status::kDone, 0, 2, 2, 0},
      {"raised twice", {kRaise, kRaise}, 0, Status::kFailedTwice, -1, 2, 2, 0},
      {"no client", {}, 1, Status::kNoClient, -1, 0, 1, 1},
      {"raised, then no client", {kRaise}, 2, Status::kRestartFailed, -1, 1, 2, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Links l;
    l.link.ServerReady();
    if (c.failing_bind == 1) l.runtime.FailNext("BindingFromStringBinding", {1703});
    int calls = 0;
    int32_t result = -1;
    const Status status = l.link.Call(
        [&](RPC_BINDING_HANDLE binding) -> int32_t {
          EXPECT_NE(binding, nullptr);
          const int32_t answer = c.answers.at(calls++);
          if (c.failing_bind == 2) l.runtime.FailNext("BindingFromStringBinding", {1703});
          if (answer == kRaise) RpcRaiseException(1727);
          if (answer == kRaiseOther) throw std::runtime_error("stub");
          return answer;
        },
        &result);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(l.runtime.calls("BindingFromStringBinding"), c.bindings);
    EXPECT_EQ(l.start_failures, c.start_failures);
  }
}

TEST(RpcClientLinkTest, FailureIsLoggedWithItsCode) {
  Links l;
  l.link.ServerReady();
  int32_t result = 0;
  EXPECT_EQ(l.link.Call([](RPC_BINDING_HANDLE) -> int32_t { RpcRaiseException(1727); }, &result),
            Status::kFailedTwice);
  const std::vector<std::string> expected = {
      "Runtime RPC exception: 1727 (0x6bf)", "Runtime RPC exception.",
      "Runtime RPC exception: 1727 (0x6bf)", "Runtime RPC exception."};
  EXPECT_EQ(l.lines, expected);
}

TEST(RpcClientLinkTest, ClientWaitsForTheServerOnTheProcessClock) {
  lumora::SteppingClock clock;
  ClockOverride scoped(&clock);
  Links l;
  int32_t result = 0;
  int calls = 0;
  auto call = [&](RPC_BINDING_HANDLE) -> int32_t { return ++calls; };
  const uint64_t start = clock.NowMs();
  EXPECT_EQ(l.link.Call(call, &result), Status::kNoClient);
  EXPECT_GE(clock.NowMs(), start + 50);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(l.runtime.calls("BindingFromStringBinding"), 0);
  EXPECT_EQ(l.lines, std::vector<std::string>{"Timed out waiting for server."});
  // The server is up: the next call binds and is made.
  l.link.ServerReady();
  EXPECT_EQ(l.link.Call(call, &result), Status::kDone);
  EXPECT_EQ(result, 1);
}

}  // namespace
