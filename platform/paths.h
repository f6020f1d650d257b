// Per-user places. One root holds the settings store, the data folder, the
// index and the installed programs; runtime endpoints live in a per-user
// runtime folder. Every folder returned exists with mode 0700 when it had to
// be made.
//
//   root      $LUMORA_ROOT, else ~/.local/share/lumora
//   runtime   $XDG_RUNTIME_DIR/lumora, else <root>/run
//
// A folder that cannot be made, or a runtime folder that cannot be kept
// private, throws CFileException.
#pragma once

#include <string>

#include "platform/export.h"

namespace lumora {

PLATFORM_EXPORT std::string RootDir();
PLATFORM_EXPORT std::string RuntimeDir();
PLATFORM_EXPORT std::string SettingsPath();     // <root>/settings.db
PLATFORM_EXPORT std::string DefaultDataDir();   // <root>/data (the BasePath default)
PLATFORM_EXPORT std::string DefaultAppDir();    // <root>/app (the AppPath default)
PLATFORM_EXPORT std::string DefaultIndexDir();  // <root>/index

// A file of the runtime folder that belongs to this installation only:
// <runtime>/<stem>-<16 hex digits of the root's real path>, since one
// runtime folder may serve several roots.
PLATFORM_EXPORT std::string InstallationRuntimePath(const std::string& stem);

// Makes `path` and its missing parents with mode 0700. Returns false if it
// cannot be made or is not a folder.
PLATFORM_EXPORT bool MakeDirs(const std::string& path);

}  // namespace lumora
