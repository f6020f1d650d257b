// A private per-user root for a fuzz target: made once per process with
// mkdtemp under TMPDIR (or /tmp), named in LUMORA_ROOT, and removed at exit,
// so that the settings, logs and named objects the readers touch are never
// the user's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace lumora::testing {

// REQUIRES: called once, from LLVMFuzzerInitialize. Returns the root.
inline std::string UseFuzzRoot(const char* tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lumora_" + tag +
                     "_fuzz.XXXXXX";
  if (mkdtemp(root.data()) == nullptr) std::abort();
  setenv("LUMORA_ROOT", root.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  std::atexit([] {
    const char* r = std::getenv("LUMORA_ROOT");
    std::error_code ec;
    if (r != nullptr) std::filesystem::remove_all(r, ec);
  });
  return root;
}

}  // namespace lumora::testing
