// Free space of the file system that holds a path, for the application
// library's ADisk and the indexer's disk floor.
//
// Tests may put a probe in place of the file system's answer, so that a
// floor can be met or missed at will; the probe answers for every path
// until it is removed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/export.h"

namespace lumora {

// The bytes available to this user on the file system of `path`, or of its
// nearest existing parent when `path` does not exist (a drive's root always
// exists). False when no folder on the way can be asked.
PLATFORM_EXPORT bool FreeBytesAvailable(const std::string& path, uint64_t* bytes);

// Answers FreeBytesAvailable in place of the file system while set; an
// empty function restores the file system's answers.
using FreeSpaceProbe = std::function<bool(const std::string& path, uint64_t* bytes)>;
PLATFORM_EXPORT void SetFreeSpaceProbeForTest(FreeSpaceProbe probe);

}  // namespace lumora
