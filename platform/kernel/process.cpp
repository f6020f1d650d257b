#include "platform/kernel/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/files/dir_walk.h"
#include "platform/files/paths.h"
#include "platform/kernel/child_reaper.h"
#include "platform/kernel/time_zone.h"
#include "platform/kernel/work_count.h"
#include "platform/text_case.h"

extern char** environ;

namespace lumora {

namespace {

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

int PidfdSendSignal(int pidfd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Names the starting process in a child's environment.
constexpr char kStarterVariable[] = "LUMORA_STARTER_PID";

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<Process> Process::Start(const std::vector<std::string>& argv, const std::string& cwd,
                                      std::string* error, int stdin_fd) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program given";
    return std::nullopt;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // This environment, its starter entry replaced by one naming us, without
  // the zone entry this process made for itself.
  const std::string prefix = std::string(kStarterVariable) + "=";
  const std::string starter = prefix + std::to_string(getpid());
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0 && !IsPinnedZoneEntry(*e)) {
      env.push_back(*e);
    }
  }
  env.push_back(const_cast<char*>(starter.c_str()));
  env.push_back(nullptr);

  pid_t pid = -1;
  bool search = argv[0].find('/') == std::string::npos;
  int rc = search ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.data())
                  : posix_spawn(&pid, args[0], &actions, &attr, args.data(), env.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = argv[0] + ": " + std::strerror(rc);
    return std::nullopt;
  }
  return Process(pid, UniqueFd(PidfdOpen(pid)));
}

Process::Process(Process&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)), pidfd_(std::move(o.pidfd_)), exit_code_(o.exit_code_) {}

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    Detach();
    pid_ = std::exchange(o.pid_, -1);
    pidfd_ = std::move(o.pidfd_);
    exit_code_ = o.exit_code_;
  }
  return *this;
}

Process::~Process() { Detach(); }

void Process::Detach() {
  if (pid_ > 0 && !exit_code_ && !Reap(false)) ReapWhenEnded(pid_, std::move(pidfd_));
  pid_ = -1;
}

bool Process::Reap(bool block) {
  if (exit_code_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return false;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

DWORD Process::Wait(DWORD timeout_ms) {
  if (pid_ <= 0) return WAIT_FAILED;
  if (Reap(timeout_ms == INFINITE)) return WAIT_OBJECT_0;
  int64_t deadline = NowMs() + timeout_ms;
  int backoff_ms = 1;
  for (;;) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return Reap(false) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    if (pidfd_) {
      pollfd p{pidfd_.get(), POLLIN, 0};
      int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, INT32_MAX)));
      if (r < 0 && errno != EINTR) return WAIT_FAILED;
    } else {
      // No pidfd: poll the child with a short back-off.
      timespec ts{0, static_cast<long>(std::min<int64_t>(left, backoff_ms)) * 1000000};
      nanosleep(&ts, nullptr);
      backoff_ms = std::min(backoff_ms * 2, 20);
    }
    if (Reap(false)) return WAIT_OBJECT_0;
  }
}

pid_t OwnProcessId() { return getpid(); }

pid_t StarterProcessId() {
  static const pid_t starter = [] {
    const char* value = getenv(kStarterVariable);
    if (value == nullptr) return pid_t{0};
    char* end = nullptr;
    const long pid = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid)
                                                                       : pid_t{0};
  }();
  return starter;
}

bool StarterGone() {
  const pid_t starter = StarterProcessId();
  // A child whose parent ends is handed to another, living process at once.
  return starter != 0 && getppid() != starter;
}

std::vector<pid_t> ProcessTable::Pids() const {
  std::vector<pid_t> pids;
  DIR* dir = opendir(root_.c_str());
  if (dir == nullptr) return pids;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (end != e->d_name && *end == '\0' && pid > 0) pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(dir);
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::optional<uid_t> ProcessTable::OwnerOf(pid_t pid) const {
  std::ifstream status(root_ + "/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    unsigned long uid;
    if (fields >> uid) return static_cast<uid_t>(uid);
    return std::nullopt;
  }
  return std::nullopt;
}

std::string ProcessTable::ExecutableName(pid_t pid) const {
  std::string base = root_ + "/" + std::to_string(pid);
  char target[4096];
  ssize_t n = readlink((base + "/exe").c_str(), target, sizeof(target) - 1);
  if (n > 0) {
    std::string path(target, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.resize(path.size() - deleted.size());
    return BaseName(path);
  }
  std::ifstream cmdline(base + "/cmdline", std::ios::binary);
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  return BaseName(argv0);
}

std::optional<unsigned long long> ProcessTable::StartTimeOf(pid_t pid) const {
  if (pid <= 0) return std::nullopt;
  std::ifstream in(root_ + "/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so
  // the fields are counted from the last ')'. Field 3 is the state, field
  // 22 the start time.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  if (!(fields >> state) || state == "Z" || state == "X" || state == "x") return std::nullopt;
  std::string skip;
  for (int field = 4; field < 22; ++field)
    if (!(fields >> skip)) return std::nullopt;
  unsigned long long start;
  if (!(fields >> start)) return std::nullopt;
  return start;
}

std::optional<pid_t> ProcessTable::ParentOf(pid_t pid) const {
  std::ifstream status(root_ + "/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("PPid:", 0) != 0) continue;
    std::istringstream fields(line.substr(5));
    long parent;
    if (fields >> parent && parent > 0 && parent <= INT32_MAX) return static_cast<pid_t>(parent);
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> ProcessTable::ProductRootOf(pid_t pid) const {
  // Exec fills in the environment only after the new image is in place;
  // until then it reads as empty. Every process of ours has one.
  std::ifstream in(root_ + "/" + std::to_string(pid) + "/environ", std::ios::binary);
  const std::string key = "LUMORA_ROOT=";
  std::string entry;
  bool any = false;
  while (std::getline(in, entry, '\0')) {
    any = true;
    if (entry.compare(0, key.size(), key) == 0) return entry.substr(key.size());
  }
  if (!any) return std::nullopt;
  return std::string();
}

namespace {
const lumora::WorkCounter g_process_listings(kProcessListings);
}  // namespace

std::vector<pid_t> FindProcessesByName(const std::string& name, const ProcessTable& table) {
  g_process_listings.Add();
  std::vector<pid_t> found;
  uid_t me = getuid();
  const std::string root = GivenRoot();
  // A root named in two spellings (unset and its default path, or through
  // a link) is one installation.
  const std::string canonical = CanonicalRoot(root);
  for (pid_t pid : table.Pids()) {
    if (table.OwnerOf(pid) != me) continue;
    // The executable's name is there from exec's first instant, its
    // environment only once exec has built the new image. Until then the
    // process counts under its starter's root, which Process::Start hands
    // on. Our own root is read from this process's environment as it is
    // now; another's from its environment as it began.
    if (!AsciiEqualNoCase(table.ExecutableName(pid), name)) continue;
    std::optional<std::string> its_root = table.ProductRootOf(pid);
    if (!its_root) {
      std::optional<pid_t> parent = table.ParentOf(pid);
      if (parent == getpid())
        its_root = root;
      else if (parent && table.OwnerOf(*parent) == me)
        its_root = table.ProductRootOf(*parent);
    }
    if (its_root && (*its_root == root || CanonicalRoot(*its_root) == canonical)) {
      found.push_back(pid);
    }
  }
  return found;
}

LONG EndProcess(pid_t pid, int signal, const ProcessTable& table) {
  if (pid <= 0) return ERROR_ACCESS_DENIED;
  UniqueFd pidfd(PidfdOpen(pid));
  if (!pidfd && errno == ESRCH) return ERROR_INVALID_PARAMETER;
  std::optional<uid_t> owner = table.OwnerOf(pid);
  if (!owner) return ERROR_INVALID_PARAMETER;
  if (*owner != getuid()) return ERROR_ACCESS_DENIED;
  int rc = pidfd ? PidfdSendSignal(pidfd.get(), signal) : kill(pid, signal);
  if (rc == 0) return ERROR_SUCCESS;
  return errno == ESRCH ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
}

namespace {

int BackgroundNice() {
  const char* named = std::getenv(kBackgroundNiceVariable);
  if (named == nullptr || *named == '\0') return kBackgroundNice;
  char* end = nullptr;
  const long value = std::strtol(named, &end, 10);
  if (*end != '\0' || value < 0 || value > 19) return kBackgroundNice;
  return static_cast<int>(value);
}

}  // namespace

bool LowerOwnPriority() {
  // PRIO_PROCESS with the thread id names this one thread.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  const int target = BackgroundNice();
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && now >= target) return true;
  return setpriority(PRIO_PROCESS, tid, target) == 0;
}

std::optional<int> RunWithInput(const std::vector<std::string>& argv, const std::string& input,
                                DWORD timeout_ms, std::string* error) {
  const std::string folder = RuntimeDir() + "/process-input";
  std::optional<TempFile> file;
  if (!MakeDirs(folder) || !IsPrivateToUser(folder) || !(file = MakeTempFile(folder, "input-"))) {
    if (error) *error = "no private file for the input";
    return std::nullopt;
  }
  ::unlink(file->path.c_str());
  if (WriteFull(file->fd.get(), input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
      ::lseek(file->fd.get(), 0, SEEK_SET) != 0) {
    if (error) *error = "cannot write the input";
    return std::nullopt;
  }
  std::optional<Process> child = Process::Start(argv, "", error, file->fd.get());
  if (!child) return std::nullopt;
  if (child->Wait(timeout_ms) != WAIT_OBJECT_0) {
    EndProcess(child->pid());
    child->Wait(INFINITE);
    if (error) *error = argv[0] + ": did not end in time";
    return std::nullopt;
  }
  return child->ExitCode();
}

}  // namespace lumora
