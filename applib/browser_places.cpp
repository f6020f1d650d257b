#include "applib/browser_places.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace applib {

namespace {

std::string Env(const char* name) {
  const char* v = getenv(name);
  return v != nullptr ? v : "";
}

std::string CacheHome() {
  std::string xdg = Env("XDG_CACHE_HOME");
  if (!xdg.empty()) return xdg;
  return Env("HOME") + "/.cache";
}

std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string FindProgramFolder(std::initializer_list<const char*> names) {
  const std::string path = Env("PATH");
  for (const char* name : names) {
    size_t start = 0;
    while (start <= path.size()) {
      size_t colon = path.find(':', start);
      if (colon == std::string::npos) colon = path.size();
      const std::string folder = path.substr(start, colon - start);
      std::error_code ec;
      if (!folder.empty() && fs::is_regular_file(folder + "/" + name, ec)) return folder;
      start = colon + 1;
    }
  }
  return "";
}

std::vector<std::string> ChromiumCacheFolders() {
  std::vector<std::string> out;
  for (const std::string& profile : SubFolders(CacheHome() + "/chromium")) {
    std::error_code ec;
    if (fs::is_directory(profile + "/Cache", ec)) out.push_back(profile + "/Cache");
  }
  return out;
}

std::vector<std::string> FirefoxProfiles() {
  std::vector<std::string> out;
  for (const std::string& profile : SubFolders(Env("HOME") + "/.mozilla/firefox")) {
    std::error_code ec;
    if (fs::is_regular_file(profile + "/prefs.js", ec)) out.push_back(profile);
  }
  return out;
}

std::string FirefoxCacheFolder(const std::string& profile) {
  return CacheHome() + "/mozilla/firefox/" + fs::path(profile).filename().string() + "/cache2";
}

bool EnvironmentProxy(std::string* proxy, std::string* no_proxy) {
  std::string p = Env("http_proxy");
  if (p.empty()) p = Env("HTTP_PROXY");
  if (p.empty()) return false;
  if (size_t scheme = p.find("://"); scheme != std::string::npos) p = p.substr(scheme + 3);
  if (size_t at = p.rfind('@'); at != std::string::npos) p = p.substr(at + 1);  // no credentials
  if (size_t slash = p.find('/'); slash != std::string::npos) p = p.substr(0, slash);
  if (p.empty()) return false;
  *proxy = p;
  *no_proxy = Env("no_proxy");
  if (no_proxy->empty()) *no_proxy = Env("NO_PROXY");
  return true;
}

}  // namespace applib
