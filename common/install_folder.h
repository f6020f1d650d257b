// The install folder, the one place libraries named in the settings store
// are loaded from: a registered path chooses only the file name, never the
// folder.
#pragma once

#include <string>

#include "common/export.h"

namespace tiv_cmn {

// Where a library registered as `registered` (a bare name or a path) is
// loaded from: its file name in the install folder (ROOT "AppPath", else the
// default install folder). "" for an unusable name.
TIV_CMN_EXPORT std::string InstallLibraryPath(const std::string& registered);

}  // namespace tiv_cmn
