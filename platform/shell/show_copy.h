// Private copies of things shown in the user's own programs: a message
// handed to the mail program, an attachment opened with the program of its
// type. Each showing gets a new private folder of its own under
// ShowingsFolder() (folders 0700, files 0600), so that no showing can
// touch another's file, and the opener is given the one absolute path,
// which can never be read as an option. A program, script or launcher is
// never handed to the opener: IsRunnable is the one test of that.
//
// The runtime folder is small and shared, so copies do not stay: before
// each new showing folder is made, the showing folders older than
// kShowMaxAge go, and then, oldest first, those older than kShowJustHanded
// while all of them together hold more than kShowMaxBytes. A folder's age
// is that of its newest entry. A folder younger than kShowJustHanded stays
// whatever the total: its viewer may not have opened it yet. At exit a
// process removes the folders it made, but for those just handed over (a
// launcher ends right after it hands a message to the mail program).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/files/dir_walk.h"

namespace lumora {

inline constexpr std::chrono::minutes kShowMaxAge{5};
inline constexpr std::chrono::seconds kShowJustHanded{60};
inline constexpr uint64_t kShowMaxBytes = 32ull << 20;

// <runtime>/mail-view as an absolute path; "" when the working folder
// cannot be read to make it one.
PLATFORM_EXPORT std::string ShowingsFolder();

// A new private folder under ShowingsFolder() for one showing, made after
// the old ones were pruned as above; "" when it cannot be made.
PLATFORM_EXPORT std::string NewShowFolder();

// Prunes the showing folders under ShowingsFolder() as above.
PLATFORM_EXPORT void PruneShowFolders();

// A new file `name` (mode 0600) inside `folder`, a folder of
// NewShowFolder() that holds no file of that name.
PLATFORM_EXPORT std::optional<TempFile> NewFileIn(const std::string& folder,
                                                  const std::string& name);

// An attachment's file name as it is written in a showing folder and handed
// to the opener: its base name with each control character (0x00-0x1F,
// 0x7F) as '_'; "attachment" when the base name is empty, "." or "..".
PLATFORM_EXPORT std::string SafeAttachmentName(std::string_view name);

// `bytes` written as `name` in a new showing folder and opened
// (ShellOpen). True once the opener started.
PLATFORM_EXPORT bool ShowCopy(std::string_view bytes, const std::string& name);

// Of a file to be shown, this much of its start is looked at to tell a
// program.
inline constexpr size_t kRunnableHeadBytes = 64;

// True for a file that must not go to the opener: an executable, script,
// launcher or request file of our launcher (".trovix"), by the extension
// of `name` or by `head`, the file's first kRunnableHeadBytes bytes (or all
// of a shorter file).
PLATFORM_EXPORT bool IsRunnable(std::string_view name, std::string_view head);

}  // namespace lumora
