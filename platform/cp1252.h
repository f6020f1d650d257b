// Windows-1252, the system's code page, and its conversions from and to
// Unicode. Text enters as UTF-8 or UTF-16 once at the edge and leaves these
// functions as Windows-1252 bytes.
//
// One rule for what does not fit: a character that Windows-1252 cannot hold
// becomes a blank, and so does every byte of a malformed sequence, so the
// output never carries stray bytes of another encoding. NUL becomes a blank
// too: every C-string reader downstream would stop at it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

// The Unicode character of a Windows-1252 byte; 0 for the five bytes the
// code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D).
PLATFORM_EXPORT uint32_t Cp1252ToUnicode(unsigned char byte);

// Appends the Windows-1252 byte of `code_point`, or a blank.
PLATFORM_EXPORT void AppendCp1252(std::string* out, uint32_t code_point);

// UTF-8 to Windows-1252. Overlong forms, surrogates, code points past
// U+10FFFF and cut sequences count as malformed: each of their bytes gives a
// blank and decoding resumes at the next byte.
PLATFORM_EXPORT std::string Utf8ToCp1252(std::string_view utf8);

// UTF-16 (without its byte-order mark) to Windows-1252. A pair of
// surrogates is one character; a lone surrogate and an odd last byte become
// a blank.
PLATFORM_EXPORT std::string Utf16ToCp1252(std::string_view utf16, bool big_endian);

// True when `bytes` is well-formed UTF-8 and holds at least one multi-byte
// sequence (pure ASCII reads the same in either code page).
PLATFORM_EXPORT bool LooksLikeUtf8(std::string_view bytes);

}  // namespace lumora
