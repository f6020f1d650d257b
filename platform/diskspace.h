// Free space of the file system that holds a path, for the application
// library's ADisk.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace lumora {

// The bytes available to this user on the file system of `path`, or of its
// nearest existing parent when `path` does not exist (a drive's root always
// exists). False when no folder on the way can be asked.
PLATFORM_EXPORT bool FreeBytesAvailable(const std::string& path, uint64_t* bytes);

}  // namespace lumora
