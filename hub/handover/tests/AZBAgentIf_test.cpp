// The hand-over link through the real local RPC transport: a fake bar agent
// serves ZBAgentIndex in the test process and reads pages back over the
// toolbar program's ZentaHubIndexCallback as the agent does.
#include "hub/handover/AZBAgentIf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/zb_stubs.h"
#include "common/zb_wire.h"
#include "hub/handover/ADocumentIndexer.h"
#include "hub/handover/hub_log.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/clock.h"
#include "platform/testing/scoped_clock.h"

namespace {

using namespace std::string_literals;
using lumora::LocalRpcRuntime;
using lumora::RpcRuntime;
namespace zb = lumora::zb;

// What a call of the fake agent answers: a result, or a raised call.
constexpr int32_t kRaise = -1000;

struct AgentState {
  std::mutex mu;
  std::vector<int32_t> answers;  // guarded by mu; per call, then 0
  int calls = 0;                 // guarded by mu
  std::string key, record;       // guarded by mu; of the last call
  int32_t time = 0, text_size = 0;
};
AgentState g_agent;

int32_t AgentIndex(const OBJECT_HANDLE* h, const uint8_t* record, uint32_t size, int32_t time,
                   int32_t text_size) {
  std::lock_guard<std::mutex> l(g_agent.mu);
  const size_t call = static_cast<size_t>(g_agent.calls++);
  g_agent.key.assign(reinterpret_cast<const char*>(h), 4 + h->size);
  g_agent.record.assign(reinterpret_cast<const char*>(record), size);
  g_agent.time = time;
  g_agent.text_size = text_size;
  const int32_t answer = call < g_agent.answers.size() ? g_agent.answers[call] : 0;
  if (answer == kRaise) RpcRaiseException(RPC_S_CALL_FAILED);
  return answer;
}
const zb::AgentIndexManager kAgentManager = {AgentIndex};

const auto* kProtseq = reinterpret_cast<const unsigned char*>("ncalrpc");

// The bar agent's server, on a runtime of its own.
class FakeAgent {
 public:
  FakeAgent()
      : iface_(zb::AgentIndexServerIf(&kAgentManager)),
        server_(kProtseq, &iface_, 0, 0, nullptr, 1, zb::kMaxCalls, nullptr, &runtime_) {
    EXPECT_EQ(server_.start(), 0u) << server_.getStatusString();
  }

 private:
  LocalRpcRuntime runtime_;
  RpcInterface iface_;
  ARpcServer server_;
};

// A runtime that counts the client's bindings and can refuse endpoints.
class TestRuntime : public RpcRuntime {
 public:
  explicit TestRuntime(LocalRpcRuntime::Options options = {}) : inner_(std::move(options)) {}
  std::atomic<int> bindings{0};
  bool fail_endpoint = false;

  RPC_STATUS StringBindingCompose(const char* o, const char* p, const char* n, const char* e,
                                  const char* opt, char** s) override {
    return inner_.StringBindingCompose(o, p, n, e, opt, s);
  }
  RPC_STATUS BindingFromStringBinding(const char* s, RPC_BINDING_HANDLE* b) override {
    ++bindings;
    return inner_.BindingFromStringBinding(s, b);
  }
  RPC_STATUS StringFree(char** s) override { return inner_.StringFree(s); }
  RPC_STATUS BindingFree(RPC_BINDING_HANDLE* b) override { return inner_.BindingFree(b); }
  RPC_STATUS ServerUseProtseq(const char* p, unsigned m, const char* sd) override {
    return inner_.ServerUseProtseq(p, m, sd);
  }
  RPC_STATUS ServerRegisterIf(RPC_IF_HANDLE i) override { return inner_.ServerRegisterIf(i); }
  RPC_STATUS ServerInqBindings(RPC_BINDING_VECTOR** v) override {
    return inner_.ServerInqBindings(v);
  }
  RPC_STATUS EpRegister(RPC_IF_HANDLE i, RPC_BINDING_VECTOR* v, const char* a) override {
    return fail_endpoint ? RPC_S_OUT_OF_RESOURCES : inner_.EpRegister(i, v, a);
  }
  RPC_STATUS ServerListen(unsigned t, unsigned m, unsigned d) override {
    return inner_.ServerListen(t, m, d);
  }
  RPC_STATUS MgmtWaitServerListen() override { return inner_.MgmtWaitServerListen(); }
  RPC_STATUS MgmtStopServerListening() override { return inner_.MgmtStopServerListening(); }
  RPC_STATUS EpUnregister(RPC_IF_HANDLE i, RPC_BINDING_VECTOR* v) override {
    return inner_.EpUnregister(i, v);
  }
  RPC_STATUS BindingVectorFree(RPC_BINDING_VECTOR** v) override {
    return inner_.BindingVectorFree(v);
  }
  RPC_STATUS ServerUnregisterIf(RPC_IF_HANDLE i, unsigned w) override {
    return inner_.ServerUnregisterIf(i, w);
  }
  void Sleep(uint32_t) override {}

 private:
  LocalRpcRuntime inner_;
};

// The agent's binding to the toolbar program's interface.
class AgentBinding {
 public:
  AgentBinding() {
    EXPECT_EQ(RpcStringBindingCompose(nullptr, "ncalrpc", nullptr, nullptr, nullptr, &text_), 0u);
    EXPECT_EQ(RpcBindingFromStringBinding(text_, &binding_), 0u);
  }
  ~AgentBinding() {
    RpcBindingFree(&binding_);
    RpcStringFree(&text_);
  }
  RPC_BINDING_HANDLE get() const { return binding_; }

 private:
  char* text_ = nullptr;
  RPC_BINDING_HANDLE binding_ = nullptr;
};

std::vector<uint32_t> Key(const std::string& url) {
  const uint32_t n = static_cast<uint32_t>(url.size() + 1);
  std::vector<uint32_t> key((4 + n + 3) / 4, 0);
  key[0] = n;
  std::memcpy(reinterpret_cast<char*>(key.data()) + 4, url.c_str(), n);
  return key;
}
const OBJECT_HANDLE* H(const std::vector<uint32_t>& key) {
  return reinterpret_cast<const OBJECT_HANDLE*>(key.data());
}

// Reads a page as the agent does: 4096-byte blocks until -9.
std::string ReadAll(RPC_BINDING_HANDLE binding, const std::string& url) {
  const auto key = Key(url);
  std::string text;
  for (int guard = 0; guard < 1000; ++guard) {
    uint8_t block[4096];
    int32_t n = 0;
    const int32_t rc = zb::ReadDocument(binding, H(key), block, sizeof block, &n);
    text.append(reinterpret_cast<char*>(block), static_cast<size_t>(n));
    if (rc == zb::kTextEnded) break;
  }
  return text;
}

class HandoverLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ARpcServer::SetDefaultRetryDelay(0);
    AZBAgentIf::SetServerWait(10000);
    {
      std::lock_guard<std::mutex> l(g_agent.mu);
      g_agent.answers.clear();
      g_agent.calls = 0;
    }
    gHubLogFlag = 0;
    {
      std::lock_guard<std::mutex> l(mu_);
      boxes_.clear();
    }
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) {
      std::lock_guard<std::mutex> l(mu_);
      boxes_.push_back(r.text);
    });
  }
  void TearDown() override {
    lumora::SetMessageBoxSink(nullptr);
    lumora::SetClock(nullptr);
  }

  int Hand(ADocumentIndexer& indexer, const std::string& url, const std::string& page,
           uint32_t* text_length = nullptr) {
    uint32_t size = static_cast<uint32_t>(page.size());
    const int rc = indexer.IndexThis(
        CString(url.c_str()), reinterpret_cast<const unsigned char*>(page.data()), &size, 4242);
    if (text_length != nullptr) *text_length = size;
    return rc;
  }
  static void Answers(std::vector<int32_t> answers) {
    std::lock_guard<std::mutex> l(g_agent.mu);
    g_agent.answers = std::move(answers);
  }
  static int AgentCalls() {
    std::lock_guard<std::mutex> l(g_agent.mu);
    return g_agent.calls;
  }
  std::vector<std::string> Boxes() {
    std::lock_guard<std::mutex> l(mu_);
    return boxes_;
  }

  std::mutex mu_;
  std::vector<std::string> boxes_;  // guarded by mu_
};

TEST_F(HandoverLink, AgentTakesAPageReadsItAndReportsItsEnd) {
  FakeAgent agent;
  ADocumentIndexer indexer;
  const std::string text(5000, 'w');
  uint32_t length = 0;
  ASSERT_EQ(Hand(indexer, "http://a/", "<p>" + text, &length), 1);
  EXPECT_EQ(length, text.size());
  EXPECT_EQ(AgentCalls(), 1);
  {
    std::lock_guard<std::mutex> l(g_agent.mu);
    EXPECT_EQ(g_agent.key, "\x0A\x00\x00\x00http://a/\x00"s);
    EXPECT_EQ(g_agent.time, 4242);
    EXPECT_EQ(g_agent.text_size, 5000);
    EXPECT_EQ(g_agent.record.substr(0, 4), "\x08\x00\x00\x00"s);
  }
  // Listed already: neither announced nor listed twice. A URL of the same
  // length is another page.
  EXPECT_EQ(Hand(indexer, "http://a/", "<p>" + text), 1);
  EXPECT_EQ(AgentCalls(), 1);
  EXPECT_EQ(Hand(indexer, "http://b/", "other"), 1);
  EXPECT_EQ(AgentCalls(), 2);

  AgentBinding binding;
  EXPECT_TRUE(ReadAll(binding.get(), "http://a/") == text);
  // Status 2 (failed) finishes the page too; its key then reads as ended.
  EXPECT_EQ(zb::ObjectIndexStatus(binding.get(), H(Key("http://a/")), 2), 0);
  EXPECT_FALSE(indexer.IsListed("http://a/"));
  EXPECT_TRUE(indexer.IsListed("http://b/"));
  uint8_t block[16];
  int32_t n = 7;
  EXPECT_EQ(zb::ReadDocument(binding.get(), H(Key("http://a/")), block, 16, &n), zb::kTextEnded);
  EXPECT_EQ(n, 0);
  // Finished, the page can come again.
  EXPECT_EQ(Hand(indexer, "http://a/", "again"), 1);
  EXPECT_EQ(AgentCalls(), 3);

  zb::SetHubLogFlag(binding.get(), 1);
  EXPECT_EQ(gHubLogFlag.load(), 1);
  zb::SetHubLogFlag(binding.get(), 0);
  EXPECT_EQ(gHubLogFlag.load(), 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(HandoverLink, OutcomeOfEachAnnouncement) {
  const std::string kNotIndexed = HandoverString(kStrWebDocNotIndexed);
  const struct {
    const char* what;
    bool agent;
    std::vector<int32_t> answers;
    int result;
    int calls;
    int bindings;
    std::vector<std::string> boxes;
  } kCases[] = {
      {"taken", true, {0}, 1, 1, 1, {}},
      {"refused: dropped without a message", true, {8}, 0, 1, 1, {}},
      {"raised once: repeated on a restarted client", true, {kRaise, 0}, 1, 2, 2, {}},
      {"raised, then refused", true, {kRaise, 8}, 0, 2, 2, {}},
      {"raised twice", true, {kRaise, kRaise}, 0, 2, 2, {kNotIndexed}},
      {"no agent server", false, {}, 0, 0, 2, {kNotIndexed}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Answers(c.answers);
    std::unique_ptr<FakeAgent> agent = c.agent ? std::make_unique<FakeAgent>() : nullptr;
    TestRuntime runtime;
    ADocumentIndexer indexer(&runtime);
    EXPECT_EQ(Hand(indexer, "http://example.com/p", "<p>words</p>"), c.result);
    EXPECT_EQ(AgentCalls(), c.calls);
    EXPECT_EQ(runtime.bindings.load(), c.bindings);
    EXPECT_EQ(indexer.IsListed("http://example.com/p"), c.result == 1);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

TEST_F(HandoverLink, ServerThatCannotStartLeavesTheLinkUnusable) {
  FakeAgent agent;
  TestRuntime runtime;
  runtime.fail_endpoint = true;
  AZBAgentIf::SetServerWait(20);
  ADocumentIndexer indexer(&runtime);
  EXPECT_FALSE(indexer.AgentIf()->ServerStarted());
  EXPECT_EQ(Boxes(), std::vector<std::string>{HandoverString(kStrLinkSetupFailed)});
  EXPECT_EQ(Hand(indexer, "http://a/", "x"), 0);
  EXPECT_EQ(AgentCalls(), 0);
  EXPECT_FALSE(indexer.IsListed("http://a/"));
  EXPECT_EQ(Boxes().back(), HandoverString(kStrWebDocNotIndexed));
}

// One marshalled argument of a hand-made request.
struct Arg {
  bool bytes;
  int32_t i;
  std::string b;
};
Arg I32(int32_t v) { return {false, v, {}}; }
Arg Bytes(std::string b) { return {true, 0, std::move(b)}; }
using Request = std::vector<Arg>;
Request operator+(Request r, const Arg& a) {
  r.push_back(a);
  return r;
}
Request operator+(const Arg& a, const Arg& b) { return Request{a, b}; }

// A handle array of `count` elements whose record says `word`, holding url.
Arg Array(uint32_t word, const std::string& url, uint32_t count) {
  std::string record(4, '\0');
  for (int i = 0; i < 4; ++i) record[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
  record += url + '\0';
  record.resize(5 * static_cast<size_t>(count), '\0');
  return Bytes(record);
}

RPC_STATUS Raw(RPC_BINDING_HANDLE binding, uint32_t procnum, const Request& request,
               std::string* reply, uint32_t cap = zb::kHubCallbackMaxMessage) {
  const RpcInterface iface = {
      zb::kHubCallbackUuid, zb::kMajor, zb::kMinor, nullptr, 0, cap, nullptr};
  lumora::RpcWriter args;
  for (const Arg& a : request) {
    if (a.bytes) {
      args.PutBytes(a.b);
    } else {
      args.PutInt32(a.i);
    }
  }
  return RpcCall(binding, &iface, procnum, args, reply);
}

TEST_F(HandoverLink, RequestsWithSizesOutOfBoundsAreRefused) {
  FakeAgent agent;
  ADocumentIndexer indexer;
  const std::string text(5000, 'w');
  ASSERT_EQ(Hand(indexer, "http://a/", text), 1);
  const Arg key = Array(10, "http://a/", 14);
  const uint32_t big = zb::kMaxHandleSize + 1;
  const struct {
    const char* what;
    uint32_t procnum;
    Request request;
    uint32_t cap;
    RPC_STATUS status;
  } kCases[] = {
      {"key length 0", 0, Array(0, "", 4) + I32(0) + I32(16) + I32(16), 0, RPC_X_BAD_STUB_DATA},
      {"negative key length", 0, Array(10, "http://a/", 14) + I32(-1) + I32(16) + I32(16), 0,
       RPC_X_BAD_STUB_DATA},
      {"key length above 65,516", 0, Array(big, "", big + 4) + I32(big) + I32(16) + I32(16), 0,
       RPC_X_BAD_STUB_DATA},
      {"array count other than key length + 4", 0,
       Array(10, "http://a/", 13) + I32(10) + I32(16) + I32(16), 0, RPC_X_BAD_STUB_DATA},
      {"size word other than the key length", 0,
       Array(9, "http://a/", 14) + I32(10) + I32(16) + I32(16), 0, RPC_X_BAD_STUB_DATA},
      {"negative block", 0, key + I32(10) + I32(-1) + I32(-1), 0, RPC_X_BAD_STUB_DATA},
      {"block above 65,536", 0, key + I32(10) + I32(65537) + I32(65537), 0, RPC_X_BAD_STUB_DATA},
      {"block and maximum disagree", 0, key + I32(10) + I32(16) + I32(4096), 0,
       RPC_X_BAD_STUB_DATA},
      {"status with a disagreeing key", 1, Array(10, "http://a/", 15) + I32(10) + I32(0), 0,
       RPC_X_BAD_STUB_DATA},
      {"flag missing", 2, {}, 0, RPC_X_BAD_STUB_DATA},
      {"message above the interface's cap",
       0,
       {Bytes(std::string(zb::kHubCallbackMaxMessage, 'k'))},
       zb::kHubCallbackMaxMessage * 2,
       RPC_S_PROTOCOL_ERROR},
  };
  AgentBinding binding;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string reply = "untouched";
    EXPECT_EQ(Raw(binding.get(), c.procnum, c.request, &reply,
                  c.cap != 0 ? c.cap : zb::kHubCallbackMaxMessage),
              c.status);
  }
  // Nothing refused reached the page: it is listed and unread.
  EXPECT_TRUE(indexer.IsListed("http://a/"));
  EXPECT_EQ(gHubLogFlag.load(), 0);
  // The reply carries the bytes read only, not the rest of the block.
  std::string reply;
  ASSERT_EQ(Raw(binding.get(), 0, key + I32(10) + I32(65536) + I32(65536), &reply), RPC_S_OK);
  lumora::RpcReader r(reply);
  std::string_view block;
  int32_t n = 0, rc = 0;
  ASSERT_TRUE(r.GetBytes(&block) && r.GetInt32(&n) && r.GetInt32(&rc));
  EXPECT_TRUE(block == text);
  EXPECT_EQ(n, 5000);
  EXPECT_EQ(rc, zb::kTextEnded);
}

TEST_F(HandoverLink, CallsOfAnotherUserAreRefused) {
  LocalRpcRuntime::Options options;
  options.credentials = [](int, lumora::PeerCredentials* out) {
    out->pid = 1;
    out->uid = static_cast<uint32_t>(getuid()) + 1;
    out->gid = static_cast<uint32_t>(getgid());
    return true;
  };
  TestRuntime runtime(std::move(options));
  ADocumentIndexer indexer(&runtime);
  AgentBinding binding;
  try {
    zb::SetHubLogFlag(binding.get(), 1);
    ADD_FAILURE() << "served";
  } catch (const RpcException& e) {
    EXPECT_EQ(e.code(), RPC_S_ACCESS_DENIED);
  }
  EXPECT_EQ(gHubLogFlag.load(), 0);
}

TEST_F(HandoverLink, PageWithoutAgentCallsForTenMinutesIsDroppedAtTheNextHandOver) {
  FakeAgent agent;
  ADocumentIndexer indexer;
  lumora::ManualClock clock;
  lumora::testing::ScopedClock scoped_clock(&clock);
  AgentBinding binding;
  ASSERT_EQ(Hand(indexer, "http://a/", std::string(9000, 'w')), 1);
  ASSERT_EQ(Hand(indexer, "http://b/", "b"), 1);
  clock.Advance(9 * 60 * 1000);
  // A read keeps a page; b has none.
  uint8_t block[4096];
  int32_t n = 0;
  EXPECT_EQ(zb::ReadDocument(binding.get(), H(Key("http://a/")), block, 4096, &n), 0);
  clock.Advance(60 * 1000 - 1);
  EXPECT_EQ(Hand(indexer, "http://c/", "c"), 1);
  EXPECT_TRUE(indexer.IsListed("http://b/"));
  clock.Advance(1);
  EXPECT_EQ(Hand(indexer, "http://b/", "b"), 1);
  EXPECT_EQ(AgentCalls(), 4);  // b announced again
  EXPECT_TRUE(indexer.IsListed("http://a/"));
  clock.Advance(9 * 60 * 1000);
  EXPECT_EQ(Hand(indexer, "http://d/", "d"), 1);
  EXPECT_FALSE(indexer.IsListed("http://a/"));
  EXPECT_TRUE(indexer.IsListed("http://b/"));
  EXPECT_TRUE(indexer.IsListed("http://c/"));
}

}  // namespace
