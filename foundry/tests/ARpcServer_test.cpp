#include "foundry/ARpcServer.h"

#include <gtest/gtest.h>

#include <string>

#include "foundry/ARpcClient.h"
#include "foundry/tests/ARpcTestRuntime.h"
#include "platform/mfc/CException.h"
#include "platform/rpc/rpc.h"

namespace {

// 0: Twice(int32 x) -> int32 2x
RPC_STATUS Twice(const RpcCallInfo&, lumora::RpcReader& in, lumora::RpcWriter& out) {
  int32_t x;
  if (!in.GetInt32(&x)) return RPC_X_BAD_STUB_DATA;
  out.PutInt32(2 * x);
  return RPC_S_OK;
}
const RpcProcedure kProcedures[] = {Twice};
const RpcInterface kInterface = {
    "a3384720-8721-11d1-a6b6-0000f877dd14", 1, 0, kProcedures, 1, 0, nullptr};
const RpcInterface kOtherInterface = {
    "d54c8b3a-8722-11d1-a6b6-0000f877dd14", 1, 0, kProcedures, 1, 0, nullptr};

const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

class ARpcServerTest : public ::testing::Test {
 protected:
  std::unique_ptr<ARpcServer> MakeServer(int dont_wait = 1,
                                         const RpcInterface* iface = &kInterface) {
    return std::make_unique<ARpcServer>(U("ncalrpc"), const_cast<RpcInterface*>(iface), 0,
                                        dont_wait, nullptr, 1, 20, nullptr, &runtime_);
  }

  // Calls Twice(x) through a client of the wrappers; the RPC status, or
  // the doubled value in *y.
  RPC_STATUS CallTwice(const RpcInterface* iface, int32_t x, int32_t* y) {
    void* binding = nullptr;
    ARpcClient client(U("ncalrpc"), &binding, 0, U(""), U(""), U(""), U(""), &runtime_);
    EXPECT_EQ(0u, client.start());
    // A call that reached a dead end fails instead of hanging the test.
    RpcBindingSetCallTimeout(binding, 5000);
    lumora::RpcWriter args;
    args.PutInt32(x);
    std::string reply;
    RPC_STATUS s = RpcCall(binding, iface, 0, args, &reply);
    if (s == RPC_S_OK) {
      lumora::RpcReader r(reply);
      EXPECT_TRUE(r.GetInt32(y));
    }
    return s;
  }

  static bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
  }

  ARpcTestRuntime runtime_;
};

TEST_F(ARpcServerTest, NullProtocolSequenceThrows) {
  EXPECT_THROW(ARpcServer(nullptr, const_cast<RpcInterface*>(&kInterface), 0, 1, nullptr, 1, 20,
                          nullptr, &runtime_),
               CUserException);
  void* binding = nullptr;
  EXPECT_THROW(ARpcClient(nullptr, &binding, 0, nullptr, nullptr, nullptr, nullptr, &runtime_),
               CUserException);
}

TEST_F(ARpcServerTest, ServesCallsUntilStopped) {
  for (int dont_wait : {1, 0}) {
    SCOPED_TRACE(dont_wait);
    auto server = MakeServer(dont_wait);
    std::string text = server->getStatusString();
    EXPECT_TRUE(StartsWith(text, "ARpcServer::ARpcServer  status: 0 line: ")) << text;
    EXPECT_EQ(" file: ARpcServer.cpp", text.substr(text.find(" file: ")));
    ASSERT_EQ(0u, server->start());
    EXPECT_TRUE(server->isStarted());
    EXPECT_TRUE(
        StartsWith(server->getStatusString(), "RPC server started successfully  status: 0 "));
    int32_t y = 0;
    EXPECT_EQ(RPC_S_OK, CallTwice(&kInterface, 21, &y));
    EXPECT_EQ(42, y);

    // stop() returns only once listening has ended, whichever way it ran.
    EXPECT_EQ(0u, server->stop());
    EXPECT_FALSE(server->isStarted());
    EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, CallTwice(&kInterface, 1, &y));
  }
}

TEST_F(ARpcServerTest, EndpointRegistrationIsRetriedWhileItCannotBeCreated) {
  static const struct {
    const char* what;
    std::deque<RPC_STATUS> failures;
    unsigned expected;
    size_t sleeps;  // of the retry delay, the first before anything
  } kCases[] = {
      {"first try", {}, 0, 1},
      {"four busy", {1899, 1899, 1899, 1899}, 0, 5},
      {"five busy", {1899, 1899, 1899, 1899, 1899}, 1899, 6},
      {"other failure is final", {1721}, 1721, 2},
  };
  ARpcServer::SetDefaultRetryDelay(3000);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ARpcTestRuntime runtime;
    runtime.FailNext("EpRegister", c.failures);
    ARpcServer server(U("ncalrpc"), const_cast<RpcInterface*>(&kInterface), 0, 1, nullptr, 1, 20,
                      nullptr, &runtime);
    EXPECT_EQ(c.expected, server.start());
    EXPECT_EQ(std::vector<uint32_t>(c.sleeps, 3000), runtime.sleeps());
    EXPECT_EQ(c.expected, server.getStatus());
    EXPECT_EQ(c.expected == 0, server.isStarted() != 0);
    if (c.expected != 0) {
      std::string want = "Error calling RpcEpRegister  status: " + std::to_string(c.expected);
      EXPECT_TRUE(StartsWith(server.getStatusString(), want)) << server.getStatusString();
      // The interface was unregistered again.
      EXPECT_EQ(RPC_S_UNKNOWN_IF, runtime.ServerUnregisterIf(&kInterface, 0));
    }
  }
}

TEST_F(ARpcServerTest, EachFailedStartStepNamesItself) {
  static const struct {
    const char* step;
    RPC_STATUS code;
    const char* text;
    bool unregisters;  // the interface is taken back
  } kCases[] = {
      {"ServerUseProtseq", 1703, "Error calling RpcServerUseProtseq", false},
      {"ServerRegisterIf", 1711, "Error calling RpcServerRegisterIf", false},
      {"ServerInqBindings", 1718, "Error calling RpcServerInqBindings", true},
      {"ServerListen", 1714, "Error calling listen", true},
      {"ServerUseProtseq", ARpcTestRuntime::kThrow, "Caught exception starting RPC server", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ARpcTestRuntime runtime;
    runtime.FailNext(c.step, {c.code});
    ARpcServer server(U("ncalrpc"), const_cast<RpcInterface*>(&kInterface), 0, 1, nullptr, 1, 20,
                      nullptr, &runtime);
    unsigned want = c.code == ARpcTestRuntime::kThrow ? 1766 : c.code;
    EXPECT_EQ(want, server.start());
    EXPECT_EQ(want, server.getStatus());
    EXPECT_FALSE(server.isStarted());
    EXPECT_TRUE(StartsWith(server.getStatusString(),
                           std::string(c.text) + "  status: " + std::to_string(want) + " line: "))
        << server.getStatusString();
    EXPECT_EQ(c.unregisters ? 1 : 0, runtime.calls("ServerUnregisterIf"));
    // No endpoint is left where callers would queue unanswered.
    int32_t y;
    EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, CallTwice(&kInterface, 1, &y));
  }
}

TEST_F(ARpcServerTest, SecondServerOfTheProcessJoinsTheListeningOne) {
  auto first = MakeServer(0);
  auto second = MakeServer(1, &kOtherInterface);
  ASSERT_EQ(0u, first->start());
  EXPECT_EQ(unsigned{RPC_S_ALREADY_LISTENING}, second->start());
  EXPECT_TRUE(second->isStarted());
  int32_t y = 0;
  EXPECT_EQ(RPC_S_OK, CallTwice(&kOtherInterface, 4, &y));
  EXPECT_EQ(8, y);

  // Stopping one ends the process's listening; the other still stops
  // cleanly, the runtime's "not listening" counting as success.
  EXPECT_EQ(0u, first->stop());
  EXPECT_EQ(0u, second->stop());
  EXPECT_TRUE(StartsWith(second->getStatusString(), "RpcServerUnregisterIf  status: 0"));
}

TEST_F(ARpcServerTest, ProcessRuntimeWaitsTheSettableDelay) {
  // Servers built from now on wait 1 ms where the product waits 3000.
  ARpcServer::SetDefaultRetryDelay(1);
  ARpcServer server(U("ncalrpc"), const_cast<RpcInterface*>(&kInterface), 0, 0, nullptr, 1, 20,
                    nullptr);
  ASSERT_EQ(0u, server.start());
  int32_t y = 0;
  EXPECT_EQ(RPC_S_OK, CallTwice(&kInterface, 5, &y));
  EXPECT_EQ(10, y);
  EXPECT_EQ(0u, server.stop());
  ARpcServer::SetDefaultRetryDelay(3000);
}

TEST_F(ARpcServerTest, FailedStopStepsReturnTheirCode) {
  static const struct {
    const char* step;
    RPC_STATUS code;
    const char* text;
  } kCases[] = {
      {"MgmtStopServerListening", 1766, "Error calling RpcMgmtStopServerListening"},
      {"EpUnregister", 1753, "Error calling RpcEpUnregister"},
      {"BindingVectorFree", 1702, "Error calling RpcBindingVectorFree"},
      {"ServerUnregisterIf", 1717, "Error calling RpcServerUnregisterIf"},
      {"EpUnregister", ARpcTestRuntime::kThrow, "Caught exception stopping RPC server"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ARpcTestRuntime runtime;
    ARpcServer server(U("ncalrpc"), const_cast<RpcInterface*>(&kInterface), 0, 1, nullptr, 1, 20,
                      nullptr, &runtime);
    ASSERT_EQ(0u, server.start());
    runtime.FailNext(c.step, {c.code});
    unsigned want = c.code == ARpcTestRuntime::kThrow ? 1766 : c.code;
    EXPECT_EQ(want, server.stop());
    EXPECT_TRUE(StartsWith(server.getStatusString(), c.text)) << server.getStatusString();
  }
}

}  // namespace
