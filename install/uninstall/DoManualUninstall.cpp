// The helper library's clean-up; see unsetlib.h.
//
// Data files: in the folders "logs", "other", "cd" and "sys" of BasePath
// (not below them), writable regular files matching the product's
// patterns (applib/data_files.h); then the hook library in "lmbin". The index: a folder inside
// the product root goes whole; elsewhere only the files that its dataset
// names (RemoveIndexFiles of libTIV_IDX.so), then the folder when empty.
// The folders this system writes besides: the update kit ("cd", the whole
// build as the installer copied it), the converter plug-ins that setup
// copies into "lmbin/Custom", the quick viewer's copies ("other/viewer"),
// the copies of mail messages and attachments shown to the person
// ("mail-view" of the runtime folder) and the runtime folder's data files
// (the dispatcher's port, the clipboard's text, the converters' process
// list). The data folder's folders go when the removals left them empty,
// and so do the folders outside the root that the product noted as made
// (platform/kit/made_folders.h).
#include "install/uninstall/unsetlib.h"

#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "applib/data_files.h"
#include "install/uninstall/uninstall_places.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/shared_library.h"
#include "platform/kit/made_folders.h"
#include "platform/kit/tree_remove.h"
#include "platform/shell/desktop_entries.h"

namespace {

// The indexer's list of its converter processes, in the runtime folder.
constexpr char kConverterPidList[] = "TivQuill.pids";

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
  const std::vector<std::string> patterns(std::begin(data_files::kDataFilePatterns),
                                          std::end(data_files::kDataFilePatterns));
  for (const char* folder : {"logs", "other", "cd", "sys"}) {
    lumora::RemoveMatchingFiles(base + "/" + folder, patterns);
  }
  lumora::RemoveListedFiles(base + "/lmbin", {"libTivHook.so"});
  lumora::RemoveMatchingFiles(base + "/lmbin/Custom", {"*.so"});
  lumora::RemoveFolderIfEmpty(base + "/lmbin/Custom");
  lumora::RemoveTree(base + "/cd");
  lumora::RemoveMatchingFiles(base + "/other/viewer", {"TIV*.tmp"});
  lumora::RemoveFolderIfEmpty(base + "/other/viewer");
}

// The runtime folder's endpoints, locks and window tables serve the
// processes still running (this one among them) and stay; what the
// product kept there as data goes.
void RemoveRuntimeFiles() {
  const std::string runtime = lumora::RuntimeDir();
  lumora::RemoveTree(runtime + "/mail-view");
  lumora::RemoveListedFiles(runtime, {"dispatcher.port", "dispatcher.port-" + lumora::InstallationKey(),
                                      "clipboard.txt", kConverterPidList});
}

void RemoveEmptyDataFolders(const std::string& base) {
  if (base.empty()) return;
  for (const char* folder : {"logs", "other", "lmbin", "sys", "cd"}) {
    lumora::RemoveFolderIfEmpty(base + "/" + folder);
  }
  lumora::RemoveFolderIfEmpty(base);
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
    const std::string base = ProductString("", "BasePath");
    RemoveDataFiles(base);
    RemoveIndex(app);
    RemoveRuntimeFiles();
    RemoveEmptyDataFolders(base);
    lumora::RemoveMadeFolders();
  } catch (const std::exception&) {
    // Nothing is reported: what could not be removed stays.
  }
}
