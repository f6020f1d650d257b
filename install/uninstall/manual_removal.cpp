// The uninstaller's own removal; see manual_removal.h.
#include "install/uninstall/manual_removal.h"

#include <string>
#include <vector>

#include "install/uninstall/uninstall_places.h"
#include "platform/kit.h"
#include "platform/kit_install.h"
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
      lumora::ReadRegularFile(app + "/" + lumora::kKitNotesName, lumora::kKitManifestMax);
  if (!text) return;
  const auto manifest = lumora::ParseKitManifest(*text);
  if (!manifest) return;
  std::vector<std::string> files;
  for (const lumora::KitFile& file : manifest->files) files.push_back(file.path);
  files.push_back(lumora::kKitNotesName);
  lumora::RemoveListedFiles(app, files);
  lumora::RemoveFolderIfEmpty(app);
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
}
