// Per-user places; see paths.h.
//
// The runtime folder holds sockets, locks and the hook records that decide
// which libraries every program of this user's loads, so it is used only
// when no other user can have put anything there: a folder (not a link) of
// this user's with mode 0700, in a parent that no other user can replace it
// in. $XDG_RUNTIME_DIR/lumora that fails this is passed over (with a line on
// stderr) for <root>/run, which must pass the same check; when that fails
// too, RuntimeDir throws CFileException, as for a folder that cannot be
// made.
#include "platform/files/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/files/fd.h"
#include "platform/files/locked_append.h"
#include "platform/mfc/CException.h"

namespace lumora {

namespace {

std::string HomeDir() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof(buf), &result) == 0 && result != nullptr)
    return result->pw_dir;
  return "/tmp";
}

std::string Ensure(const std::string& path) {
  if (!MakeDirs(path)) {
    const int err = errno;
    throw CFileException(CFileException::ErrnoToCause(err), err, path);
  }
  return path;
}

// True when no other user can replace an entry of the folder `path`: a
// folder of this user's or root's, writable by others only with the sticky
// bit (then only an entry's owner may rename or remove it).
bool KeepsEntries(const std::string& path, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *why = "its parent is not a folder";
    return false;
  }
  if (st.st_uid != geteuid() && st.st_uid != 0) {
    *why = "its parent is owned by user " + std::to_string(st.st_uid);
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
    *why = "its parent is writable by others without the sticky bit";
    return false;
  }
  return true;
}

// Makes the folder `path` (mode 0700, parents as needed) and checks what
// then stands there, through a descriptor opened without following a link:
// a folder of this user's with mode 0700. One made just now is set to 0700
// whatever the umask; one that stood already is taken only as it is.
bool MakePrivateFolder(const std::string& path, std::string* why) {
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) {
    *why = "its parent cannot be made";
    return false;
  }
  const bool made = mkdir(path.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) {
    *why = strerror(errno);
    return false;
  }
  UniqueFd fd = OpenFd(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *why = "a link or not a folder";
    return false;
  }
  if (st.st_uid != geteuid()) {
    *why = "owned by user " + std::to_string(st.st_uid);
    return false;
  }
  if (made && (st.st_mode & 0777) != 0700 &&
      (fchmod(fd.get(), 0700) != 0 || fstat(fd.get(), &st) != 0)) {
    *why = strerror(errno);
    return false;
  }
  if ((st.st_mode & 0777) != 0700) {
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    *why = std::string("mode ") + mode + ", not 0700";
    return false;
  }
  return true;
}

// One line on stderr for each folder passed over, however often it is asked.
void ReportPassedOver(const std::string& path, const std::string& why) {
  static std::mutex mu;
  static std::set<std::string>* reported = new std::set<std::string>;  // guarded by mu
  std::lock_guard<std::mutex> l(mu);
  if (reported->insert(path + "\n" + why).second) {
    fprintf(stderr, "runtime folder %s not used: %s\n", path.c_str(), why.c_str());
  }
}

// The root given to the process.
struct Given {
  std::mutex mu;
  bool read = false;  // guarded by mu
  std::string root;   // guarded by mu
  std::atomic<uint64_t> generation{0};
};

Given& TheGiven() {
  static Given* given = new Given;  // never destroyed: read by late destructors
  return *given;
}

}  // namespace

std::string GivenRoot() {
  Given& given = TheGiven();
  std::lock_guard<std::mutex> l(given.mu);
  if (!given.read) {
    const char* env = getenv("LUMORA_ROOT");
    given.root = env != nullptr ? env : "";
    given.read = true;
  }
  return given.root;
}

void UseRoot(const std::string& root) {
  Given& given = TheGiven();
  std::lock_guard<std::mutex> l(given.mu);
  setenv("LUMORA_ROOT", root.c_str(), 1);
  given.root = root;
  given.read = true;
  given.generation.fetch_add(1, std::memory_order_release);
}

uint64_t RootGeneration() { return TheGiven().generation.load(std::memory_order_acquire); }

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RootDir() {
  const std::string given = GivenRoot();
  const std::string root = !given.empty() ? given : DefaultRootDir();
  struct stat st;
  if (stat(root.c_str(), &st) == 0) return Ensure(root);
  // The folders above the root that making it makes are noted in it, so
  // that removing the product removes them again.
  std::vector<std::string> made;
  for (size_t slash = root.find('/', 1); slash != std::string::npos;
       slash = root.find('/', slash + 1)) {
    const std::string above = root.substr(0, slash);
    if (stat(above.c_str(), &st) != 0) made.push_back(above);
  }
  Ensure(root);
  if (!made.empty()) {
    std::string lines;
    for (const std::string& folder : made) lines += folder + "\n";
    // Unwritten, the note costs only those empty folders at removal.
    std::string error;
    AppendLocked(root + "/" + kMadeParentsFile, lines, &error);
  }
  return root;
}

std::string DefaultRootDir() { return HomeDir() + "/.local/share/lumora"; }

std::string CanonicalRoot(const std::string& env_value) {
  const std::string root = env_value.empty() ? DefaultRootDir() : env_value;
  char* real = realpath(root.c_str(), nullptr);
  const std::string canonical = real != nullptr ? real : root;
  free(real);
  return canonical;
}

std::string AdoptInstallRoot(char** argv) {
  const std::string set = GivenRoot();
  if (set[0] == '/') return set;
  if (!set.empty()) {
    // A relative root names another folder in each process that works in
    // another folder (the bar runs in the program folder): it is made
    // absolute here, against the folder this program was started in.
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
      fprintf(stderr,
              "LUMORA_ROOT \"%s\" is a relative path and the working folder cannot be "
              "read; give the root as an absolute path.\n",
              set.c_str());
      exit(2);
    }
    std::string root = std::string(cwd) + "/" + set;
    free(cwd);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    UseRoot(root);
    if (argv != nullptr && argv[0] != nullptr) execv("/proc/self/exe", argv);
    return root;
  }
  char* program = realpath("/proc/self/exe", nullptr);
  if (program == nullptr) return std::string();
  std::string folder = program;
  free(program);
  folder.resize(folder.rfind('/'));
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos || folder.compare(slash + 1, std::string::npos, "app") != 0) {
    return std::string();
  }
  const std::string root = slash == 0 ? "/" : folder.substr(0, slash);
  // Only this user's store makes a root: a folder that merely is named
  // "app" is not an installation.
  struct stat st;
  if (lstat((root + "/settings.db").c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != geteuid()) {
    return std::string();
  }
  UseRoot(root);
  // The program starts again with the root in the environment it began
  // with, as if its entry had given it: other programs read a process's
  // root from there (ProcessTable::ProductRootOf). Should that fail, it
  // goes on with the variable set.
  if (argv != nullptr && argv[0] != nullptr) execv("/proc/self/exe", argv);
  return root;
}

std::string RuntimeDir() {
  std::string why;
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  // A relative $XDG_RUNTIME_DIR is invalid and ignored, as its
  // specification asks.
  if (xdg != nullptr && xdg[0] == '/') {
    const std::string path = std::string(xdg) + "/lumora";
    if (MakeDirs(xdg) && KeepsEntries(xdg, &why) && MakePrivateFolder(path, &why)) return path;
    if (why.empty()) why = "its parent cannot be made";
    ReportPassedOver(path, why);
  }
  const std::string path = RootDir() + "/run";
  if (!MakePrivateFolder(path, &why)) {
    ReportPassedOver(path, why);
    throw CFileException(CFileException::accessDenied, -1, path);
  }
  return path;
}

bool RuntimeDirServesOthers(const std::string& dir) {
  // Sockets are named by inode in /proc/net/unix ("Num RefCount Protocol
  // Flags Type St Inode Path") and in a process's descriptors
  // ("socket:[Inode]"); this process's own are passed over.
  std::set<std::string> own;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(fds)) {
      char target[64];
      const std::string fd = std::string("/proc/self/fd/") + entry->d_name;
      const ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      if (strncmp(target, "socket:[", 8) == 0) own.insert(std::string(target + 8, n - 9));
    }
    closedir(fds);
  }
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the heading
  const std::string inside = dir + "/";
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
    if (path.compare(0, inside.size(), inside) == 0 && own.count(inode) == 0) return true;
  }
  return false;
}

std::string InstallationRuntimePath(const std::string& stem) {
  return RuntimeDir() + "/" + stem + "-" + InstallationKey();
}

std::string InstallationKey() {
  const std::string root = RootDir();
  char* real = realpath(root.c_str(), nullptr);
  const std::string key = real != nullptr ? real : root;
  free(real);
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char hex[17];
  snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

std::string SettingsPath() { return RootDir() + "/settings.db"; }
std::string DefaultDataDir() { return Ensure(RootDir() + "/data"); }
std::string DefaultAppDir() { return Ensure(RootDir() + "/app"); }
std::string DefaultIndexDir() { return Ensure(RootDir() + "/index"); }

}  // namespace lumora
