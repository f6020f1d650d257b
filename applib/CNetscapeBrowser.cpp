#include "applib/CNetscapeBrowser.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "applib/ARegEdit.h"
#include "applib/ARegEnum.h"
#include "applib/browser_places.h"
#include "platform/shell/profile_ini.h"

namespace {

constexpr char kNavigator[] = "Software\\Netscape\\Netscape Navigator";

// The number at the start of a text such as "4.04 (en)".
double LeadingNumber(const CString& text) {
  int blank = text.Find(' ');
  return atof(blank >= 0 ? text.Left(blank) : text);
}

// The major part of the program version of the browser installed in
// `folder` (its "application.ini", [App] Version=); 0 when unknown.
int ProgramMajorVersion(const CString& folder) {
  if (folder.IsEmpty()) return 0;
  char version[64] = {};
  const std::string ini = folder.str() + "/application.ini";
  GetPrivateProfileString("App", "Version", "", version, sizeof(version), ini.c_str());
  const int major = atoi(version);
  return major > 0 ? major : 0;
}

// "host" becomes "host:port".
void AppendPort(CString& proxy, long long port) {
  proxy += ':';
  proxy += std::to_string(port);
}

}  // namespace

int CNetscapeBrowser::Initialize() {
  FindInstallPath();
  const bool have_version = FindNSVersion();
  if (install_path_.IsEmpty()) {
    if (have_version && version_ >= 4.0f) {
      ARegEdit key(CString(kNavigator) + "\\" + current_version_ + "\\Main", HKEY_LOCAL_MACHINE, 1);
      install_path_ = key["Install Directory"];
      if (install_path_.IsEmpty()) install_path_ = applib::FindProgramFolder({"firefox"});
    }
    if (install_path_.IsEmpty()) {
      last_error_ += "Failed to get Install Path;";
      return 0;
    }
  } else if (!have_version) {
    last_error_ += "Failed to get Netscape Version;";
    return 0;
  }
  FindCacheAndProxyInfo();
  return 1;
}

void CNetscapeBrowser::FindInstallPath() {
  ARegEdit key(CString(kNavigator) + "\\Main", HKEY_CURRENT_USER, 1);
  install_path_ = key["Install Directory"];
}

bool CNetscapeBrowser::FindNSVersion() {
  {
    ARegEdit key(kNavigator, HKEY_LOCAL_MACHINE, 1);
    current_version_ = key["CurrentVersion"];
  }
  if (!current_version_.IsEmpty()) {
    double v = LeadingNumber(current_version_);
    if (v != 0) {
      version_ = static_cast<float>(v);
      return true;
    }
  }
  // Subkeys of a version above the installed program's major one are left
  // over from a later release that is gone.
  const int major = ProgramMajorVersion(install_path_);
  ARegEnum versions(kNavigator, HKEY_LOCAL_MACHINE);
  double best = 0;
  for (int i = 0; i < versions.Count(); ++i) {
    double v = LeadingNumber(versions[i]);
    if (major != 0 && std::floor(v) > major) continue;
    if (v != 0 && v >= best) {
      best = v;
      current_version_ = versions[i];
    }
  }
  if (best != 0) {
    version_ = static_cast<float>(best);
    return true;
  }
  if (!applib::FirefoxProfiles().empty() || !applib::FindProgramFolder({"firefox"}).empty()) {
    version_ = 4.0f;
    current_version_ = "firefox";
    return true;
  }
  return false;
}

void CNetscapeBrowser::FindCacheAndProxyInfo() {
  bool proxy_set = false;
  if (version_ < 4.0f) {
    {
      ARegEdit key(CString(kNavigator) + "\\Cache", HKEY_CURRENT_USER, 1);
      current_user_cache_path_ = key["Cache Dir"];
      if (!current_user_cache_path_.IsEmpty()) AppendCachePath(current_user_cache_path_);
    }
    ARegEdit key(CString(kNavigator) + "\\Proxy Information", HKEY_CURRENT_USER, 1);
    proxy_set = key["Proxy Type"].IsDefined() || key["HTTP_Proxy"].IsDefined();
    use_proxy_ = static_cast<uint32_t>(key["Proxy Type"]) == 1 ? 1 : 0;
    proxy_ = key["HTTP_Proxy"];
    if (!proxy_.IsEmpty()) {
      uint32_t port = key["Http_ProxyPort"];
      AppendPort(proxy_, port == 0 ? 8080 : port);
    }
    WildcardNoProxyList(key["No_Proxy"]);
  } else {
    const CString users = CString(kNavigator) + "\\Users";
    ARegEdit key(users, HKEY_LOCAL_MACHINE, 1);
    const CString current = key["CurrentUser"];
    ARegEnum profiles(users, HKEY_LOCAL_MACHINE);
    for (int i = 0; i < profiles.Count(); ++i) {
      ARegEdit profile = profiles(i, nullptr, false);
      const CString dir = profile["DirRoot"];
      if (dir.IsEmpty()) continue;
      const bool is_current = current.IsEmpty() || profiles[i] == current;
      proxy_set = proxy_set || is_current;
      ProcessPrefsFile(dir, is_current, dir + "/cache");
    }
    if (profiles.Count() == 0) {
      for (const std::string& dir : applib::FirefoxProfiles()) {
        ProcessPrefsFile(dir, true, applib::FirefoxCacheFolder(dir));
      }
    }
  }
  if (!proxy_set && proxy_.IsEmpty()) ProxyFromEnvironment();
}

CString CNetscapeBrowser::ExtractValue(const CString& line) {
  const std::string& s = line.str();
  size_t at = s.find("\",");
  if (at == std::string::npos) return CString();
  at += 2;
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  const bool quoted = at < s.size() && s[at] == '"';
  if (quoted) ++at;
  std::string value;
  for (; at < s.size(); ++at) {
    const char c = s[at];
    if (quoted ? c == '"' : c == ')') break;
    value += c;
    if (c == '\\') ++at;  // keep the backslash, drop what it escapes
  }
  return value;
}

int CNetscapeBrowser::ProcessPrefsFile(const CString& folder, bool current_user,
                                       const CString& fallback_cache) {
  CString path = folder;
  if (path.IsEmpty() || path[path.GetLength() - 1] != '/') path += "/";
  path += "prefs.js";
  std::ifstream in(path.str());
  if (!in) {
    last_error_ = ("Cannot open " + path).Left(255);
    return 0;
  }
  enum { kCache, kStartup, kType, kHttp, kPort, kNoProxy, kKeys };
  static const char* const kNames[kKeys] = {
      "browser.cache.directory", "offline.startup_mode",    "network.proxy.type",
      "network.proxy.http",      "network.proxy.http_port", "network.proxy.no_proxies_on"};
  bool found[kKeys] = {};
  int wanted = current_user ? kKeys : 2;
  int port = -1;
  std::string raw;
  while (wanted > 0 && std::getline(in, raw)) {
    CString line(raw), lower(raw);
    lower.MakeLower();
    for (int k = 0; k < kKeys; ++k) {
      if (found[k] || lower.Find(kNames[k]) < 0) continue;
      // The port's line also holds the host key's name.
      if (k == kHttp && lower.Find(kNames[kPort]) >= 0) continue;
      if (!current_user && k >= kType) continue;
      found[k] = true;
      --wanted;
      const CString value = ExtractValue(line);
      switch (k) {
        case kCache:
          if (current_user) current_user_cache_path_ = value;
          AppendCachePath(value);
          break;
        case kStartup: {
          int mode = atoi(value);
          startup_mode_ = mode == 1 ? Offline : mode == 2 ? Ask : Online;
          break;
        }
        case kType:
          use_proxy_ = atoi(value) == 1 ? 1 : 0;
          break;
        case kHttp:
          proxy_ = value;
          if (port >= 0 && !proxy_.IsEmpty()) AppendPort(proxy_, port);
          break;
        case kPort:
          port = atoi(value);
          if (port == 0) port = 8080;
          if (!proxy_.IsEmpty()) AppendPort(proxy_, port);
          break;
        case kNoProxy:
          WildcardNoProxyList(value);
          break;
      }
    }
  }
  if (!found[kCache]) {
    if (current_user) current_user_cache_path_ = fallback_cache;
    AppendCachePath(fallback_cache);
  }
  return 1;
}
