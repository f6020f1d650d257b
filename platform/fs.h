// The few file-system questions the core class library asks: what a path
// names, whether another holder locks a file, the current folder and the
// path of a loaded module. Paths are raw bytes; nothing here follows a
// path for writing.
#pragma once

#include <string>

#include "platform/export.h"

namespace lumora {

enum class PathKind { kMissing, kFile, kDirectory };

// What the path names now (symbolic links followed); kMissing also when its
// attributes cannot be read.
PLATFORM_EXPORT PathKind StatPath(const std::string& path);

// True when the file exists and another open file description holds an
// exclusive or shared flock on it (probed with a non-blocking exclusive lock
// that is released at once).
PLATFORM_EXPORT bool IsFileLocked(const std::string& path);

// The current working folder, "" when it cannot be read.
PLATFORM_EXPORT std::string CurrentDir();

// The file of a module loaded with dlopen (its handle), or of the running
// program for a null handle; "" when unknown.
PLATFORM_EXPORT std::string ModuleFileName(void* module);

}  // namespace lumora
