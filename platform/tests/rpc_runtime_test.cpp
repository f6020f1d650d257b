#include "platform/rpc/rpc_runtime.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/coding.h"
#include "platform/rpc/rpc.h"
#include "platform/rpc/rpc_wire.h"
#include "platform/rpc/unix_socket.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/test_root.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// What the test interface's procedures share with the test.
struct Board {
  std::mutex mu;
  std::condition_variable cv;
  std::set<int32_t> inside;    // Hold calls running
  std::set<int32_t> released;  // Hold calls allowed to return
  int entered = 0;             // every procedure entry
  int pipe_fd = -1;            // Hold writes a byte here on entry when set

  void WaitInside(size_t n) {
    std::unique_lock<std::mutex> l(mu);
    ASSERT_TRUE(cv.wait_for(l, 10s, [&] { return inside.size() >= n; }));
  }
  void Release(int32_t id) {
    std::lock_guard<std::mutex> l(mu);
    released.insert(id);
    cv.notify_all();
  }
};

Board* BoardOf(const RpcCallInfo& call) { return static_cast<Board*>(call.context); }

// 0: Echo(int32 x, bytes b) -> (int32 x + 1, bytes b)
RPC_STATUS Echo(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  {
    std::lock_guard<std::mutex> l(BoardOf(call)->mu);
    ++BoardOf(call)->entered;
  }
  int32_t x;
  std::string_view b;
  if (!in.GetInt32(&x) || !in.GetBytes(&b)) return RPC_X_BAD_STUB_DATA;
  out.PutInt32(x + 1);
  out.PutBytes(b);
  return RPC_S_OK;
}

// 1: Hold(int32 id): returns when the test releases id.
RPC_STATUS Hold(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  Board* board = BoardOf(call);
  int32_t id;
  if (!in.GetInt32(&id)) return RPC_X_BAD_STUB_DATA;
  std::unique_lock<std::mutex> l(board->mu);
  ++board->entered;
  board->inside.insert(id);
  board->cv.notify_all();
  if (board->pipe_fd >= 0) {
    char c = 'x';
    EXPECT_EQ(1, write(board->pipe_fd, &c, 1));
  }
  board->cv.wait(l, [&] { return board->released.count(id) > 0; });
  board->inside.erase(id);
  out.PutInt32(id);
  return RPC_S_OK;
}

// 2: Raise(int32 code): fails the call with `code`.
RPC_STATUS Raise(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  int32_t code;
  if (!in.GetInt32(&code)) return RPC_X_BAD_STUB_DATA;
  RpcRaiseException(static_cast<RPC_STATUS>(code));
}

const RpcProcedure kProcedures[] = {Echo, Hold, Raise};

class RpcRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    iface_ = {"6b1f0b4e-1d2c-4e5f-8a9b-0c1d2e3f4a5b", 1, 0, kProcedures, 3, 4096, &board_};
    ASSERT_EQ(RPC_S_OK, RpcBindingFromStringBinding("ncalrpc:", &binding_));
  }
  void TearDown() override {
    if (binding_ != nullptr) RpcBindingFree(&binding_);
  }

  // Registers the interface with `rt` and listens without blocking.
  void Serve(LocalRpcRuntime* rt, unsigned max_calls = 20) {
    ASSERT_EQ(RPC_S_OK, rt->ServerUseProtseq("ncalrpc", max_calls, nullptr));
    ASSERT_EQ(RPC_S_OK, rt->ServerRegisterIf(&iface_));
    RPC_BINDING_VECTOR* v = nullptr;
    ASSERT_EQ(RPC_S_OK, rt->ServerInqBindings(&v));
    ASSERT_EQ(RPC_S_OK, rt->EpRegister(&iface_, v, ""));
    ASSERT_EQ(RPC_S_OK, rt->BindingVectorFree(&v));
    ASSERT_EQ(RPC_S_OK, rt->ServerListen(1, max_calls, 1));
  }

  RPC_STATUS CallEcho(int32_t x, std::string_view b, int32_t* y, std::string* back) {
    RpcWriter args;
    args.PutInt32(x);
    args.PutBytes(b);
    std::string reply;
    RPC_STATUS s = RpcCall(binding_, &iface_, 0, args, &reply);
    if (s != RPC_S_OK) return s;
    RpcReader out(reply);
    std::string_view v;
    if (!out.GetInt32(y) || !out.GetBytes(&v)) return RPC_X_BAD_STUB_DATA;
    back->assign(v);
    return RPC_S_OK;
  }

  RPC_STATUS CallHold(int32_t id) {
    RpcWriter args;
    args.PutInt32(id);
    std::string reply;
    return RpcCall(binding_, &iface_, 1, args, &reply);
  }

  std::string EndpointFile() const {
    return InstallationEndpointPath(RpcEndpointName(iface_.uuid, iface_.major, iface_.minor));
  }

  Board board_;
  RpcInterface iface_;
  RPC_BINDING_HANDLE binding_ = nullptr;
};

TEST_F(RpcRuntimeTest, CallsReachTheirProcedure) {
  LocalRpcRuntime rt;
  Serve(&rt);
  int32_t y = 0;
  std::string back;
  ASSERT_EQ(RPC_S_OK, CallEcho(41, std::string(3000, 'z'), &y, &back));
  EXPECT_EQ(42, y);
  EXPECT_EQ(std::string(3000, 'z'), back);

  // Faults of the call come back as its status.
  static const struct {
    const char* what;
    uint32_t procnum;
    bool with_int;
    RPC_STATUS expected;
  } kCases[] = {
      {"unknown procedure", 3, true, RPC_S_PROCNUM_OUT_OF_RANGE},
      {"missing arguments", 0, false, RPC_X_BAD_STUB_DATA},
      {"raised in the procedure", 2, true, 1234},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    RpcWriter args;
    if (c.with_int) args.PutInt32(1234);
    std::string reply = "kept";
    EXPECT_EQ(c.expected, RpcCall(binding_, &iface_, c.procnum, args, &reply));
    EXPECT_EQ("kept", reply);
  }

  // Another version of the interface has no server.
  RpcInterface v2 = iface_;
  v2.major = 2;
  RpcWriter args;
  args.PutInt32(1);
  EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, RpcCall(binding_, &v2, 0, args, nullptr));
}

TEST_F(RpcRuntimeTest, CallToAServerThatIsNotRunningFailsAtOnce) {
  int32_t y;
  std::string back;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, CallEcho(1, "", &y, &back));
  // A stale endpoint file from a dead server changes nothing.
  {
    LocalRpcRuntime rt;
    Serve(&rt);
    ASSERT_EQ(0, link(EndpointFile().c_str(), (EndpointFile() + ".old").c_str()));
  }
  ASSERT_EQ(0, rename((EndpointFile() + ".old").c_str(), EndpointFile().c_str()));
  EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, CallEcho(1, "", &y, &back));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(RpcRuntimeTest, TwentyCallsRunAtOnceAndTheTwentyFirstWaits) {
  LocalRpcRuntime rt;
  Serve(&rt, 20);
  std::vector<std::thread> callers;
  std::atomic<int> failures{0};
  for (int32_t id = 0; id < 20; ++id)
    callers.emplace_back([&, id] {
      if (CallHold(id) != RPC_S_OK) ++failures;
    });
  board_.WaitInside(20);

  std::atomic<bool> last_done{false};
  callers.emplace_back([&] {
    if (CallHold(20) != RPC_S_OK) ++failures;
    last_done = true;
  });
  // The twenty-first call must not get in: give it time it would take to.
  std::this_thread::sleep_for(200ms);
  {
    std::lock_guard<std::mutex> l(board_.mu);
    EXPECT_EQ(20, board_.entered);
    EXPECT_EQ(0u, board_.inside.count(20));
  }
  EXPECT_FALSE(last_done);

  board_.Release(7);
  {
    std::unique_lock<std::mutex> l(board_.mu);
    ASSERT_TRUE(board_.cv.wait_for(l, 10s, [&] { return board_.inside.count(20) > 0; }));
  }
  for (int32_t id = 0; id <= 20; ++id) board_.Release(id);
  for (auto& t : callers) t.join();
  EXPECT_EQ(0, failures);
  EXPECT_EQ(21, board_.entered);
}

TEST_F(RpcRuntimeTest, OversizedMessagesAreRefused) {
  LocalRpcRuntime rt;
  Serve(&rt);  // the interface's cap is 4096 bytes
  int32_t y;
  std::string back;
  EXPECT_EQ(RPC_X_BAD_STUB_DATA, CallEcho(1, std::string(5000, 'a'), &y, &back));

  // A raw caller announcing 4 GB gets a protocol error at once, without
  // the server waiting for (or allocating) the body.
  UnixSocket s;
  ASSERT_EQ(SocketStatus::kOk, UnixSocket::Connect(EndpointFile(), 1000, &s));
  std::string header;
  PutFixed32(&header, 0xFFFFFFF0u);
  ASSERT_EQ(SocketStatus::kOk, s.SendAll(header.data(), header.size(), 1000));
  std::string payload;
  ASSERT_EQ(SocketStatus::kOk, s.ReceiveFrame(&payload, 64, 5000));
  uint32_t status;
  std::string_view out;
  ASSERT_TRUE(DecodeRpcReply(payload, &status, &out));
  EXPECT_EQ(RPC_S_PROTOCOL_ERROR, status);

  // Garbage that is not a request.
  ASSERT_EQ(SocketStatus::kOk, UnixSocket::Connect(EndpointFile(), 1000, &s));
  ASSERT_EQ(SocketStatus::kOk, s.SendFrame("not a request", 1000));
  ASSERT_EQ(SocketStatus::kOk, s.ReceiveFrame(&payload, 64, 5000));
  ASSERT_TRUE(DecodeRpcReply(payload, &status, &out));
  EXPECT_EQ(RPC_S_PROTOCOL_ERROR, status);
  EXPECT_EQ(0, board_.entered);

  // The server still serves.
  EXPECT_EQ(RPC_S_OK, CallEcho(1, "ok", &y, &back));
}

TEST_F(RpcRuntimeTest, CallerOfAnotherUserIsRefused) {
  LocalRpcRuntime::Options options;
  options.credentials = [](int fd, PeerCredentials* out) {
    if (!KernelPeerCredentials(fd, out)) return false;
    out->uid = out->uid + 1000;
    return true;
  };
  LocalRpcRuntime rt(options);
  Serve(&rt);
  int32_t y;
  std::string back;
  EXPECT_EQ(RPC_S_ACCESS_DENIED, CallEcho(1, "secret", &y, &back));
  EXPECT_EQ(0, board_.entered);
}

TEST_F(RpcRuntimeTest, ServerKilledMidCallGivesTheClientAnError) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    board_.pipe_fd = fds[1];
    LocalRpcRuntime rt;
    if (rt.ServerUseProtseq("ncalrpc", 20, nullptr) != RPC_S_OK ||
        rt.ServerRegisterIf(&iface_) != RPC_S_OK)
      _exit(1);
    RPC_BINDING_VECTOR* v = nullptr;
    if (rt.ServerInqBindings(&v) != RPC_S_OK || rt.EpRegister(&iface_, v, "") != RPC_S_OK) _exit(1);
    rt.ServerListen(1, 20, 0);  // until killed
    _exit(1);
  }
  close(fds[1]);
  if (!lumora::testing::Eventually([&] { return access(EndpointFile().c_str(), F_OK) == 0; }, 5s)) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    FAIL() << "the child's endpoint never appeared";
  }

  std::thread killer([&] {
    char c;
    // The call is inside the procedure once this byte comes.
    if (read(fds[0], &c, 1) == 1) kill(child, SIGKILL);
  });
  RPC_STATUS s = RPC_S_OK;
  // The first calls may come before the child listens.
  lumora::testing::Eventually(
      [&] {
        s = CallHold(1);
        return s != RPC_S_SERVER_UNAVAILABLE;
      },
      5s);
  EXPECT_EQ(RPC_S_CALL_FAILED, s);
  kill(child, SIGKILL);
  killer.join();
  close(fds[0]);
  int wstatus;
  ASSERT_EQ(child, waitpid(child, &wstatus, 0));
  EXPECT_TRUE(WIFSIGNALED(wstatus));
}

TEST_F(RpcRuntimeTest, EndpointOfALiveServerCannotBeTakenOver) {
  LocalRpcRuntime first;
  Serve(&first);
  LocalRpcRuntime second;
  ASSERT_EQ(RPC_S_OK, second.ServerUseProtseq("ncalrpc", 20, nullptr));
  ASSERT_EQ(RPC_S_OK, second.ServerRegisterIf(&iface_));
  RPC_BINDING_VECTOR* v = nullptr;
  ASSERT_EQ(RPC_S_OK, second.ServerInqBindings(&v));
  EXPECT_EQ(EPT_S_CANT_CREATE, second.EpRegister(&iface_, v, ""));

  // Once the first stops, the endpoint is free and the second serves.
  EXPECT_EQ(RPC_S_OK, first.MgmtStopServerListening());
  EXPECT_EQ(RPC_S_NOT_LISTENING, first.MgmtStopServerListening());
  int32_t y;
  std::string back;
  EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, CallEcho(1, "", &y, &back));
  EXPECT_EQ(RPC_S_OK, second.EpRegister(&iface_, v, ""));
  EXPECT_EQ(RPC_S_OK, second.BindingVectorFree(&v));
  EXPECT_EQ(RPC_S_OK, second.ServerListen(1, 20, 1));
  EXPECT_EQ(RPC_S_ALREADY_LISTENING, second.ServerListen(1, 20, 1));
  EXPECT_EQ(RPC_S_OK, CallEcho(1, "", &y, &back));
}

// An endpoint's path carries the installation's key, and a socket's address
// holds at most 107 bytes of it: a runtime folder that leaves no room fails
// the server's registration and the client's call, saying so, and never
// binds or reaches a cut path.
TEST_F(RpcRuntimeTest, EndpointPathPastTheSocketLimitFails) {
  const std::string name = RpcEndpointName(iface_.uuid, iface_.major, iface_.minor);
  // The runtime folder "<xdg>/lumora" and the name's "-<16 hex digits>".
  const size_t room = 107 - name.size() - 17 - std::string("/lumora/").size();
  const std::string base = testing::TestRoot() + "/";
  ASSERT_LT(base.size(), room);
  for (const size_t length : {room, room + 1}) {
    SCOPED_TRACE(length);
    testing::ScopedEnv xdg("XDG_RUNTIME_DIR", base + std::string(length - base.size(), 'x'));
    const bool fits = length == room;
    ::testing::internal::CaptureStderr();
    const std::string path = InstallationEndpointPath(name);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (fits) {
      EXPECT_EQ(107u, path.size());
      EXPECT_EQ("", said);
      LocalRpcRuntime rt;
      Serve(&rt);
      int32_t y = 0;
      std::string back;
      EXPECT_EQ(RPC_S_OK, CallEcho(1, "", &y, &back));
      continue;
    }
    EXPECT_EQ("", path);
    EXPECT_NE(std::string::npos, said.find("108 bytes, past the 107")) << said;
    LocalRpcRuntime rt;
    ASSERT_EQ(RPC_S_OK, rt.ServerUseProtseq("ncalrpc", 1, nullptr));
    ASSERT_EQ(RPC_S_OK, rt.ServerRegisterIf(&iface_));
    RPC_BINDING_VECTOR* v = nullptr;
    ASSERT_EQ(RPC_S_OK, rt.ServerInqBindings(&v));
    EXPECT_EQ(EPT_S_CANT_CREATE, rt.EpRegister(&iface_, v, ""));
    ASSERT_EQ(RPC_S_OK, rt.BindingVectorFree(&v));
    int32_t y = 0;
    std::string back;
    EXPECT_EQ(RPC_S_INVALID_ENDPOINT_FORMAT, CallEcho(1, "", &y, &back));
  }
}

TEST_F(RpcRuntimeTest, ListenBlocksUntilStopped) {
  LocalRpcRuntime rt;
  ASSERT_EQ(RPC_S_NO_PROTSEQS_REGISTERED, rt.ServerListen(1, 20, 1));
  ASSERT_EQ(RPC_S_PROTSEQ_NOT_SUPPORTED, rt.ServerUseProtseq("ncacn_ip_tcp", 20, nullptr));
  ASSERT_EQ(RPC_S_OK, rt.ServerUseProtseq("ncalrpc", 20, nullptr));
  std::atomic<RPC_STATUS> result{99};
  std::thread listener([&] { result = rt.ServerListen(1, 20, 0); });
  ASSERT_TRUE(lumora::testing::Eventually(
      [&] { return rt.MgmtStopServerListening() != RPC_S_NOT_LISTENING; }));
  listener.join();
  EXPECT_EQ(RPC_S_OK, result);
}

TEST_F(RpcRuntimeTest, Win32CallsServeThroughTheProcessRuntime) {
  RPC_BINDING_VECTOR* v = nullptr;
  ASSERT_EQ(RPC_S_OK, RpcServerUseProtseq("ncalrpc", 20, nullptr));
  ASSERT_EQ(RPC_S_OK, RpcServerRegisterIf(&iface_));
  ASSERT_EQ(RPC_S_OK, RpcServerInqBindings(&v));
  ASSERT_EQ(RPC_S_OK, RpcEpRegister(&iface_, v, ""));
  std::atomic<RPC_STATUS> listened{99};
  std::thread server([&] { listened = RpcServerListen(1, 20, 0); });

  int32_t y = 0;
  std::string back;
  // The call waits in the endpoint's queue until the listen has begun.
  ASSERT_EQ(RPC_S_OK, CallEcho(6, "x", &y, &back));
  EXPECT_EQ(7, y);

  ASSERT_TRUE(lumora::testing::Eventually(
      [] { return RpcMgmtStopServerListening() != RPC_S_NOT_LISTENING; }));
  server.join();
  EXPECT_EQ(RPC_S_OK, listened);
  EXPECT_EQ(RPC_S_OK, RpcEpUnregister(&iface_, v));
  EXPECT_EQ(RPC_S_OK, RpcBindingVectorFree(&v));
  EXPECT_EQ(RPC_S_OK, RpcServerUnregisterIf(&iface_, 1));
  EXPECT_EQ(RPC_S_UNKNOWN_IF, RpcServerUnregisterIf(&iface_, 1));
  EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, CallEcho(6, "x", &y, &back));
}

TEST(RpcBindingTest, StringBindings) {
  char* text = nullptr;
  ASSERT_EQ(RPC_S_OK,
            RpcStringBindingCompose(nullptr, "ncalrpc", nullptr, nullptr, nullptr, &text));
  EXPECT_STREQ("ncalrpc:", text);
  RpcStringFree(&text);
  EXPECT_EQ(nullptr, text);
  ASSERT_EQ(RPC_S_OK, RpcStringBindingCompose("6b1f0b4e-1d2c-4e5f-8a9b-0c1d2e3f4a5b", "ncalrpc", "",
                                              "ep1", "Security=x", &text));
  EXPECT_STREQ("6b1f0b4e-1d2c-4e5f-8a9b-0c1d2e3f4a5b@ncalrpc:[ep1,Security=x]", text);
  RpcStringFree(&text);

  static const struct {
    const char* text;
    RPC_STATUS expected;
  } kCases[] = {
      {"ncalrpc:", RPC_S_OK},
      {"ncalrpc:[ep1]", RPC_S_OK},
      {"6b1f0b4e-1d2c-4e5f-8a9b-0c1d2e3f4a5b@ncalrpc:", RPC_S_OK},
      {"ncalrpc", RPC_S_INVALID_STRING_BINDING},
      {"ncacn_ip_tcp:host[80]", RPC_S_PROTSEQ_NOT_SUPPORTED},
      {"ncalrpc:otherhost", RPC_S_INVALID_NET_ADDR},
      {"ncalrpc:[../../x]", RPC_S_INVALID_ENDPOINT_FORMAT},
      {"ncalrpc:[ep1", RPC_S_INVALID_STRING_BINDING},
      {"nonsense@ncalrpc:", RPC_S_INVALID_STRING_UUID},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    RPC_BINDING_HANDLE b = reinterpret_cast<RPC_BINDING_HANDLE>(1);
    EXPECT_EQ(c.expected, RpcBindingFromStringBinding(c.text, &b));
    if (c.expected == RPC_S_OK) {
      EXPECT_EQ(RPC_S_OK, RpcBindingFree(&b));
    }
    EXPECT_EQ(nullptr, b);
  }
  RpcWriter args;
  EXPECT_EQ(RPC_S_INVALID_BINDING, RpcCall(nullptr, nullptr, 0, args, nullptr));
}

}  // namespace
}  // namespace lumora
