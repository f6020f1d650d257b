#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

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
  if (!MakeDirs(path)) throw std::runtime_error("cannot make folder " + path);
  return path;
}

}  // namespace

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
  const char* root = getenv("LUMORA_ROOT");
  if (root != nullptr && root[0] != '\0') return Ensure(root);
  return Ensure(HomeDir() + "/.local/share/lumora");
}

std::string RuntimeDir() {
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] != '\0') return Ensure(std::string(xdg) + "/lumora");
  return Ensure(RootDir() + "/run");
}

std::string InstallationRuntimePath(const std::string& stem) {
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
  return RuntimeDir() + "/" + stem + "-" + hex;
}

std::string SettingsPath() { return RootDir() + "/settings.db"; }
std::string DefaultDataDir() { return Ensure(RootDir() + "/data"); }
std::string DefaultAppDir() { return Ensure(RootDir() + "/app"); }
std::string DefaultIndexDir() { return Ensure(RootDir() + "/index"); }

}  // namespace lumora
