// The uninstaller's own removal; see manual_removal.h.
#include "install/uninstall/manual_removal.h"

#include <string>
#include <vector>

#include "install/uninstall/uninstall_places.h"
#include "platform/fs.h"
#include "platform/kit.h"
#include "platform/kit_install.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/tree_remove.h"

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
void RemoveEmptySettingsStore() {
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
    if (!NoValuesBelow(hive)) return;
  }
  const std::string store = lumora::SettingsPath();
  const std::string folder = lumora::FolderOf(store);
  const std::string name = store.substr(store.rfind('/') + 1);
  lumora::RemoveListedFiles(folder, {name, name + "-wal", name + "-shm"});
}

}  // namespace

void RemoveProductManually() {
  RemoveProgramFiles(ProductString("", "AppPath"));
  RegTransaction([] {
    const LONG rc = RegDeleteTree(HKEY_LOCAL_MACHINE, kProductRootKey);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
  });
  for (const char* key : kMachineKeys) RegDeleteTree(HKEY_LOCAL_MACHINE, key);
  RegDeleteTree(HKEY_CLASSES_ROOT, kShellExtensionClass);
  RegDeleteTree(HKEY_CURRENT_USER, kMailProfilesKey);
  RemoveEmptySettingsStore();
}
