// The one file operation the module log needs: append a piece of text to a
// file that several processes may be writing at once. The file is opened in
// append mode (created 0600 when missing, never truncated) and locked
// exclusively for the write, so two processes' entries never interleave or
// overwrite each other.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

// Appends `data` to `path` under an exclusive whole-file lock. On failure
// returns false and sets *error to a description of the failing step.
PLATFORM_EXPORT bool AppendLocked(const std::string& path, std::string_view data, std::string* error);

}  // namespace lumora
