// Test fixture program: the server side of the client library's tests.
//
//   idx_search_fixture WORKDIR REAP_MS [WORD]
//
// Builds a small index in WORKDIR/index through the Idx* functions (WORD,
// when given, in every document) and keeps it open as its writer, writes
// what the searches of search_walk.h give in-process to
// WORKDIR/expected.txt, serves the index search interface
// (reaping every REAP_MS) and then writes WORKDIR/ready. Requests come as
// files: WORKDIR/commit.req makes it commit (which waits for every search's
// reader side) and write the status to WORKDIR/commit.done; WORKDIR/quit
// stops the server and ends the program. It also ends by itself after two
// minutes, so that a failed test leaves nothing running.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "index/idx_api.h"
#include "index/server/idx_search_wire.h"
#include "index/server/search_server.h"
#include "index/tests/search_walk.h"
#include "platform/rpc/rpc.h"
#include "platform/testing/test_root.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Written under a temporary name and renamed, so that a reader never sees
// half of it.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary);
    f << text;
  }
  fs::rename(tmp, path);
}

bool Fail(const char* what, uint32_t status) {
  fprintf(stderr, "idx_search_fixture: %s: %08x\n", what, status);
  return false;
}

// 25 documents: "cat" in the even ones, "dog" in every third, "common" in
// all, and `own` (when not empty) too; names and data records with bytes of
// every kind.
bool BuildIndex(IdxHandle h, const std::string& own) {
  for (int i = 0; i < 25; ++i) {
    // An object handle: its size in the first 32-bit word.
    std::string name = std::string(4, '\0') + "doc" + std::to_string(100 + i);
    name[0] = static_cast<char>(name.size());
    std::string data = std::string("\x01\0\xff", 3) + "data " + std::to_string(i);
    uint32_t st = IdxAddDoc(h, 0, name.data(), static_cast<uint32_t>(name.size()), 1000 + i);
    if (st != 0) return Fail("IdxAddDoc", st);
    st = IdxSetDocData(h, data.data(), static_cast<uint16_t>(data.size()));
    if (st != 0) return Fail("IdxSetDocData", st);
    std::string words = "common w" + std::to_string(i);
    if (!own.empty()) words += " " + own;
    if (i % 2 == 0) words += " cat";
    if (i % 3 == 0) words += " dog dog";
    if (i % 5 == 0) words += " cat";
    uint32_t count = 0;
    st = IdxAddWord(h, words.c_str(), static_cast<uint32_t>(words.size()), &count);
    if (st != 0) return Fail("IdxAddWord", st);
    st = IdxAddDocEnd(h, &count);
    if (st != 0) return Fail("IdxAddDocEnd", st);
  }
  uint32_t st = IdxCommit(h);
  return st == 0 || Fail("IdxCommit", st);
}

// Until a call of procedure 3 gets an answer from the server.
bool WaitServing() {
  char* text = nullptr;
  RPC_BINDING_HANDLE binding = nullptr;
  if (RpcStringBindingCompose(nullptr, "ncalrpc", nullptr, nullptr, nullptr, &text) != 0 ||
      RpcBindingFromStringBinding(text, &binding) != 0)
    return false;
  RpcStringFree(&text);
  RpcInterface iface = {lumora::idxsearch::kUuid,
                        lumora::idxsearch::kMajor,
                        lumora::idxsearch::kMinor,
                        nullptr,
                        0,
                        lumora::idxsearch::kMaxMessage,
                        nullptr};
  const bool up = lumora::testing::Eventually(
      [&] {
        lumora::RpcWriter args;
        args.PutUInt32(0);
        std::string reply;
        return RpcCall(binding, &iface, lumora::idxsearch::kEndSearch, args, &reply) == RPC_S_OK;
      },
      10s);
  RpcBindingFree(&binding);
  return up;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: idx_search_fixture WORKDIR REAP_MS [WORD]\n");
    return 2;
  }
  const fs::path work = argv[1];
  lumora::idx::SetSearchReapInterval(static_cast<uint32_t>(std::stoul(argv[2])));

  const std::string folder = (work / "index").string();
  IdxSetDefaultDirectory(folder.c_str());
  IdxHandle h = nullptr;
  uint32_t st = IdxOpen(kIdxOpenCreate, folder.c_str(), &h);
  if (st != 0) {
    Fail("IdxOpen", st);
    return 1;
  }
  if (!BuildIndex(h, argc == 4 ? argv[3] : "")) return 1;

  lumora::idx::testing::SearchFns fns = {IdxStartSearch, IdxGetSearchTerm, IdxGetSearchResult,
                                         IdxEndSearch};
  WriteFile(work / "expected.txt", lumora::idx::testing::WalkAll(fns));

  int started = -1;
  std::thread server([&] { started = StartRPCServer(0); });
  if (!WaitServing()) {
    fprintf(stderr, "idx_search_fixture: the server does not answer\n");
    StopRPCServer(0);
    server.join();
    return 1;
  }
  WriteFile(work / "ready", "");

  auto deadline = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < deadline && !fs::exists(work / "quit")) {
    if (fs::exists(work / "commit.req")) {
      fs::remove(work / "commit.req");
      st = IdxCommit(h);
      WriteFile(work / "commit.done", std::to_string(st));
    }
    std::this_thread::sleep_for(10ms);
  }
  int stopped = StopRPCServer(0);
  server.join();
  IdxClose(h, nullptr);
  WriteFile(work / "stopped", std::to_string(stopped) + " " + std::to_string(started));
  return 0;
}
