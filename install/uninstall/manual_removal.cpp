// The uninstaller's own removal; see manual_removal.h.
#include "install/uninstall/manual_removal.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "install/uninstall/uninstall_places.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/kit/kit.h"
#include "platform/kit/kit_install.h"
#include "platform/kit/tree_remove.h"
#include "platform/settings/registry.h"
#include "startup/startup/AReboot.h"

namespace {

// Keys outside the product root that name the product.
constexpr const char* kMachineKeys[] = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FindExtensions\\Static\\"
    "LumoraSearch SoloEdition\\0",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FindExtensions\\Static\\"
    "LumoraSearch SoloEdition",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TIV_BRINDO.EXE",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LumoraSearch SoloEdition 1.0",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora Search",
};
constexpr char kShellExtensionClass[] = "CLSID\\{07830D31-A95E-11cf-A12A-AA000400F8ED}";
// The request-file type that the start-up program registers.
constexpr const char* kClassKeys[] = {
    kShellExtensionClass,
    ".trovix",
    "Trovix_auto_file",
    "MIME\\Database\\Content Type\\application/x-trovix",
};
constexpr char kRequestType[] = "application/x-trovix";
constexpr char kTrustedKey[] =
    "Software\\Netscape\\Netscape Navigator\\User Trusted External Applications";
constexpr char kViewersKey[] = "Software\\Netscape\\Netscape Navigator\\Viewers";
// The longest note of the folders made above the root that is read.
constexpr size_t kNoteMax = 64 * 1024;

void RemoveProgramFiles(const std::string& app) {
  if (app.empty()) return;
  // An interrupted update is undone first, so that the manifest lists
  // what the folder holds.
  lumora::RecoverKitInstall(app);
  const auto text =
      lumora::ReadRegularFile(app + "/" + lumora::kKitManifestName, lumora::kKitManifestMax);
  if (!text) return;
  const auto manifest = lumora::ParseKitManifest(*text);
  if (!manifest) return;
  std::vector<std::string> files;
  for (const lumora::KitFile& file : manifest->files) files.push_back(file.path);
  files.push_back(lumora::kKitManifestName);
  lumora::RemoveListedFiles(app, files);
  lumora::RemoveFolderIfEmpty(app);
}

// Deletes the value `name` of `hive`\`key` (when there).
void DeleteValue(HKEY hive, const char* key, const std::string& name) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(hive, key, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return;
  RegDeleteValue(h, name.c_str());
  RegCloseKey(h);
}

// The browser values that name the launcher: its trusted-program entry and
// the viewer of the request type.
void RemoveBrowserValues(const std::string& app) {
  if (!app.empty()) DeleteValue(HKEY_CURRENT_USER, kTrustedKey, app + "/TIV_RUN");
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kViewersKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return;
  }
  std::vector<std::string> ours;
  char name[256];
  char data[256];
  for (DWORD i = 0;; ++i) {
    DWORD name_size = sizeof name, type = 0, size = sizeof data - 1;
    const LONG rc = RegEnumValue(key, i, name, &name_size, nullptr, &type,
                                 reinterpret_cast<BYTE*>(data), &size);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    data[size] = '\0';
    if (type == REG_SZ && std::string(data) == kRequestType) ours.emplace_back(name, name_size);
  }
  for (const std::string& name : ours) RegDeleteValue(key, name.c_str());
  RegCloseKey(key);
}

// The message store's profiles, written by setup for the mail store it
// found (Maildir); nothing else on this system writes them.
constexpr char kMailProfilesKey[] = "Software\\Mail Profiles";

// True when neither `key` nor a key below it holds a value.
bool NoValuesBelow(HKEY key) {
  DWORD subkeys = 0, values = 0;
  if (RegQueryInfoKey(key, &subkeys, nullptr, &values, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  if (values != 0) return false;
  for (DWORD i = 0; i < subkeys; ++i) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    HKEY sub = nullptr;
    if (RegOpenKeyEx(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) return false;
    const bool empty = NoValuesBelow(sub);
    RegCloseKey(sub);
    if (!empty) return false;
  }
  return true;
}

// The settings store is the product's own file: once the product's keys are
// gone and no value of another program's is left in it (the keys the
// product's reads made stay empty), it goes with its journal files.
// True when it went.
bool RemoveEmptySettingsStore() {
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
    if (!NoValuesBelow(hive)) return false;
  }
  const std::string store = lumora::SettingsPath();
  const std::string folder = lumora::FolderOf(store);
  const std::string name = store.substr(store.rfind('/') + 1);
  lumora::RemoveListedFiles(folder, {name, name + "-wal", name + "-shm"});
  return lumora::StatPath(store) == lumora::PathKind::kMissing;
}

// The folders above `root` that were made with it, the deepest first: only
// those the root lies inside, whatever the note says.
std::vector<std::string> MadeParents(const std::string& root) {
  std::vector<std::string> parents;
  const auto text = lumora::ReadRegularFile(root + "/" + lumora::kMadeParentsFile, kNoteMax);
  if (!text) return parents;
  std::stringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (PathInside(root, line)) parents.push_back(line);
  }
  std::sort(parents.begin(), parents.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return parents;
}

// With the store gone nothing of the product is left to serve: the runtime
// folder goes (one outside the root, which every root of this user's
// shares, only while no program of another root runs in it), then the
// root when empty and the folders above it that were made with it, each
// when empty.
void RemoveRootLeftovers() {
  const std::string root = lumora::RootDir();
  const std::vector<std::string> parents = MadeParents(root);
  const std::string runtime = lumora::RuntimeDir();
  if (runtime != root + "/run" && !lumora::RuntimeDirServesOthers(runtime)) {
    lumora::RemoveTree(runtime);
  }
  lumora::RemoveTree(root + "/run");
  lumora::RemoveListedFiles(root, {lumora::kMadeParentsFile});
  lumora::RemoveFolderIfEmpty(root);
  if (lumora::StatPath(root) != lumora::PathKind::kMissing) return;
  for (const std::string& folder : parents) lumora::RemoveFolderIfEmpty(folder);
}

}  // namespace

void RemoveProductManually() {
  const std::string app = ProductString("", "AppPath");
  RemoveProgramFiles(app);
  RegTransaction([] {
    const LONG rc = RegDeleteTree(HKEY_LOCAL_MACHINE, kProductRootKey);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
  });
  for (const char* key : kMachineKeys) RegDeleteTree(HKEY_LOCAL_MACHINE, key);
  for (const char* key : kClassKeys) RegDeleteTree(HKEY_CLASSES_ROOT, key);
  RegDeleteTree(HKEY_CURRENT_USER, kMailProfilesKey);
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    DeleteValue(hive, kRunOnceKey, kRunOnceValue);
  }
  RemoveBrowserValues(app);
  if (RemoveEmptySettingsStore()) RemoveRootLeftovers();
}
