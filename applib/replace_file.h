// Durable replacement of a whole file (platform/files/fs.h's routine): the bytes
// go to a new file of mode 0600 beside the target, are synced, renamed over
// the target, and the folder is synced, so that a reader sees the old file
// or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

namespace applib {

// False (target untouched, no temporary left behind) on any failure.
bool ReplaceFile(const std::string& path, std::string_view bytes);

// The whole file, when it is no larger than max_bytes; false otherwise.
bool ReadWholeFile(const std::string& path, size_t max_bytes, std::string* bytes);

}  // namespace applib
