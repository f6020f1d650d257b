// The index search server: the four search functions of idx_api.h served to
// other processes of this user through the local RPC interface IdxSearch
// (identity, procedures and argument order in idx_search_wire.h).
//
// Searches that clients start live in a table (search_server.h) under
// 32-bit ids; only an id from that table reaches the index functions. A
// search whose client process has gone is ended, so that its reference
// and the index generation it reads are released: the table is
// reaped at every call and every few seconds by a thread of its own.
// Buffer sizes that clients ask for are capped before anything is
// allocated, and nothing the index functions throw leaves a call thread:
// it becomes a status in the reply. A client does not choose the folder:
// every search runs on the process's default index folder.
#include "index/server/search_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/AIdxException.h"
#include "index/server/idx_search_wire.h"
#include "platform/kernel/process.h"
#include "platform/mfc/CException.h"
#include "platform/rpc/rpc.h"

namespace lumora::idx {

namespace is = lumora::idxsearch;

// --- SearchTable ---------------------------------------------------------

SearchTable::SearchTable()
    : SearchTable([](int32_t pid) { return ProcessTable().StartTimeOf(pid); },
                  [](IdxSearchHandle s) { return IdxEndSearch(s); }) {}

SearchTable::SearchTable(ProcessProbe probe, Ender ender)
    : probe_(std::move(probe)), ender_(std::move(ender)) {}

bool SearchTable::Reserve() {
  std::lock_guard<std::mutex> l(mu_);
  if (live_.size() + reserved_ >= kMaxLive) return false;
  ++reserved_;
  return true;
}

void SearchTable::Unreserve() {
  std::lock_guard<std::mutex> l(mu_);
  if (reserved_ > 0) --reserved_;
}

uint32_t SearchTable::Insert(IdxSearchHandle search, int32_t pid) {
  auto e = std::make_shared<Entry>();
  e->search = search;
  e->pid = pid;
  e->started = probe_(pid);
  std::lock_guard<std::mutex> l(mu_);
  if (reserved_ > 0) --reserved_;
  uint32_t id = next_id_;
  while (id == 0 || live_.count(id) != 0) ++id;
  next_id_ = id + 1;
  live_.emplace(id, std::move(e));
  return id;
}

std::shared_ptr<SearchTable::Entry> SearchTable::Find(uint32_t id) {
  std::lock_guard<std::mutex> l(mu_);
  auto it = live_.find(id);
  return it == live_.end() ? nullptr : it->second;
}

void SearchTable::Finish(const std::shared_ptr<Entry>& e, IDXSTATUS* status) {
  // Waits for a call in progress on this search to return first.
  std::lock_guard<std::mutex> l(e->mu);
  if (e->ended) return;
  e->ended = true;
  IDXSTATUS s = GuardedIdxCall([&] { return ender_(e->search); });
  if (status != nullptr) *status = s;
}

std::optional<IDXSTATUS> SearchTable::End(uint32_t id) {
  std::shared_ptr<Entry> e;
  {
    std::lock_guard<std::mutex> l(mu_);
    auto it = live_.find(id);
    if (it == live_.end()) return std::nullopt;
    e = std::move(it->second);
    live_.erase(it);
  }
  IDXSTATUS status = is::kStatusBadArgument;
  Finish(e, &status);
  return status;
}

size_t SearchTable::Reap() {
  struct Seen {
    uint32_t id;
    int32_t pid;
    std::optional<unsigned long long> started;
  };
  std::vector<Seen> seen;
  {
    std::lock_guard<std::mutex> l(mu_);
    if (live_.empty()) return 0;
    for (auto& [id, e] : live_) seen.push_back({id, e->pid, e->started});
  }
  // The process table is read without the lock, once per caller.
  std::map<int32_t, std::optional<unsigned long long>> now;
  for (const Seen& s : seen)
    if (now.count(s.pid) == 0) now[s.pid] = probe_(s.pid);

  std::vector<std::shared_ptr<Entry>> gone;
  {
    std::lock_guard<std::mutex> l(mu_);
    for (const Seen& s : seen) {
      const auto& current = now[s.pid];
      if (current && s.started && *current == *s.started) continue;
      auto it = live_.find(s.id);
      if (it == live_.end()) continue;
      gone.push_back(std::move(it->second));
      live_.erase(it);
    }
  }
  for (auto& e : gone) Finish(e, nullptr);
  return gone.size();
}

size_t SearchTable::EndAll() {
  std::vector<std::shared_ptr<Entry>> all;
  {
    std::lock_guard<std::mutex> l(mu_);
    for (auto& [id, e] : live_) all.push_back(std::move(e));
    live_.clear();
  }
  for (auto& e : all) Finish(e, nullptr);
  return all.size();
}

size_t SearchTable::Live() {
  std::lock_guard<std::mutex> l(mu_);
  return live_.size();
}

// --- Guard -----------------------------------------------------------------

namespace {

IDXSTATUS StatusOf(const AIdxException* e) {
  if (e != nullptr && e->m_kind == AIdxException::Qe4ErrorToException(kFaultMemory))
    return is::kStatusOutOfMemory;
  return is::kStatusFailed;
}

}  // namespace

IDXSTATUS GuardedIdxCall(const std::function<IDXSTATUS()>& call) noexcept {
  try {
    return call();
  } catch (AIdxException* e) {
    // An instance of this thread, owned by the library: never deleted.
    return StatusOf(e);
  } catch (const AIdxException& e) {
    return StatusOf(&e);
  } catch (const CMemoryException&) {
    return is::kStatusOutOfMemory;
  } catch (const std::bad_alloc&) {
    return is::kStatusOutOfMemory;
  } catch (...) {
    // Whatever else: the call fails, the server thread goes on.
    return is::kStatusFailed;
  }
}

SearchTable& ServerSearches() {
  static SearchTable* table = new SearchTable();
  return *table;
}

// --- Timed reaping ---------------------------------------------------------

namespace {

std::atomic<uint32_t> g_reap_ms{5000};

struct Reaper {
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;  // guarded by mu
  std::thread thread;

  void Start() {
    std::lock_guard<std::mutex> l(mu);
    if (thread.joinable()) return;
    stop = false;
    thread = std::thread([this] { Loop(); });
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> l(mu);
      if (!thread.joinable()) return;
      stop = true;
      cv.notify_all();
    }
    thread.join();
  }
  void Loop() {
    std::unique_lock<std::mutex> l(mu);
    while (!stop) {
      cv.wait_for(l, std::chrono::milliseconds(g_reap_ms.load()));
      if (stop) break;
      l.unlock();
      ServerSearches().Reap();
      l.lock();
    }
  }
};

Reaper& TheReaper() {
  static Reaper* reaper = new Reaper();
  return *reaper;
}

}  // namespace

void SetSearchReapInterval(uint32_t ms) {
  g_reap_ms = ms == 0 ? 1 : ms;
  Reaper& r = TheReaper();
  std::lock_guard<std::mutex> l(r.mu);
  r.cv.notify_all();
}

// --- Procedures ------------------------------------------------------------

namespace {

// Runs `fn` on the live search `id`, or gives 0xE004021C.
template <typename Fn>
IDXSTATUS OnSearch(uint32_t id, Fn fn) {
  std::shared_ptr<SearchTable::Entry> e = ServerSearches().Find(id);
  if (e == nullptr) return is::kStatusBadArgument;
  std::lock_guard<std::mutex> l(e->mu);
  if (e->ended) return is::kStatusBadArgument;
  return GuardedIdxCall([&] { return fn(e->search); });
}

RPC_STATUS ProcStartSearch(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  std::string folder, expression, ranking;
  if (!in.GetString(&folder) || !in.GetString(&expression) || !in.GetString(&ranking))
    return RPC_X_BAD_STUB_DATA;
  SearchTable& table = ServerSearches();
  table.Reap();

  int32_t matches = 0, results = 0, terms = 0;
  uint32_t id = 0;
  IDXSTATUS status;
  if (folder.size() > is::kMaxFolder) {
    status = is::kStatusBadArgument;
  } else if (expression.size() > is::kMaxExpression || ranking.size() > is::kMaxExpression) {
    status = is::kStatusTooLong;
  } else if (!table.Reserve()) {
    status = is::kStatusOutOfMemory;
  } else {
    // The server searches its own index: a client's folder never chooses
    // which index this process opens (the first opener's folder would then
    // hold for every later user, the indexer's writes included).
    IdxSearchHandle search = nullptr;
    status = GuardedIdxCall([&] {
      return IdxStartSearch("", expression.c_str(), ranking.c_str(), &matches, &results, &terms,
                            &search);
    });
    if (status == 0 && search != nullptr)
      id = table.Insert(search, call.peer.pid);
    else
      table.Unreserve();
  }
  out.PutInt32(matches);
  out.PutInt32(results);
  out.PutInt32(terms);
  out.PutUInt32(id);
  out.PutUInt32(status);
  return RPC_S_OK;
}

RPC_STATUS ProcGetSearchTerm(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  uint32_t id, size;
  int32_t index;
  if (!in.GetUInt32(&id) || !in.GetInt32(&index) || !in.GetUInt32(&size))
    return RPC_X_BAD_STUB_DATA;
  ServerSearches().Reap();

  std::string text(std::min(size, is::kMaxTermSize), '\0');
  uint32_t length = 0;
  int32_t count = 0;
  IDXSTATUS status = OnSearch(id, [&](IdxSearchHandle s) {
    return IdxGetSearchTerm(s, index, text.data(), static_cast<uint32_t>(text.size()), &length,
                            &count);
  });
  // A [string]: what the buffer holds up to its NUL.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  out.PutBytes(text);
  out.PutUInt32(length);
  out.PutInt32(count);
  out.PutUInt32(status);
  return RPC_S_OK;
}

RPC_STATUS ProcGetSearchResult(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  uint32_t id, name_size, data_size;
  int32_t index;
  if (!in.GetUInt32(&id) || !in.GetInt32(&index) || !in.GetUInt32(&name_size) ||
      !in.GetUInt32(&data_size))
    return RPC_X_BAD_STUB_DATA;
  ServerSearches().Reap();

  std::string name(std::min(name_size, is::kMaxNameSize), '\0');
  std::string data(std::min(data_size, is::kMaxDataSize), '\0');
  uint32_t name_length = 0, data_length = 0;
  int32_t time = 0, score = 0;
  IDXSTATUS status = OnSearch(id, [&](IdxSearchHandle s) {
    return IdxGetSearchResult(s, index, name.empty() ? nullptr : name.data(),
                              static_cast<uint32_t>(name.size()), &name_length,
                              data.empty() ? nullptr : data.data(),
                              static_cast<uint32_t>(data.size()), &data_length, &time, &score);
  });
  // Each array travels only when it was copied, that is when it fit.
  auto copied = [](const std::string& buf, uint32_t length) {
    return !buf.empty() && length <= buf.size() ? std::string_view(buf.data(), length)
                                                : std::string_view();
  };
  out.PutBytes(copied(name, name_length));
  out.PutUInt32(name_length);
  out.PutBytes(copied(data, data_length));
  out.PutUInt32(data_length);
  out.PutInt32(time);
  out.PutInt32(score);
  out.PutUInt32(status);
  return RPC_S_OK;
}

RPC_STATUS ProcEndSearch(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  uint32_t id;
  if (!in.GetUInt32(&id)) return RPC_X_BAD_STUB_DATA;
  ServerSearches().Reap();
  std::optional<IDXSTATUS> status = ServerSearches().End(id);
  out.PutUInt32(status ? *status : is::kStatusBadArgument);
  return RPC_S_OK;
}

const RpcProcedure kProcedures[is::kProcedureCount] = {ProcStartSearch, ProcGetSearchTerm,
                                                       ProcGetSearchResult, ProcEndSearch};

const RpcInterface kIdxSearch = {is::kUuid,           is::kMajor,      is::kMinor, kProcedures,
                                 is::kProcedureCount, is::kMaxMessage, nullptr};

// The server's registration. mu serialises StartRPCServer's set-up with
// StopRPCServer, so that a stop never falls between registering and
// listening.
struct Registration {
  std::mutex mu;
  RPC_BINDING_VECTOR* vector = nullptr;  // guarded by mu
};

Registration& TheRegistration() {
  static Registration* r = new Registration();
  return *r;
}

}  // namespace

}  // namespace lumora::idx

using lumora::idx::kIdxSearch;
using lumora::idx::Registration;

int StartRPCServer(int reserved) {
  Registration& reg = lumora::idx::TheRegistration();
  std::unique_lock<std::mutex> l(reg.mu);
  if (RpcServerUseProtseq("ncalrpc", lumora::idxsearch::kMaxCalls, nullptr) != RPC_S_OK) return 0;
  if (RpcServerRegisterIf(&kIdxSearch) != RPC_S_OK) return 0;

  RPC_BINDING_VECTOR* vector = nullptr;
  if (RpcServerInqBindings(&vector) != RPC_S_OK) {
    RpcServerUnregisterIf(&kIdxSearch, 0);
    return 0;
  }
  if (RpcEpRegister(&kIdxSearch, vector, "") != RPC_S_OK) {
    RpcBindingVectorFree(&vector);
    RpcServerUnregisterIf(&kIdxSearch, 0);
    return 0;
  }
  // A second start while serving keeps the first registration.
  if (reg.vector == nullptr)
    reg.vector = vector;
  else
    RpcBindingVectorFree(&vector);
  lumora::idx::TheReaper().Start();

  RPC_STATUS status = RpcServerListen(1, lumora::idxsearch::kMaxCalls, 1);
  if (status == RPC_S_ALREADY_LISTENING) return 1;
  if (status != RPC_S_OK) {
    // Only this interface goes: other servers of the process keep theirs.
    RpcEpUnregister(&kIdxSearch, reg.vector);
    RpcBindingVectorFree(&reg.vector);
    RpcServerUnregisterIf(&kIdxSearch, 0);
    lumora::idx::TheReaper().Stop();
    return 0;
  }
  l.unlock();
  // Returns when StopRPCServer stops listening (at once if it already has).
  RpcMgmtWaitServerListen();
  return 1;
}

int StopRPCServer(int reserved) {
  Registration& reg = lumora::idx::TheRegistration();
  std::lock_guard<std::mutex> l(reg.mu);
  RPC_STATUS status = RpcMgmtStopServerListening();
  if (status != RPC_S_OK && status != RPC_S_NOT_LISTENING) return 0;
  if (RpcEpUnregister(&kIdxSearch, reg.vector) != RPC_S_OK) return 0;
  if (RpcBindingVectorFree(&reg.vector) != RPC_S_OK) return 0;
  if (RpcServerUnregisterIf(&kIdxSearch, 0) != RPC_S_OK) return 0;
  // No client can reach the searches any more: their reader sides go.
  lumora::idx::TheReaper().Stop();
  lumora::idx::ServerSearches().EndAll();
  return 1;
}
