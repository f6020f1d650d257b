// Global window hooks: records in the runtime folder, a shared generation
// word, and the process's chain of loaded hook procedures.
//
// Record file <runtime>/hooks/hook-XXXXXX (the handle in hex), text lines:
//   kind        "3" or "12"
//   library     the absolute path of the library holding the procedure
//   procedure   its exported name
// The installer keeps the file open with an exclusive flock; a file that a
// shared, non-blocking flock can take has lost its installer.
//
// Generation file <runtime>/hooks.gen: one 32-bit word in a shared mapping,
// increased after every record written or removed.
//
// Locking: g_mu guards the process state below. It is never held while a
// hook procedure runs; a running chain is a snapshot whose entries keep
// their libraries loaded until the last thread inside lets go.
#include "platform/hook.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/fd.h"
#include "platform/last_error.h"
#include "platform/message_param.h"
#include "platform/paths.h"
#include "platform/shared_library.h"
#include "platform/window_internal.h"

namespace lumora::internal {

namespace {

constexpr char kHooksDir[] = "/hooks";
constexpr char kGenerationFile[] = "/hooks.gen";
constexpr char kRecordPrefix[] = "hook-";
constexpr int64_t kRescanIntervalMs = 1000;

struct LoadedHook {
  HHOOK id = 0;
  INT kind = 0;
  std::string path;
  std::string symbol;
  SharedLibrary library;
  HOOKPROC proc = nullptr;
};
using Chain = std::vector<std::shared_ptr<LoadedHook>>;

struct State {
  std::string key;  // the runtime folder's environment, for a changed root
  std::string dir;  // the runtime folder
  std::atomic<uint32_t>* generation = nullptr;
  uint32_t seen = 0;
  std::shared_ptr<const Chain> chain = std::make_shared<Chain>();
  std::map<HHOOK, UniqueFd> installed;  // the records this process holds
};

std::mutex g_mu;
State* g_state = new State;  // guarded by g_mu
// Whether the chain holds anything; read without g_mu on every message.
std::atomic<bool> g_active{false};
// The generation word of the current root, published for the fast check.
std::atomic<std::atomic<uint32_t>*> g_generation{nullptr};
std::atomic<uint32_t> g_seen{0};
std::atomic<int64_t> g_last_scan_ms{0};

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string EnvKey() {
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  const char* root = getenv("LUMORA_ROOT");
  std::string key = xdg != nullptr ? xdg : "";
  key += '\n';
  key += root != nullptr ? root : "";
  return key;
}

// REQUIRES: g_mu held. Maps the generation word of the current root;
// a changed root drops the old chain (its hooks belong to another root).
bool AttachRoot(State& s) {
  std::string key = EnvKey();
  if (s.generation != nullptr && key == s.key) return true;
  std::string dir;
  try {
    dir = RuntimeDir();
  } catch (const std::exception&) {
    return false;
  }
  UniqueFd fd = OpenFd(dir + kGenerationFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (!fd.valid()) return false;
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return false;
  if (st.st_size < static_cast<off_t>(sizeof(uint32_t)) &&
      ftruncate(fd.get(), sizeof(uint32_t)) != 0) {
    return false;
  }
  void* p = mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (p == MAP_FAILED) return false;
  // The old mapping stays: a thread may still be reading it.
  s.key = std::move(key);
  s.dir = std::move(dir);
  s.generation = static_cast<std::atomic<uint32_t>*>(p);
  s.seen = s.generation->load() - 1;  // forces the first scan
  s.chain = std::make_shared<Chain>();
  s.installed.clear();
  g_generation.store(s.generation);
  g_seen.store(s.seen);
  return true;
}

struct Record {
  HHOOK id = 0;
  INT kind = 0;
  std::string path;
  std::string symbol;
};

std::optional<Record> ReadRecord(const std::string& file, HHOOK id) {
  std::ifstream in(file);
  Record r;
  r.id = id;
  std::string kind;
  if (!std::getline(in, kind) || !std::getline(in, r.path) || !std::getline(in, r.symbol)) {
    return std::nullopt;
  }
  r.kind = std::atoi(kind.c_str());
  if ((r.kind != WH_GETMESSAGE && r.kind != WH_CALLWNDPROCRET) || r.path.empty() ||
      r.path[0] != '/' || r.symbol.empty()) {
    return std::nullopt;
  }
  return r;
}

// True when some process holds the record's lock.
bool Held(const std::string& file) {
  UniqueFd fd = OpenFd(file, O_RDONLY | O_CLOEXEC);
  if (!fd.valid()) return false;
  if (flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return false;
  return errno == EWOULDBLOCK;
}

// REQUIRES: g_mu held. Rebuilds the chain from the records.
void Rescan(State& s) {
  s.seen = s.generation->load();
  g_seen.store(s.seen);
  g_last_scan_ms.store(SteadyMs());
  const std::string dir = s.dir + kHooksDir;
  std::vector<Record> records;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind(kRecordPrefix, 0) != 0) continue;
      const HHOOK id =
          static_cast<HHOOK>(std::strtoul(name.c_str() + strlen(kRecordPrefix), nullptr, 16));
      const std::string file = dir + "/" + name;
      if (s.installed.count(id) == 0 && !Held(file)) {
        unlink(file.c_str());  // its installer ended
        continue;
      }
      if (auto r = ReadRecord(file, id)) records.push_back(std::move(*r));
    }
    closedir(d);
  }
  // Newest first, as a later hook runs before an earlier one.
  std::sort(records.begin(), records.end(),
            [](const Record& a, const Record& b) { return a.id > b.id; });
  auto chain = std::make_shared<Chain>();
  for (const Record& r : records) {
    std::shared_ptr<LoadedHook> hook;
    for (const auto& old : *s.chain) {
      if (old->id == r.id) hook = old;
    }
    if (!hook) {
      auto library = SharedLibrary::Open(r.path);
      if (!library) continue;
      auto proc = library->Function<HOOKPROC>(r.symbol.c_str());
      if (proc == nullptr) continue;
      hook = std::make_shared<LoadedHook>(
          LoadedHook{r.id, r.kind, r.path, r.symbol, std::move(*library), proc});
    }
    chain->push_back(std::move(hook));
  }
  s.chain = std::move(chain);
  g_active.store(!s.chain->empty());
}

void Bump(State& s) {
  if (s.generation != nullptr) s.generation->fetch_add(1);
}

// The chain being run on this thread and the position in it; a stack, as a
// procedure may cause further hooked calls.
struct Running {
  std::shared_ptr<const Chain> chain;
  INT kind = 0;
  size_t next = 0;
  Running* outer = nullptr;
};
thread_local Running* t_running = nullptr;

LRESULT CallFrom(Running& r, INT code, WPARAM wparam, LPARAM lparam) {
  while (r.next < r.chain->size()) {
    const auto& hook = (*r.chain)[r.next++];
    if (hook->kind == r.kind) return hook->proc(code, wparam, lparam);
  }
  return 0;
}

std::shared_ptr<const Chain> Snapshot() {
  std::lock_guard<std::mutex> l(g_mu);
  return g_state->chain;
}

void RunChain(INT kind, WPARAM wparam, LPARAM lparam) {
  Running r;
  r.chain = Snapshot();
  r.kind = kind;
  r.outer = t_running;
  t_running = &r;
  CallFrom(r, HC_ACTION, wparam, lparam);
  t_running = r.outer;
}

}  // namespace

void CheckHooks() {
  auto* generation = g_generation.load(std::memory_order_acquire);
  if (generation != nullptr && generation->load(std::memory_order_relaxed) == g_seen.load() &&
      (!g_active.load(std::memory_order_relaxed) ||
       SteadyMs() - g_last_scan_ms.load() < kRescanIntervalMs)) {
    return;
  }
  std::lock_guard<std::mutex> l(g_mu);
  State& s = *g_state;
  if (!AttachRoot(s)) return;
  if (s.generation->load() != s.seen ||
      (!s.chain->empty() && SteadyMs() - g_last_scan_ms.load() >= kRescanIntervalMs)) {
    Rescan(s);
  }
}

void RunCallWndProcRetHooks(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT result) {
  if (!g_active.load(std::memory_order_relaxed)) return;
  CWPRETSTRUCT record{result, lparam, wparam, message, hwnd};
  ScopedParam token(&record);
  RunChain(WH_CALLWNDPROCRET, 0, token.param());
}

void RunGetMessageHooks(MSG* msg, UINT remove) {
  CheckHooks();
  if (!g_active.load(std::memory_order_relaxed)) return;
  ScopedParam token(msg);
  RunChain(WH_GETMESSAGE, remove, token.param());
}

}  // namespace lumora::internal

using namespace lumora::internal;

HHOOK SetWindowsHookEx(INT id, HOOKPROC proc, HINSTANCE, DWORD thread_id) {
  if ((id != WH_GETMESSAGE && id != WH_CALLWNDPROCRET) || proc == nullptr || thread_id != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(proc), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_sname == nullptr || info.dli_saddr != reinterpret_cast<void*>(proc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char* real = realpath(info.dli_fname, nullptr);
  if (real == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const std::string path = real;
  free(real);

  std::lock_guard<std::mutex> l(g_mu);
  State& s = *g_state;
  if (!AttachRoot(s) || !lumora::MakeDirs(s.dir + kHooksDir)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  const HHOOK hook = AllocateHandle();
  char name[32];
  snprintf(name, sizeof(name), "%s%06X", kRecordPrefix, hook);
  const std::string file = s.dir + kHooksDir + "/" + name;
  const std::string tmp = file + ".tmp";
  lumora::UniqueFd fd = lumora::OpenFd(tmp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const std::string body = std::to_string(id) + "\n" + path + "\n" + info.dli_sname + "\n";
  if (!fd.valid() || flock(fd.get(), LOCK_EX) != 0 ||
      lumora::WriteFull(fd.get(), body.data(), body.size()) != static_cast<ssize_t>(body.size()) ||
      rename(tmp.c_str(), file.c_str()) != 0) {
    unlink(tmp.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  s.installed.emplace(hook, std::move(fd));
  Bump(s);
  return hook;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard<std::mutex> l(g_mu);
  State& s = *g_state;
  auto it = s.installed.find(hook);
  if (it == s.installed.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  char name[32];
  snprintf(name, sizeof(name), "%s%06X", kRecordPrefix, hook);
  unlink((s.dir + kHooksDir + "/" + name).c_str());
  s.installed.erase(it);
  Bump(s);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK, INT code, WPARAM wparam, LPARAM lparam) {
  if (t_running == nullptr) return 0;
  return CallFrom(*t_running, code, wparam, lparam);
}

namespace lumora {

std::vector<std::string> LoadedHookLibraries() {
  std::vector<std::string> out;
  for (const auto& hook : *Snapshot()) {
    if (std::find(out.begin(), out.end(), hook->path) == out.end()) out.push_back(hook->path);
  }
  return out;
}

}  // namespace lumora
