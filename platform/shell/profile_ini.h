// Profile files (".ini"): sections of "name=value" lines, read the way the
// Windows profile calls read them. Section and value names compare without
// regard to case; blanks around names and values are dropped, and one pair
// of matching quotes around a value too. Lines that are neither a "[section]"
// nor hold a "=" (comments among them) are passed over. The first of two
// equal names counts. Files are read whole on every call, up to
// kMaxProfileBytes; a larger or unreadable file reads as empty.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win_types.h"

namespace lumora {

inline constexpr size_t kMaxProfileBytes = 1u << 20;

// The sections of `file` in file order (each name once); the value names of
// one section.
PLATFORM_EXPORT std::vector<std::string> ProfileSections(const std::string& file);
PLATFORM_EXPORT std::vector<std::string> ProfileKeys(const std::string& file,
                                                     const std::string& section);

}  // namespace lumora

// Copies the value of `key` in `section` of `file` (or `default_value`
// when it is absent; null reads as "") into buffer, cut to size - 1 bytes,
// with a NUL; returns the bytes copied without the NUL. A null section
// lists the section names instead, a null key the section's value names:
// each with its NUL, the list ending in a second NUL; a list that does not
// fit is cut and the result is size - 2.
PLATFORM_EXPORT DWORD GetPrivateProfileString(const char* section, const char* key,
                                              const char* default_value, char* buffer, DWORD size,
                                              const char* file);
