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
// A record makes every program of this user's load code, so one counts only
// when it is a regular file (not a link) of this user's that no one else
// may write, and its library's real path (links and ".." resolved) lies
// inside the install folder (the settings store's AppPath, else the root's
// default). Other records are ignored, each reported once on stderr, and
// their libraries never loaded; installing a hook whose library lies
// outside the install folder fails.
//
// Generation file <runtime>/hooks.gen: one 32-bit word in a shared mapping,
// increased after every record written or removed.
//
// Locking: g_mu guards the process state below. It is never held while a
// hook procedure runs; a running chain is a snapshot whose entries keep
// their libraries loaded until the last thread inside lets go.
#include "platform/windows/hook.h"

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
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/files/fd.h"
#include "platform/files/paths.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/shared_library.h"
#include "platform/settings/registry.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window_internal.h"

namespace lumora::internal {

namespace {

constexpr char kHooksDir[] = "/hooks";
constexpr char kGenerationFile[] = "/hooks.gen";
constexpr char kRecordPrefix[] = "hook-";
constexpr int64_t kRescanIntervalMs = 1000;
// A record holds a kind, a path and a name: anything longer is no record.
constexpr size_t kRecordMax = 8192;
constexpr char kProductRoot[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion";
constexpr size_t kAppPathMax = 4096;

struct LoadedHook {
  HHOOK id = 0;
  INT kind = 0;
  std::string named;  // the library as its record names it
  std::string path;   // its real path, inside the install folder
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
  std::set<std::string> ignored;        // records ignored, with why, as last reported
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
  std::string key = xdg != nullptr ? xdg : "";
  key += '\n';
  key += GivenRoot();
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
  UniqueFd fd =
      OpenFd(dir + kGenerationFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (!fd.valid()) return false;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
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
  s.ignored.clear();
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

// What a file of the hooks folder turned out to be.
struct RecordFile {
  enum State { kLive, kEnded, kIgnored } state = kIgnored;
  Record record;    // kLive
  std::string why;  // kIgnored
};

RecordFile Ignored(std::string why) {
  RecordFile f;
  f.why = std::move(why);
  return f;
}

// Opens the record without following a link, and checks its owner, its
// mode, its lock and its text all through that one descriptor, so that
// what is checked is what is read. `ours`: this process installed it.
RecordFile ReadRecordFile(const std::string& file, HHOOK id, bool ours) {
  UniqueFd fd = OpenFd(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (!fd.valid()) {
    if (errno == ENOENT) return RecordFile{RecordFile::kEnded, {}, {}};
    return Ignored(errno == ELOOP ? "a link" : strerror(errno));
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Ignored("not a regular file");
  if (st.st_uid != geteuid()) return Ignored("owned by user " + std::to_string(st.st_uid));
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Ignored("writable by others");
  // A lock nobody holds: its installer ended.
  if (!ours && (flock(fd.get(), LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK)) {
    return RecordFile{RecordFile::kEnded, {}, {}};
  }
  std::string text(kRecordMax + 1, '\0');
  const ssize_t n = ReadFull(fd.get(), text.data(), text.size());
  if (n < 0 || static_cast<size_t>(n) > kRecordMax) return Ignored("unreadable or too long");
  text.resize(static_cast<size_t>(n));
  RecordFile f;
  Record& r = f.record;
  r.id = id;
  size_t at = 0;
  std::string lines[3];
  for (std::string& line : lines) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return Ignored("not a record");
    line = text.substr(at, end - at);
    at = end + 1;
  }
  r.kind = std::atoi(lines[0].c_str());
  r.path = std::move(lines[1]);
  r.symbol = std::move(lines[2]);
  if ((r.kind != WH_GETMESSAGE && r.kind != WH_CALLWNDPROCRET) || r.path.empty() ||
      r.path[0] != '/' || r.symbol.empty()) {
    return Ignored("not a record");
  }
  f.state = RecordFile::kLive;
  return f;
}

// The real path of the install folder, or empty when it has none.
std::string InstallFolder() {
  std::string app;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductRoot, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    std::string buffer(kAppPathMax, '\0');
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(buffer.size() - 1);
    if (RegQueryValueEx(key, "AppPath", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                        &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      app.assign(buffer.c_str());
    }
    RegCloseKey(key);
  }
  if (app.empty()) {
    try {
      app = lumora::RootDir() + "/app";
    } catch (const std::exception&) {
      return "";
    }
  }
  char* real = realpath(app.c_str(), nullptr);
  if (real == nullptr) return "";
  app = real;
  free(real);
  return app;
}

// The real path of `path` when it is a regular file inside the folder
// `app` (a real path), else empty with *why set.
std::string LibraryInside(const std::string& path, const std::string& app, std::string* why) {
  if (app.empty()) {
    *why = "there is no install folder";
    return "";
  }
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    *why = "its library " + path + " cannot be found";
    return "";
  }
  std::string canonical = real;
  free(real);
  const std::string prefix = app == "/" ? app : app + "/";
  struct stat st;
  if (canonical.compare(0, prefix.size(), prefix) != 0) {
    *why = "its library " + canonical + " lies outside the install folder " + app;
    return "";
  }
  if (stat(canonical.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "its library " + canonical + " is not a regular file";
    return "";
  }
  return canonical;
}

// REQUIRES: g_mu held. Rebuilds the chain from the records that count.
void Rescan(State& s) {
  s.seen = s.generation->load();
  g_seen.store(s.seen);
  g_last_scan_ms.store(SteadyMs());
  const std::string dir = s.dir + kHooksDir;
  std::vector<Record> records;
  std::set<std::string> ignored;
  auto ignore = [&](const std::string& file, const std::string& why) {
    const std::string line = "hook record " + file + " ignored: " + why;
    if (s.ignored.count(line) == 0) fprintf(stderr, "%s\n", line.c_str());
    ignored.insert(line);
  };
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind(kRecordPrefix, 0) != 0) continue;
      // Records being written carry a suffix and are not records yet.
      char* end = nullptr;
      const HHOOK id =
          static_cast<HHOOK>(std::strtoul(name.c_str() + strlen(kRecordPrefix), &end, 16));
      if (end == nullptr || *end != '\0') continue;
      const std::string file = dir + "/" + name;
      const bool ours = s.installed.count(id) != 0;
      RecordFile f = ReadRecordFile(file, id, ours);
      if (f.state == RecordFile::kEnded) {
        unlink(file.c_str());
      } else if (f.state == RecordFile::kIgnored) {
        ignore(file, f.why);
      } else {
        records.push_back(std::move(f.record));
      }
    }
    closedir(d);
  }
  // Newest first, as a later hook runs before an earlier one.
  std::sort(records.begin(), records.end(),
            [](const Record& a, const Record& b) { return a.id > b.id; });
  std::optional<std::string> app;  // read once, when a record is new
  auto chain = std::make_shared<Chain>();
  for (Record& r : records) {
    // A hook already loaded passed the checks when it was loaded.
    std::shared_ptr<LoadedHook> hook;
    for (const auto& old : *s.chain) {
      if (old->id == r.id && old->named == r.path && old->symbol == r.symbol) hook = old;
    }
    if (!hook) {
      if (!app) app = InstallFolder();
      std::string why;
      const std::string path = LibraryInside(r.path, *app, &why);
      if (path.empty()) {
        char name[32];
        snprintf(name, sizeof(name), "%s%06X", kRecordPrefix, r.id);
        ignore(dir + "/" + name, why);
        continue;
      }
      auto library = SharedLibrary::Open(path);
      if (!library) continue;
      auto proc = library->Function<HOOKPROC>(r.symbol.c_str());
      if (proc == nullptr) continue;
      hook = std::make_shared<LoadedHook>(
          LoadedHook{r.id, r.kind, r.path, path, r.symbol, std::move(*library), proc});
    }
    chain->push_back(std::move(hook));
  }
  s.ignored = std::move(ignored);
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
  std::string why;
  const std::string path = LibraryInside(real, InstallFolder(), &why);
  free(real);
  if (path.empty()) {
    fprintf(stderr, "hook not installed: %s\n", why.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }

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
