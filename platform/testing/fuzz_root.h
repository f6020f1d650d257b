// A private per-user root for a fuzz target: made once per process with
// mkdtemp under TMPDIR (or /tmp), named as the root (UseRoot), and removed at exit,
// so that the settings, logs and named objects the readers touch are never
// the user's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files/paths.h"

namespace lumora::testing {

// REQUIRES: called once, from LLVMFuzzerInitialize. Returns the root.
inline std::string UseFuzzRoot(const char* tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lumora_" + tag +
                     "_fuzz.XXXXXX";
  if (mkdtemp(root.data()) == nullptr) std::abort();
  UseRoot(root);
  unsetenv("XDG_RUNTIME_DIR");
  std::atexit([] {
    const std::string r = GivenRoot();
    std::error_code ec;
    if (!r.empty()) std::filesystem::remove_all(r, ec);
  });
  return root;
}

}  // namespace lumora::testing
