#include "foundry/ARpcClient.h"

#include <gtest/gtest.h>

#include <string>

#include "foundry/tests/ARpcTestRuntime.h"

namespace {

const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(ARpcClientTest, StartBindsOnceAndStopFrees) {
  ARpcTestRuntime runtime;
  void* binding = nullptr;
  ARpcClient client(U("ncalrpc"), &binding, 0, nullptr, nullptr, nullptr, nullptr, &runtime);
  EXPECT_TRUE(StartsWith(client.getStatusString(), "ARpcClient::ARpcClient  status: 0 line: "));
  ASSERT_EQ(0u, client.start());
  ASSERT_NE(nullptr, binding);
  EXPECT_TRUE(StartsWith(client.getStatusString(), "Rpc client started successfully  status: 0"));

  // Starting again changes nothing.
  void* first = binding;
  EXPECT_EQ(0u, client.start());
  EXPECT_EQ(first, binding);
  EXPECT_EQ(1, runtime.calls("BindingFromStringBinding"));

  EXPECT_EQ(0u, client.stop());
  EXPECT_EQ(nullptr, binding);
  EXPECT_FALSE(client.isStarted());
  EXPECT_EQ(0u, client.stop());
  EXPECT_EQ(1, runtime.calls("BindingFree"));
}

TEST(ARpcClientTest, FailedStartStepsNameThemselves) {
  static const struct {
    const char* protseq;
    const char* step;  // scripted to fail, or null
    RPC_STATUS code;
    unsigned expected;
    const char* text;
  } kCases[] = {
      {"ncalrpc", "StringBindingCompose", 1721, 1721, "Error calling RpcStringBindingCompose"},
      {"ncacn_ip_tcp", nullptr, 0, 1703, "Error calling RpcBindingFromStringBinding"},
      {"ncalrpc", "BindingFromStringBinding", ARpcTestRuntime::kThrow, 1766,
       "Caught exception starting RPC client."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ARpcTestRuntime runtime;
    if (c.step != nullptr) runtime.FailNext(c.step, {c.code});
    void* binding = nullptr;
    ARpcClient client(U(c.protseq), &binding, 0, nullptr, nullptr, nullptr, nullptr, &runtime);
    EXPECT_EQ(c.expected, client.start());
    EXPECT_EQ(c.expected, client.getStatus());
    EXPECT_FALSE(client.isStarted());
    EXPECT_EQ(nullptr, binding);
    EXPECT_TRUE(StartsWith(client.getStatusString(),
                           std::string(c.text) + "  status: " + std::to_string(c.expected)))
        << client.getStatusString();
  }
}

TEST(ARpcClientTest, FailedStopStepsReturnTheirCodeAndLeaveItStopped) {
  static const struct {
    const char* step;
    RPC_STATUS code;
    unsigned expected;
    const char* text;
  } kCases[] = {
      {"StringFree", 1702, 1702, "Error calling RpcStringFree"},
      {"BindingFree", 1702, 1702, "Error calling RpcBindingFree"},
      {"BindingFree", ARpcTestRuntime::kThrow, 1766, "Caught exception stopping RPC client."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ARpcTestRuntime runtime;
    void* binding = nullptr;
    ARpcClient client(U("ncalrpc"), &binding, 0, U(""), U(""), U(""), U(""), &runtime);
    ASSERT_EQ(0u, client.start());
    runtime.FailNext(c.step, {c.code});
    EXPECT_EQ(c.expected, client.stop());
    EXPECT_FALSE(client.isStarted());
    EXPECT_TRUE(StartsWith(client.getStatusString(), c.text)) << client.getStatusString();
    if (binding != nullptr) RpcBindingFree(&binding);
  }
}

}  // namespace
