// Tests of the search server: its table of client searches, the guard
// around the index functions, and the server itself in this process, spoken
// to through raw RPC calls of the wire format (idx_search_wire.h). The
// client library's tests (indexclient/tests) run it across processes.
#include "index/server/search_server.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "index/AIdxException.h"
#include "index/server/idx_search_wire.h"
#include "platform/kernel/process.h"
#include "platform/mfc/CException.h"
#include "platform/rpc/rpc.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/test_root.h"

namespace lumora::idx {
namespace {

using namespace std::chrono_literals;
namespace is = lumora::idxsearch;

IdxSearchHandle FakeSearch(uintptr_t n) { return reinterpret_cast<IdxSearchHandle>(n); }

// A table over a process table and an ender that the test controls.
struct FakeWorld {
  std::mutex mu;
  std::map<int32_t, std::optional<unsigned long long>> processes;  // pid -> start
  std::vector<IdxSearchHandle> ended;

  SearchTable::ProcessProbe Probe() {
    return [this](int32_t pid) -> std::optional<unsigned long long> {
      std::lock_guard<std::mutex> l(mu);
      auto it = processes.find(pid);
      return it == processes.end() ? std::nullopt : it->second;
    };
  }
  SearchTable::Ender Ender() {
    return [this](IdxSearchHandle s) {
      std::lock_guard<std::mutex> l(mu);
      ended.push_back(s);
      return IDXSTATUS{0};
    };
  }
};

TEST(SearchServer, ReapEndsOnlySearchesOfGoneCallers) {
  FakeWorld world;
  world.processes = {{10, 5ull}, {11, 7ull}, {12, 9ull}};
  SearchTable table(world.Probe(), world.Ender());
  uint32_t ids[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(table.Reserve());
    ids[i] = table.Insert(FakeSearch(0x100 + i), 10 + i);
  }
  EXPECT_EQ(3u, std::set<uint32_t>(ids, ids + 3).size());
  EXPECT_EQ(0u, std::set<uint32_t>(ids, ids + 3).count(0));
  EXPECT_EQ(0u, table.Reap());

  world.processes[11] = std::nullopt;  // ended
  world.processes[12] = 99ull;         // its pid now names a later process
  EXPECT_EQ(2u, table.Reap());
  EXPECT_EQ((std::vector<IdxSearchHandle>{FakeSearch(0x101), FakeSearch(0x102)}), world.ended);
  EXPECT_EQ(1u, table.Live());
  EXPECT_NE(nullptr, table.Find(ids[0]));
  // A reaped id is gone for good: it ends nothing a second time.
  EXPECT_EQ(nullptr, table.Find(ids[1]));
  EXPECT_FALSE(table.End(ids[2]).has_value());
  EXPECT_EQ(2u, world.ended.size());
}

TEST(SearchServer, TableRefusesPastItsBound) {
  FakeWorld world;
  world.processes = {{10, 1ull}};
  SearchTable table(world.Probe(), world.Ender());
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < SearchTable::kMaxLive; ++i) {
    ASSERT_TRUE(table.Reserve()) << i;
    ids.push_back(table.Insert(FakeSearch(i + 1), 10));
  }
  EXPECT_FALSE(table.Reserve());
  EXPECT_EQ(std::optional<IDXSTATUS>(0), table.End(ids[7]));
  // A place held for a search that did not start is given back.
  EXPECT_TRUE(table.Reserve());
  EXPECT_FALSE(table.Reserve());
  table.Unreserve();
  EXPECT_TRUE(table.Reserve());
  EXPECT_EQ(SearchTable::kMaxLive - 1, table.EndAll());
  EXPECT_EQ(0u, table.Live());
}

TEST(SearchServer, EndWaitsForCallInProgress) {
  FakeWorld world;
  world.processes = {{10, 1ull}};
  SearchTable table(world.Probe(), world.Ender());
  ASSERT_TRUE(table.Reserve());
  uint32_t id = table.Insert(FakeSearch(1), 10);
  std::shared_ptr<SearchTable::Entry> e = table.Find(id);
  ASSERT_NE(nullptr, e);

  std::unique_lock<std::mutex> call(e->mu);  // a call running on the search
  std::atomic<bool> done{false};
  std::thread ender([&] {
    table.End(id);
    done = true;
  });
  // An end that does not wait for the call would be done within this time.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(done);
  EXPECT_TRUE(world.ended.empty());
  call.unlock();
  ender.join();
  EXPECT_EQ(1u, world.ended.size());
  // The call that had the entry sees the search ended.
  std::lock_guard<std::mutex> l(e->mu);
  EXPECT_TRUE(e->ended);
}

TEST(SearchServer, ThrownFailuresBecomeStatuses) {
  static AIdxException memory_fault, file_fault;
  memory_fault.m_kind = AIdxException::Qe4ErrorToException(kFaultMemory);
  file_fault.m_kind = AIdxException::Qe4ErrorToException(kFaultWrite);
  const struct {
    const char* what;
    std::function<IDXSTATUS()> call;
    IDXSTATUS status;
  } cases[] = {
      {"returns", [] { return IDXSTATUS{0xE004022B}; }, 0xE004022B},
      {"engine memory fault", []() -> IDXSTATUS { throw &memory_fault; }, 0xE0040217},
      {"engine file fault", []() -> IDXSTATUS { throw &file_fault; }, 0xE0040200},
      {"CMemoryException", []() -> IDXSTATUS { throw CMemoryException(); }, 0xE0040217},
      {"bad_alloc", []() -> IDXSTATUS { throw std::bad_alloc(); }, 0xE0040217},
      {"runtime_error", []() -> IDXSTATUS { throw std::runtime_error("x"); }, 0xE0040200},
      {"int", []() -> IDXSTATUS { throw 7; }, 0xE0040200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.status, GuardedIdxCall(c.call));
  }
}

TEST(SearchServer, ProcessProbeTellsLiveFromGone) {
  std::optional<Process> child = Process::Start({"sleep", "30"});
  ASSERT_TRUE(child.has_value());
  lumora::testing::ProcessGuard end_child(*child);
  ProcessTable table;
  std::optional<unsigned long long> started = table.StartTimeOf(child->pid());
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started, table.StartTimeOf(child->pid()));
  ASSERT_EQ(ERROR_SUCCESS, EndProcess(child->pid()));
  // Gone as soon as it has ended, before anyone reaps it.
  EXPECT_TRUE(lumora::testing::Eventually(
      [&] { return !table.StartTimeOf(child->pid()).has_value(); }, 5s));
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), child->Wait(10000));
  EXPECT_FALSE(table.StartTimeOf(-1).has_value());
}

// --- The server in this process --------------------------------------------

// A raw client of the interface.
class RawClient {
 public:
  RawClient() {
    char* text = nullptr;
    EXPECT_EQ(RPC_S_OK,
              RpcStringBindingCompose(nullptr, "ncalrpc", nullptr, nullptr, nullptr, &text));
    EXPECT_EQ(RPC_S_OK, RpcBindingFromStringBinding(text, &binding_));
    RpcStringFree(&text);
  }
  ~RawClient() { RpcBindingFree(&binding_); }

  RPC_STATUS Call(uint32_t proc, const RpcWriter& args, std::string* reply) {
    static const RpcInterface iface = {is::kUuid, is::kMajor,      is::kMinor, nullptr,
                                       0,         is::kMaxMessage, nullptr};
    return RpcCall(binding_, &iface, proc, args, reply);
  }
  // Procedure 3; the RPC status when the call itself fails.
  uint32_t End(uint32_t id) {
    RpcWriter args;
    args.PutUInt32(id);
    std::string reply;
    RPC_STATUS rpc = Call(is::kEndSearch, args, &reply);
    if (rpc != RPC_S_OK) return rpc;
    RpcReader r(reply);
    uint32_t status = 0;
    EXPECT_TRUE(r.GetUInt32(&status) && r.AtEnd());
    return status;
  }

 private:
  RPC_BINDING_HANDLE binding_ = nullptr;
};

// Adds documents "name<i>" (time 100 + i, data "data") with the given words.
void AddDocs(IdxHandle h, const std::vector<std::string>& docs) {
  for (size_t i = 0; i < docs.size(); ++i) {
    std::string name = "name" + std::to_string(i);
    uint32_t count = 0;
    EXPECT_EQ(0u, IdxAddDoc(h, 0, name.data(), static_cast<uint32_t>(name.size()),
                            100 + static_cast<int32_t>(i)));
    EXPECT_EQ(0u, IdxSetDocData(h, "data", 4));
    EXPECT_EQ(0u, IdxAddWord(h, docs[i].c_str(), static_cast<uint32_t>(docs[i].size()), &count));
    EXPECT_EQ(0u, IdxAddDocEnd(h, &count));
  }
  EXPECT_EQ(0u, IdxCommit(h));
}

// Serves the process's index on a thread.
class Server {
 public:
  Server() {
    thread_ = std::thread([this] { started_ = StartRPCServer(0); });
    lumora::testing::Eventually([this] { return client_.End(0) == is::kStatusBadArgument; }, 10s);
  }
  ~Server() {
    StopRPCServer(0);
    if (thread_.joinable()) thread_.join();
  }
  int Join() {
    thread_.join();
    return started_;
  }
  RawClient& client() { return client_; }

  // Procedure 0: {status, id, matches}.
  std::array<uint32_t, 3> Start(const std::string& folder, const std::string& expression,
                                const std::string& ranking) {
    RpcWriter args;
    args.PutString(folder.c_str());
    args.PutString(expression.c_str());
    args.PutString(ranking.c_str());
    std::string reply;
    EXPECT_EQ(RPC_S_OK, client_.Call(is::kStartSearch, args, &reply));
    RpcReader r(reply);
    int32_t matches = 0, results, terms;
    uint32_t id = 0, status = 0;
    EXPECT_TRUE(r.GetInt32(&matches) && r.GetInt32(&results) && r.GetInt32(&terms) &&
                r.GetUInt32(&id) && r.GetUInt32(&status) && r.AtEnd());
    return {status, id, static_cast<uint32_t>(matches)};
  }

 private:
  RawClient client_;
  std::thread thread_;
  std::atomic<int> started_{-1};
};

// A small index, kept open by this process as its writer, and served.
class ServedIndex {
 public:
  ServedIndex() {
    std::string folder = lumora::testing::TestRoot() + "/index";
    IdxSetDefaultDirectory(folder.c_str());
    EXPECT_EQ(0u, IdxOpen(kIdxOpenCreate, folder.c_str(), &h_));
    AddDocs(h_, {"cat", "cat dog", "cat"});
    server_ = std::make_unique<Server>();
  }
  ~ServedIndex() {
    server_.reset();
    IdxClose(h_, nullptr);
  }
  Server& server() { return *server_; }
  RawClient& client() { return server_->client(); }
  IdxHandle handle() { return h_; }

 private:
  IdxHandle h_ = nullptr;
  std::unique_ptr<Server> server_;
};

TEST(SearchServer, ServesSearchWithCappedBuffers) {
  ServedIndex served;
  RawClient& client = served.client();

  auto [started, id, matches] = served.server().Start("", "dog", "dog");
  ASSERT_EQ(0u, started);
  EXPECT_EQ(1u, matches);
  EXPECT_NE(0u, id);
  EXPECT_EQ(1u, ServerSearches().Live());

  // Sizes far beyond any record: served from capped buffers.
  RpcWriter term;
  term.PutUInt32(id);
  term.PutInt32(0);
  term.PutUInt32(0xFFFFFFFF);
  std::string reply;
  uint32_t status;
  ASSERT_EQ(RPC_S_OK, client.Call(is::kGetSearchTerm, term, &reply));
  RpcReader r1(reply);
  std::string_view text;
  uint32_t length;
  int32_t count;
  ASSERT_TRUE(r1.GetBytes(&text) && r1.GetUInt32(&length) && r1.GetInt32(&count) &&
              r1.GetUInt32(&status) && r1.AtEnd());
  EXPECT_EQ(0u, status);
  EXPECT_EQ("dog", text);
  EXPECT_EQ(4u, length);

  RpcWriter result;
  result.PutUInt32(id);
  result.PutInt32(-1);
  result.PutUInt32(0xFFFFFFFF);
  result.PutUInt32(0x7FFFFFFF);
  ASSERT_EQ(RPC_S_OK, client.Call(is::kGetSearchResult, result, &reply));
  RpcReader r2(reply);
  std::string_view name, data;
  uint32_t name_length, data_length;
  int32_t time, score;
  ASSERT_TRUE(r2.GetBytes(&name) && r2.GetUInt32(&name_length) && r2.GetBytes(&data) &&
              r2.GetUInt32(&data_length) && r2.GetInt32(&time) && r2.GetInt32(&score) &&
              r2.GetUInt32(&status) && r2.AtEnd());
  EXPECT_EQ(0u, status);
  EXPECT_EQ("name1", name);
  EXPECT_EQ(5u, name_length);
  EXPECT_EQ("data", data);
  EXPECT_EQ(101, time);

  EXPECT_EQ(0u, client.End(id));
  EXPECT_EQ(0u, ServerSearches().Live());
  EXPECT_EQ(is::kStatusBadArgument, client.End(id));
}

TEST(SearchServer, SecondStartReturnsOneAndStopEndsTheFirst) {
  ServedIndex served;
  ASSERT_EQ(is::kStatusBadArgument, served.client().End(0));
  EXPECT_EQ(1, StartRPCServer(0));  // already listening: returns at once
  EXPECT_EQ(is::kStatusBadArgument, served.client().End(0));

  // A search left open is ended with the server.
  EXPECT_EQ(0u, served.server().Start("", "cat", "")[0]);
  EXPECT_EQ(1u, ServerSearches().Live());

  EXPECT_EQ(1, StopRPCServer(0));
  EXPECT_EQ(1, served.server().Join());
  EXPECT_EQ(0u, ServerSearches().Live());
  EXPECT_EQ(0u, IdxCommit(served.handle()));  // no reader side left behind
  EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, served.client().End(0));
}

TEST(SearchServer, ClientFolderDoesNotChooseTheIndex) {
  const std::string own = lumora::testing::TestRoot() + "/own";
  const std::string other = lumora::testing::TestRoot() + "/other";
  for (const auto& [folder, words] : {std::pair{own, "cat"}, std::pair{other, "dog"}}) {
    IdxHandle h = nullptr;
    ASSERT_EQ(0u, IdxOpen(kIdxOpenCreate, folder.c_str(), &h));
    AddDocs(h, {words});
    ASSERT_EQ(0u, IdxClose(h, nullptr));
  }
  IdxSetDefaultDirectory(own.c_str());
  Server server;
  // Whatever folder the client names, the server's own index answers.
  for (const std::string& folder : {other, own, std::string(), std::string("/nowhere")}) {
    SCOPED_TRACE(folder);
    auto [status, id, matches] = server.Start(folder, "cat", "");
    EXPECT_EQ(0u, status);
    EXPECT_EQ(1u, matches);
    EXPECT_EQ(0u, server.client().End(id));
  }
}

}  // namespace
}  // namespace lumora::idx
