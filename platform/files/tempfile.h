// Temporary files for the application library's namer: a private folder,
// names taken atomically (O_CREAT|O_EXCL, so unique across processes and
// never through a link), and removal limited to this user's own regular
// files.
#pragma once

#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/files/fd.h"

namespace lumora {

// Makes the folder (one level, mode 0700) when missing. True when it is a
// folder afterwards.
PLATFORM_EXPORT bool MakeTempFolder(const std::string& path);

enum class CreateResult { kCreated, kExists, kFailed };

// Creates `path` as a new empty file of mode 0600 and closes it; kExists
// when something of that name exists already (a link included).
PLATFORM_EXPORT CreateResult CreateNewFile(const std::string& path);

// Creates `path` as a new file of mode 0600 (O_EXCL, no link followed),
// open for writing. Invalid (errno kept) when something of that name
// exists or it cannot be made.
PLATFORM_EXPORT UniqueFd OpenNewFile(const std::string& path);

// The names (not paths) of the entries of a folder; empty when unreadable.
PLATFORM_EXPORT std::vector<std::string> ListFolder(const std::string& path);

// Removes `path` only when it is a regular file (not followed through a
// link) owned by this user. True when it was removed.
PLATFORM_EXPORT bool RemoveOwnFile(const std::string& path);

}  // namespace lumora
