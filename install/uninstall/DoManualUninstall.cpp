// The helper library's clean-up; see unsetlib.h.
//
// Data files: in the folders "logs", "other", "cd" and "sys" of BasePath
// (not below them), writable regular files matching the product's
// patterns; then the hook library in "lmbin". The index: a folder inside
// the product root goes whole; elsewhere only the files that its dataset
// names (RemoveIndexFiles of libTIV_IDX.so), then the folder when empty.
#include "install/uninstall/unsetlib.h"

#include <exception>
#include <string>

#include "install/uninstall/uninstall_places.h"
#include "platform/desktop_entries.h"
#include "platform/paths.h"
#include "platform/shared_library.h"
#include "platform/tempfile.h"
#include "platform/tree_remove.h"

namespace {

// Calls `name` of the library `file` in the program folder, when both exist.
template <typename F, typename... Args>
void CallLibrary(const std::string& app, const char* file, const char* name, Args... args) {
  if (app.empty()) return;
  std::optional<lumora::SharedLibrary> library = lumora::SharedLibrary::Open(app + "/" + file);
  if (!library) return;
  if (F function = library->Function<F>(name)) function(args...);
}

void RemoveShortcuts(const std::string& app) {
  for (const char* group : {"Lumora Search", "Lumora Trovix"}) {
    const std::string folder = MenuFolder() + "/" + group;
    std::vector<std::string> ours;
    for (const std::string& name : lumora::ListFolder(folder)) {
      if (ProductShortcut(folder + "/" + name, app)) ours.push_back(name);
    }
    lumora::RemoveListedFiles(folder, ours);
    lumora::RemoveFolderIfEmpty(folder);
  }
  const std::pair<std::string, const char*> singles[] = {
      {AutostartFolder(), "Lumora Trovix.desktop"},
      {AutostartFolder(), "Trovix Indexer.desktop"},
      {DesktopFolder(), "Lumora Trovix.desktop"},
  };
  for (const auto& [folder, name] : singles) {
    if (ProductShortcut(folder + "/" + name, app)) lumora::RemoveListedFiles(folder, {name});
  }
}

void RemoveDataFiles(const std::string& base) {
  if (base.empty()) return;
  for (const char* folder : {"logs", "other", "cd", "sys"}) {
    lumora::RemoveMatchingFiles(base + "/" + folder, {"*.log", "*.htm", "*.gif", "*.so", "*.txt"});
  }
  lumora::RemoveListedFiles(base + "/lmbin", {"libTivHook.so"});
}

void RemoveIndex(const std::string& app) {
  const std::string dir = ProductString(kProductKeyBrindo, "IndexDirectory");
  if (dir.empty()) return;
  if (PathInside(dir, lumora::RootDir())) {
    lumora::RemoveTree(dir);
    return;
  }
  CallLibrary<int (*)(const char*)>(app, "libTIV_IDX.so", "RemoveIndexFiles", dir.c_str());
  lumora::RemoveFolderIfEmpty(dir);
}

}  // namespace

extern "C" void DoManualUninstall() {
  try {
    const std::string app = ProductString("", "AppPath");
    CallLibrary<int (*)()>(app, "libTivLib.so", "terminate_procs");
    RemoveShortcuts(app);
    lumora::RemoveProductDesktopEntries();
    CallLibrary<void (*)()>(app, "libtideEngine.so", "pushUinstall");
    RemoveDataFiles(ProductString("", "BasePath"));
    RemoveIndex(app);
  } catch (const std::exception&) {
    // Nothing is reported: what could not be removed stays.
  }
}
