// Opening a URL with the user's default program, as the shell's "open"
// verb would: xdg-open with the URL as its one argument. The opener is
// replaceable so that tests record what would have been opened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/export.h"

namespace lumora {

// True when the opener was started (not that the page was shown).
using ShellOpener = std::function<bool(const std::string& url)>;

// Opens `url` through the current opener.
PLATFORM_EXPORT bool ShellOpen(const std::string& url);
// How opening a file with the program of its type went.
enum class OpenOutcome { kOpened, kNoProgram, kNotStarted };
// Opens the file `path` as ShellOpen does and waits up to `verdict_ms` for
// the opener's answer: one that ends with a failure found no program for
// the file; one that ends well, or still runs (it runs the program in its
// stead), opened it. A replaced opener's answer counts at once.
PLATFORM_EXPORT OpenOutcome ShellOpenFile(const std::string& path, uint32_t verdict_ms);
// Replaces the opener; an empty one restores the system's. Returns the one
// it replaces (empty for the system's).
PLATFORM_EXPORT ShellOpener SetShellOpener(ShellOpener opener);

}  // namespace lumora
