// The install folder; see install_folder.h.
#include "common/install_folder.h"

#include "common/reg_helpers.h"
#include "platform/files/paths.h"
#include "platform/mfc/CString.h"

namespace tiv_cmn {

namespace {

// ROOT "AppPath", else the default install folder.
std::string AppPath() {
  CString app;
  if (GetRegValue(kProductRoot, "AppPath", app) && !app.IsEmpty()) return app.str();
  return lumora::DefaultAppDir();
}

}  // namespace

std::string InstallLibraryPath(const std::string& registered) {
  const size_t slash = registered.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? registered : registered.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::string();
  return AppPath() + "/" + name;
}

}  // namespace tiv_cmn
