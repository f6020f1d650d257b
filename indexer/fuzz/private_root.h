// A private per-user root for the indexer's fuzz targets, made once per
// process with mkdtemp and removed at exit, so that the settings and logs
// that the readers touch are never the user's own. A file stands where the
// logs folder would be: the readers' failure lines, one per malformed input,
// are not kept.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "common/reg_helpers.h"
#include "platform/testing/fuzz_root.h"

namespace indexer_fuzz {

// REQUIRES: called once, from LLVMFuzzerInitialize.
inline void UsePrivateRoot() {
  const std::string root = lumora::testing::UseFuzzRoot("indexer");
  const std::string data = root + "/data";
  std::filesystem::create_directories(data);
  std::ofstream(data + "/logs");
  SetRegValue(kProductRoot, "BasePath", CString(data.c_str()));
}

}  // namespace indexer_fuzz
