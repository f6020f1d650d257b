// Per-user places. One root holds the settings store, the data folder, the
// index and the installed programs; runtime endpoints live in a per-user
// runtime folder. Every folder returned exists with mode 0700 when it had to
// be made.
//
//   root      $LUMORA_ROOT, else ~/.local/share/lumora
//   runtime   $XDG_RUNTIME_DIR/lumora, else <root>/run
//
// A program installed in a root's program folder (<root>/app) and started
// without $LUMORA_ROOT (at log-on, for a file opened from the desktop)
// belongs to that root: AdoptInstallRoot names it in $LUMORA_ROOT, so that
// the program and every program it starts serve that installation.
//
// A folder that cannot be made, or a runtime folder that cannot be kept
// private, throws CFileException.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace lumora {

PLATFORM_EXPORT std::string RootDir();
// The root this process was given: $LUMORA_ROOT as read once, at the first
// call ("" when unset, which means the default), or as UseRoot last named
// it. Nothing else reads the variable.
PLATFORM_EXPORT std::string GivenRoot();
// Names `root` ("" the default) as this process's root, and through
// $LUMORA_ROOT its children's. Only start-up and tests change the root
// (each test has its own); what a process loaded for one root (its
// settings, its logs) it loads again once RootGeneration has moved on.
PLATFORM_EXPORT void UseRoot(const std::string& root);
// A number that changes each time UseRoot names a root.
PLATFORM_EXPORT uint64_t RootGeneration();
// The file in the root that lists the folders above it that were made with
// it (absolute paths, one a line, the outermost first), so that removing
// the product removes them again when empty. Written by RootDir and by the
// run script, whichever makes the root.
inline constexpr char kMadeParentsFile[] = "made-parents.txt";
// The root that an unset $LUMORA_ROOT means; not made.
PLATFORM_EXPORT std::string DefaultRootDir();
// One spelling for the root that a $LUMORA_ROOT value names ("" the
// default), through links when it exists, so that two spellings of one
// root compare equal.
PLATFORM_EXPORT std::string CanonicalRoot(const std::string& env_value);

// When $LUMORA_ROOT is unset and this program lies in the folder "app" of
// a folder that holds this user's settings store, sets $LUMORA_ROOT to that
// folder and runs the program again from its start with `argv` (main's),
// so that the process's environment names its root from the beginning.
// A relative $LUMORA_ROOT is made absolute (against the working folder)
// the same way; when the working folder cannot be read the program ends
// with status 2 and a line on stderr. Returns the root in force ("" when
// unset).
// REQUIRES: called first thing in main, before any thread starts.
PLATFORM_EXPORT std::string AdoptInstallRoot(char** argv);
PLATFORM_EXPORT std::string RuntimeDir();
// True when a process other than this one listens on a socket inside the
// runtime folder `dir`: a program of this user's still runs there (of
// another installation, when roots share the folder).
PLATFORM_EXPORT bool RuntimeDirServesOthers(const std::string& dir);
PLATFORM_EXPORT std::string SettingsPath();     // <root>/settings.db
PLATFORM_EXPORT std::string DefaultDataDir();   // <root>/data (the BasePath default)
PLATFORM_EXPORT std::string DefaultAppDir();    // <root>/app (the AppPath default)
PLATFORM_EXPORT std::string DefaultIndexDir();  // <root>/index

// A file of the runtime folder that belongs to this installation only:
// <runtime>/<stem>-<InstallationKey()>, since one runtime folder may serve
// several roots.
PLATFORM_EXPORT std::string InstallationRuntimePath(const std::string& stem);
// The installation's key: 16 lower-case hex digits of a hash of the root's
// real path, so that every spelling of one root gives one key.
PLATFORM_EXPORT std::string InstallationKey();

// Makes `path` and its missing parents with mode 0700. Returns false if it
// cannot be made or is not a folder.
PLATFORM_EXPORT bool MakeDirs(const std::string& path);

}  // namespace lumora
