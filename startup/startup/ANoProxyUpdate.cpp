// Proxy exceptions for the local server; see ANoProxyUpdate.h.
#include "startup/startup/ANoProxyUpdate.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/files/fs.h"
#include "platform/kit/kit.h"
#include "platform/settings/registry.h"
#include "platform/text_case.h"

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kNavigatorKey[] = "Software\\Netscape\\Netscape Navigator";
constexpr char kNavigatorProxyKey[] = "Software\\Netscape\\Netscape Navigator\\Proxy Information";
constexpr char kExplorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kNoProxiesPref[] = "network.proxy.no_proxies_on";
// A prefs file larger than this is not a browser's and is left alone.
constexpr size_t kPrefsMax = 16 << 20;

// Reads a string value of an open key; false when missing or not a string.
bool ReadString(HKEY key, const char* name, std::string* out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  std::string text(size, '\0');
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  text.resize(std::min<size_t>(size, strnlen(text.data(), size)));
  *out = text;
  return true;
}

// Updates one list value of an existing key; a missing key is left alone.
void UpdateListValue(HKEY root, const char* key_path, const char* name, char separator) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, key_path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  std::string list;
  ReadString(key, name, &list);
  const std::string updated = ANoProxyUpdate::WithLoopback(list, separator);
  if (updated != list) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(updated.c_str()),
                  static_cast<DWORD>(updated.size() + 1));
  }
  RegCloseKey(key);
}

bool ContainsNoCase(const std::string& text, const char* word) {
  const std::string w(word);
  return std::search(text.begin(), text.end(), w.begin(), w.end(), [](char a, char b) {
           return lumora::AsciiLower(a) == lumora::AsciiLower(b);
         }) != text.end();
}

}  // namespace

std::string ANoProxyUpdate::WithLoopback(const std::string& list, char separator) {
  if (list.find(kLoopback) != std::string::npos) return list;
  if (list.empty()) return kLoopback;
  return std::string(kLoopback) + separator + list;
}

std::optional<std::string> ANoProxyUpdate::UpdatedPrefs(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  for (std::string& line : lines) {
    if (!ContainsNoCase(line, kNoProxiesPref)) continue;
    if (line.find(kLoopback) != std::string::npos) return std::nullopt;
    const size_t last_quote = line.rfind('"');
    if (last_quote == std::string::npos) return std::nullopt;
    const bool empty_value = last_quote > 0 && line[last_quote - 1] == '"';
    line.insert(last_quote,
                empty_value ? std::string(kLoopback) : std::string(",").append(kLoopback));
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  return std::nullopt;
}

bool ANoProxyUpdate::UpdatePrefsFile(const std::string& path) {
  const std::optional<std::string> text = lumora::ReadRegularFile(path, kPrefsMax);
  if (!text) return false;
  const std::optional<std::string> updated = UpdatedPrefs(*text);
  return updated && lumora::ReplaceFileContents(path, *updated);
}

ANoProxyUpdate::ANoProxyUpdate() {
  // The user's own profile is the only one.
  UpdateListValue(HKEY_CURRENT_USER, kNavigatorProxyKey, "No_Proxy", ',');
  UpdateListValue(HKEY_CURRENT_USER, kExplorerKey, "ProxyOverride", ';');

  HKEY users = nullptr;
  const std::string users_path = std::string(kNavigatorKey) + "\\Users";
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, users_path.c_str(), 0, KEY_READ, &users) != ERROR_SUCCESS) {
    return;
  }
  char name[256];
  for (DWORD i = 0; RegEnumKey(users, i, name, sizeof(name)) == ERROR_SUCCESS; ++i) {
    HKEY user = nullptr;
    if (RegOpenKeyEx(users, name, 0, KEY_READ, &user) != ERROR_SUCCESS) continue;
    std::string dir;
    if (ReadString(user, "DirRoot", &dir) && !dir.empty()) UpdatePrefsFile(dir + "/prefs.js");
    RegCloseKey(user);
  }
  RegCloseKey(users);
}
