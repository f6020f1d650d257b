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

namespace indexer_fuzz {

// REQUIRES: called once, from LLVMFuzzerInitialize.
inline void UsePrivateRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lumora_indexer_fuzz.XXXXXX";
  if (mkdtemp(root.data()) == nullptr) std::abort();
  setenv("LUMORA_ROOT", root.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  std::atexit([] {
    const char* r = std::getenv("LUMORA_ROOT");
    std::error_code ec;
    if (r != nullptr) std::filesystem::remove_all(r, ec);
  });
  const std::string data = root + "/data";
  std::filesystem::create_directories(data);
  std::ofstream(data + "/logs");
  SetRegValue(kProductRoot, "BasePath", CString(data.c_str()));
}

}  // namespace indexer_fuzz
