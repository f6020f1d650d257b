// Conversion of Unicode text to Windows-1252, the system's code page. A
// character that Windows-1252 cannot hold becomes a blank, as does every
// byte of a malformed sequence, so the output never carries stray bytes of
// another encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// Appends the Windows-1252 byte of `code_point`, or a blank.
void AppendCp1252(std::string* out, uint32_t code_point);

// UTF-8 to Windows-1252. Overlong forms, surrogates and code points past
// U+10FFFF count as malformed.
std::string Utf8ToCp1252(std::string_view utf8);

// UTF-16 (without its byte-order mark) to Windows-1252. A pair of
// surrogates is one character; a lone surrogate and an odd last byte become
// a blank.
std::string Utf16ToCp1252(std::string_view utf16, bool big_endian);

// True when `bytes` is well-formed UTF-8 and holds at least one multi-byte
// sequence (pure ASCII reads the same in either code page).
bool LooksLikeUtf8(std::string_view bytes);

}  // namespace quill
