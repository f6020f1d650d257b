// The settings' data folder; see data_folder.h.
#include "dispatcher/data_folder.h"

#include "common/reg_helpers.h"
#include "platform/files/paths.h"

std::string DataFolder() {
  CString base;
  if (GetRegValue(kProductRoot, "BasePath", base) && !base.IsEmpty()) return base.str();
  return lumora::DefaultDataDir();
}
