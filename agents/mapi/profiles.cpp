// Profiles from the settings store and from memory; the layout is atop the
// header.
#include "agents/mapi/profiles.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "agents/mapi/entry_id.h"
#include "agents/mapi/maildir_store.h"
#include "platform/cp1252.h"
#include "platform/settings/registry.h"
#include "platform/text_case.h"

namespace mapi {

const char kProfilesKey[] = "Software\\Mail Profiles";
const char kPublicProviderUid[] =
    "\x78\xB2\xFA\x70\xAF\xF7\x11\xCD\x9B\xC8\x00\xAA\x00\x2F\xC4\x5A";

namespace {

// Longest text setting read.
constexpr DWORD kMaxText = 32 * 1024;

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<HKEY__, KeyCloser>;

Key OpenKey(HKEY parent, const std::string& sub) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(parent, sub.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
  return Key(key);
}

std::optional<std::string> ReadText(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size > kMaxText) {
    return std::nullopt;
  }
  std::string out(size, '\0');
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  out.resize(std::min<size_t>(size, out.size()));
  out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
  return out;
}

DWORD ReadDword(HKEY key, const char* name) {
  DWORD type = 0, value = 0, size = sizeof(value);
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    return 0;
  }
  return value;
}

std::vector<std::string> SubKeys(HKEY key) {
  std::vector<std::string> out;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD size = sizeof(name);
    const LONG rc = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;  // a name too long for a profile or store
    if (rc != ERROR_SUCCESS) break;
    out.emplace_back(name, size);
  }
  return out;
}

// The store's Uid, made now when it has none.
std::optional<std::string> StoreUid(HKEY store) {
  std::optional<std::string> uid;
  const LONG rc = RegTransaction([&]() -> LONG {
    BYTE bytes[kUidSize];
    DWORD type = 0, size = sizeof(bytes);
    const LONG query = RegQueryValueEx(store, "Uid", nullptr, &type, bytes, &size);
    if (query == ERROR_SUCCESS || query == ERROR_MORE_DATA) {
      if (query == ERROR_SUCCESS && type == REG_BINARY && size == kUidSize) {
        uid.emplace(reinterpret_cast<const char*>(bytes), kUidSize);
      }
      return ERROR_SUCCESS;
    }
    std::random_device random;
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    const LONG set = RegSetValueEx(store, "Uid", 0, REG_BINARY, bytes, kUidSize);
    if (set == ERROR_SUCCESS) uid.emplace(reinterpret_cast<const char*>(bytes), kUidSize);
    return set;
  });
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return uid;
}

std::mutex memory_mu;
// Guarded by memory_mu. An object, not a pointer, so that it goes with the
// library that holds it when an agent is unloaded.
std::map<std::string, ProfileConfig>& MemoryProfiles() {
  static std::map<std::string, ProfileConfig> profiles;
  return profiles;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  const auto lower = [](char c) { return static_cast<unsigned char>(lumora::AsciiLower(c)); };
  const bool less = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) < lower(y); });
  const bool greater = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(), [&](char x, char y) { return lower(x) < lower(y); });
  return less || greater ? less : a < b;
}

}  // namespace

std::vector<std::pair<std::string, bool>> ListProfiles() {
  std::vector<std::pair<std::string, bool>> out;
  std::set<std::string> memory_names;
  {
    std::lock_guard<std::mutex> lock(memory_mu);
    for (const auto& [name, profile] : MemoryProfiles()) {
      out.emplace_back(name, profile.is_default);
      memory_names.insert(name);
    }
  }
  if (Key root = OpenKey(HKEY_CURRENT_USER, kProfilesKey)) {
    for (const std::string& name : SubKeys(root.get())) {
      if (memory_names.count(name) != 0) continue;
      Key profile = OpenKey(root.get(), name);
      out.emplace_back(name, profile && ReadDword(profile.get(), "Default") == 1);
    }
  }
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
  return out;
}

std::optional<ProfileConfig> LoadProfile(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(memory_mu);
    auto it = MemoryProfiles().find(name);
    if (it != MemoryProfiles().end()) return it->second;
  }
  // A profile name is one key name; a "\" would reach another key.
  if (name.empty() || name.find('\\') != std::string::npos) return std::nullopt;
  Key profile = OpenKey(HKEY_CURRENT_USER, std::string(kProfilesKey) + "\\" + name);
  if (!profile) return std::nullopt;
  ProfileConfig out;
  out.name = name;
  out.is_default = ReadDword(profile.get(), "Default") == 1;
  Key stores = OpenKey(profile.get(), "Stores");
  if (!stores) return out;
  std::set<std::string> uids;
  for (const std::string& store_name : SubKeys(stores.get())) {
    Key store = OpenKey(stores.get(), store_name);
    if (!store) continue;
    std::optional<std::string> path = ReadText(store.get(), "Path");
    if (!path || path->empty()) continue;
    std::optional<std::string> uid = StoreUid(store.get());
    // Two stores of one uid would make their ids ambiguous: the first keeps it.
    if (!uid || !uids.insert(*uid).second) continue;
    auto config = std::make_shared<StoreConfig>();
    config->name = store_name;
    std::optional<std::string> display = ReadText(store.get(), "DisplayName");
    config->display_name = display && !display->empty() ? *display : store_name;
    config->uid = *uid;
    config->is_default = ReadDword(store.get(), "Default") == 1;
    config->backend = std::make_shared<MaildirStore>(*path);
    out.stores.push_back(std::move(config));
  }
  return out;
}

void AddMemoryProfile(ProfileConfig profile) {
  std::lock_guard<std::mutex> lock(memory_mu);
  std::string name = profile.name;
  MemoryProfiles()[name] = std::move(profile);
}

void RemoveMemoryProfile(const std::string& name) {
  std::lock_guard<std::mutex> lock(memory_mu);
  MemoryProfiles().erase(name);
}

}  // namespace mapi
