// Installing a checked update kit into the program folder, all or nothing.
//
// Order: any unfinished installation is undone first; the kit's manifest
// ("kdt.txt", platform/kit/kit.h) and every file it lists are checked; the
// files are staged inside the program folder; a journal is written
// durably; then the swap: each listed file moves in (the one it replaces
// moves to a backup folder), each file that only the installed manifest
// lists moves to the backup, and the kit's manifest becomes the installed
// one last. Removing the journal commits; the backup, the stage and the
// kit are emptied after. A failure before the commit, or a crash undone by
// the next call, puts back exactly the old files.
//
// Every write and removal is relative to the program folder held open, and
// no link is followed inside it: nothing is written outside it.
//
// Journal (".kit-journal" in the program folder, text, "\n" line ends):
//   "LUMORA-KIT-JOURNAL 1"
//   then, in swap order, one line each:
//     "dir " <path>          a folder the swap made (removed again on undo)
//     "put " <0|1> " " <path>  a file moved in; 1 when it replaced one
//     "drop " <path>         a file that only the old manifest listed
// Undo walks the lines backwards: a file in the backup goes back; a put
// that replaced nothing is removed; a made folder is removed when empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

// Names that an installation keeps inside the program folder while it runs.
inline constexpr char kKitStageFolder[] = ".kit-stage";
inline constexpr char kKitBackupFolder[] = ".kit-old";
inline constexpr char kKitJournalName[] = ".kit-journal";

// Results of InstallKit; the push engine hands them on as its error codes.
inline constexpr int kKitInstalled = 0;
inline constexpr int kKitMissing = 1;      // no manifest in the kit folder
inline constexpr int kKitBad = 2;          // the kit failed its checks
inline constexpr int kKitFolderBad = 3;    // the program folder cannot be used
inline constexpr int kKitStageFailed = 4;  // staging failed; nothing changed
inline constexpr int kKitSwapFailed = 5;   // the swap failed; old files restored
inline constexpr int kKitUndoFailed = 6;   // an unfinished installation could not be undone

// Called before each step that changes a file, numbered from 0; false fails
// that step. Tests use it to fail or interrupt an installation anywhere.
using KitStepHook = std::function<bool(int step)>;

// Installs the kit of `kit_folder` into `program_folder`; kKitInstalled or
// an error code, with *failed_file naming the file that failed.
PLATFORM_EXPORT int InstallKit(const std::string& kit_folder, const std::string& program_folder,
                               std::string* failed_file, const KitStepHook& hook = {});

// Undoes an unfinished installation of `program_folder` and removes what
// it left behind. True when none remains.
PLATFORM_EXPORT bool RecoverKitInstall(const std::string& program_folder,
                                       const KitStepHook& hook = {});

// The version without its last dot-separated part ("2.1.7" -> "2.1"); a
// version without a dot whole.
PLATFORM_EXPORT std::string VersionWithoutLastPart(std::string_view version);

}  // namespace lumora
