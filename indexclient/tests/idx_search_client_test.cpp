// Tests of the index search client against a live server: the fixture
// program of index/tests (idx_search_fixture) builds and serves a small
// index in a process of its own, and this program, which links only the
// client library, searches it.
#include "indexclient/idx_search_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/idx_status.h"
#include "index/tests/search_walk.h"
#include "platform/kernel/process.h"
#include "platform/rpc/rpc.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/test_root.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr IDXSTATUS kBadArgument = IDX_E_BAD_ARGUMENT;

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool WaitForFile(const fs::path& path, std::chrono::milliseconds timeout) {
  return lumora::testing::Eventually([&] { return fs::exists(path); }, timeout);
}

// A program of ours started for the test, killed when the test leaves it
// running.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) : p_(lumora::Process::Start(argv)) {}
  ~Child() { Kill(); }
  bool started() const { return p_.has_value(); }
  void Kill() {
    if (!p_ || p_->Wait(0) != WAIT_TIMEOUT) return;
    lumora::EndProcess(p_->pid());
    p_->Wait(10000);
  }
  DWORD Wait(DWORD ms) { return p_->Wait(ms); }

 private:
  std::optional<lumora::Process> p_;
};

// The fixture server: serving once `ready` shows; asked to quit at the end.
// Its work folder is `work` in the test's root; `word`, when given, is in
// every document of its index.
class FixtureServer {
 public:
  explicit FixtureServer(uint32_t reap_ms, const std::string& work = "work",
                         const std::string& word = "")
      : work_(MakeWork(work)), child_(Argv(work_, reap_ms, word)) {}
  ~FixtureServer() {
    std::ofstream(work_ / "quit").close();
    if (child_.started()) child_.Wait(10000);
  }
  bool Ready() { return child_.started() && WaitForFile(work_ / "ready", 60s); }
  const fs::path& work() const { return work_; }

 private:
  static fs::path MakeWork(const std::string& name) {
    fs::path work = fs::path(lumora::testing::TestRoot()) / name;
    fs::create_directories(work);
    return work;
  }
  static std::vector<std::string> Argv(const fs::path& work, uint32_t reap_ms,
                                       const std::string& word) {
    std::vector<std::string> argv = {lumora::testing::BinDir() + "/idx_search_fixture",
                                     work.string(), std::to_string(reap_ms)};
    if (!word.empty()) argv.push_back(word);
    return argv;
  }

  fs::path work_;
  Child child_;
};

// The client library's functions, for the walk of search_walk.h.
const lumora::idx::testing::SearchFns kClientFns = {IdxStartSearch, IdxGetSearchTerm,
                                                    IdxGetSearchResult, IdxEndSearch};

IdxSearchHandle Handle(uint32_t id) {
  return reinterpret_cast<IdxSearchHandle>(static_cast<uintptr_t>(id));
}

// Each stub, called with valid arguments on `search`.
const std::pair<const char*, std::function<IDXSTATUS(IdxSearchHandle)>> kStubs[] = {
    {"IdxStartSearch",
     [](IdxSearchHandle) {
       int32_t m, c, t;
       IdxSearchHandle s;
       return IdxStartSearch("", "cat", "", &m, &c, &t, &s);
     }},
    {"IdxGetSearchTerm",
     [](IdxSearchHandle h) {
       char text[64];
       uint32_t length;
       int32_t count;
       return IdxGetSearchTerm(h, 0, text, sizeof(text), &length, &count);
     }},
    {"IdxGetSearchResult",
     [](IdxSearchHandle h) {
       char name[64], data[64];
       uint32_t nl, dl;
       int32_t time, score;
       return IdxGetSearchResult(h, -1, name, sizeof(name), &nl, data, sizeof(data), &dl, &time,
                                 &score);
     }},
    {"IdxEndSearch", [](IdxSearchHandle h) { return IdxEndSearch(h); }},
};

std::optional<RPC_STATUS> RaisedBy(const std::function<IDXSTATUS()>& call) {
  try {
    call();
  } catch (const RpcException& e) {
    return e.code();
  }
  return std::nullopt;
}

TEST(IdxSearchClient, StubsRaiseWithoutBindingOrServer) {
  for (const auto& [name, stub] : kStubs) {
    SCOPED_TRACE(name);
    const auto& call = stub;  // a lambda cannot capture a structured binding
    EXPECT_TRUE(RaisedBy([&] { return call(Handle(1)); }).has_value()) << "before StartRPCClient";
  }
  ASSERT_EQ(1, StartRPCClient());
  for (const auto& [name, stub] : kStubs) {
    SCOPED_TRACE(name);
    const auto& call = stub;
    EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, RaisedBy([&] { return call(Handle(1)); }));
  }
  // Reference pointers are never null: refused before any call.
  int32_t m, c, t;
  IdxSearchHandle s;
  EXPECT_EQ(RPC_X_NULL_REF_POINTER,
            RaisedBy([&] { return IdxStartSearch("", nullptr, "", &m, &c, &t, &s); }));
  EXPECT_EQ(1, StopRPCClient());
  EXPECT_EQ(0, StopRPCClient());
}

TEST(IdxSearchClient, SearchFromAnotherProcessGivesInProcessRecords) {
  FixtureServer server(5000);
  ASSERT_TRUE(server.Ready());
  std::string expected = ReadFile(server.work() / "expected.txt");
  // The fixture's own walk found documents, so the comparison means something.
  ASSERT_NE(std::string::npos, expected.find("result: 0 time=")) << expected;

  ASSERT_EQ(1, StartRPCClient());
  EXPECT_EQ(expected, lumora::idx::testing::WalkAll(kClientFns));
  EXPECT_EQ(1, StopRPCClient());
}

// Two installations under one runtime folder ($XDG_RUNTIME_DIR, as on a
// desktop login) each serve their own index, and each one's programs reach
// only their own: a search never lists another installation's documents.
// A root named through a link is the same installation.
TEST(IdxSearchClient, EachInstallationSearchesItsOwnIndex) {
  using lumora::testing::ScopedEnv;
  const std::string base = lumora::testing::TestRoot();
  const std::string first = base + "/first", second = base + "/second", link = base + "/link";
  fs::create_directories(first);
  fs::create_directories(second);
  fs::create_directory_symlink(first, link);
  ScopedEnv xdg("XDG_RUNTIME_DIR", base + "/xdg");
  std::optional<FixtureServer> first_server, second_server;
  {
    lumora::testing::ScopedRoot root(first);
    first_server.emplace(5000, "first-work", "alderwick");
  }
  {
    lumora::testing::ScopedRoot root(second);
    second_server.emplace(5000, "second-work", "brambleton");
  }
  ASSERT_TRUE(first_server->Ready());
  ASSERT_TRUE(second_server->Ready());

  ASSERT_EQ(1, StartRPCClient());
  const struct {
    const std::string& root;
    const char* word;
    int32_t matches;
  } cases[] = {
      {first, "alderwick", 25}, {first, "brambleton", 0}, {second, "brambleton", 25},
      {second, "alderwick", 0}, {link, "alderwick", 25},  {link, "brambleton", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root + " " + c.word);
    lumora::testing::ScopedRoot root(c.root);
    int32_t matches = 0, results = 0, terms = 0;
    IdxSearchHandle search = nullptr;
    // A word the index lacks may come back as a failed search (the server's
    // writer is busy), never as documents.
    if (IdxStartSearch("", c.word, "", &matches, &results, &terms, &search) != 0) matches = 0;
    EXPECT_EQ(c.matches, matches);
    if (search != nullptr) {
      EXPECT_EQ(0u, IdxEndSearch(search));
    }
  }
  EXPECT_EQ(1, StopRPCClient());

  // Each served until asked to stop: neither found its endpoint held.
  for (auto* server : {&first_server, &second_server}) {
    const fs::path stopped = (*server)->work() / "stopped";
    server->reset();
    ASSERT_TRUE(WaitForFile(stopped, 30s));
    EXPECT_EQ("1 1", ReadFile(stopped)) << stopped;
  }
}

TEST(IdxSearchClient, UnknownOrEndedHandleIsRefused) {
  FixtureServer server(5000);
  ASSERT_TRUE(server.Ready());
  ASSERT_EQ(1, StartRPCClient());

  int32_t m, c, t;
  IdxSearchHandle ended = nullptr;
  ASSERT_EQ(0u, IdxStartSearch("", "cat", "", &m, &c, &t, &ended));
  ASSERT_NE(nullptr, ended);
  ASSERT_EQ(0u, IdxEndSearch(ended));

  const std::pair<const char*, IdxSearchHandle> handles[] = {
      {"null", nullptr},
      {"never handed out", Handle(0x7A5E0001)},
      {"ended", ended},
      {"wider than 32 bits", reinterpret_cast<IdxSearchHandle>(~uintptr_t{0})},
  };
  for (const auto& [what, h] : handles) {
    for (size_t i = 1; i < std::size(kStubs); ++i) {
      SCOPED_TRACE(std::string(what) + " " + kStubs[i].first);
      EXPECT_EQ(kBadArgument, kStubs[i].second(h));
    }
  }
  EXPECT_EQ(1, StopRPCClient());
}

TEST(IdxSearchClient, KilledClientReleasesItsSearch) {
  FixtureServer server(50);
  ASSERT_TRUE(server.Ready());
  const fs::path started = server.work() / "hold.started";
  Child holder({lumora::testing::BinDir() + "/tivs_hold_client", started.string()});
  ASSERT_TRUE(holder.started());
  ASSERT_TRUE(WaitForFile(started, 30s));
  ASSERT_EQ("0", ReadFile(started));

  // The holder's search keeps the reader side: the server's commit waits.
  std::ofstream(server.work() / "commit.req").close();
  // A commit that does not wait would be done within this time.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(server.work() / "commit.done"));

  holder.Kill();
  ASSERT_TRUE(WaitForFile(server.work() / "commit.done", 30s));
  EXPECT_EQ("0", ReadFile(server.work() / "commit.done"));
}

}  // namespace
