// Opening a URL with the user's default program, as the shell's "open"
// verb would: xdg-open with the URL as its one argument. The opener is
// replaceable so that tests record what would have been opened.
#pragma once

#include <functional>
#include <string>

#include "platform/export.h"

namespace lumora {

// True when the opener was started (not that the page was shown).
using ShellOpener = std::function<bool(const std::string& url)>;

// Opens `url` through the current opener.
PLATFORM_EXPORT bool ShellOpen(const std::string& url);
// Replaces the opener; an empty one restores the system's. Returns the one
// it replaces (empty for the system's).
PLATFORM_EXPORT ShellOpener SetShellOpener(ShellOpener opener);

}  // namespace lumora
