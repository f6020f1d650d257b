// Character tables: 8-bit character classes, case mapping and folding of
// accented letters to ASCII for four code pages. One set is current per
// process (Windows-1252 from load on); every word cutter and comparer of the
// system takes its classes from here, and the index engine and dispatcher
// import these functions by name.
//
// Indexes run from -128 to 255 so that unsigned bytes, signed chars and -1
// may be passed: -128..-2 are the bytes 128..254, -1 has class 0 and the case
// mappings of 255. Any other index is refused: the result is 0 and no table
// is read.
#pragma once

#include "applib/export.h"

// Class bits of __ctype8.
constexpr int kCtypeLower = 0x01;
constexpr int kCtypeUpper = 0x02;
constexpr int kCtypeDigit = 0x04;
constexpr int kCtypeSpace = 0x08;
constexpr int kCtypeControl = 0x10;
constexpr int kCtypeHex = 0x20;
constexpr int kCtypePunct = 0x40;
constexpr int kCtypeBlank = 0x80;
// A word character has any of these bits.
constexpr int kCtypeWord = kCtypeLower | kCtypeUpper | kCtypeDigit;

// Table sets, selected by __ctype8_language.
constexpr int kCodePageLatin1 = 0;       // ISO 8859-1
constexpr int kCodePageLatin2 = 1;       // ISO 8859-2
constexpr int kCodePageWindows1250 = 2;  // Windows-1250
constexpr int kCodePageWindows1252 = 3;  // Windows-1252, current at load

extern "C" {

// The class byte of c under the current set.
TIVLIB_EXPORT int __ctype8(int c);
// The mapped byte (0..255).
TIVLIB_EXPORT int __ctype8_tolower(int c);
TIVLIB_EXPORT int __ctype8_toupper(int c);
// Copies the NUL-terminated source into target, replacing each byte of 128
// or more that has a folding by its one or two ASCII letters. Returns 1 when
// a byte was folded, 0 when none was, -1 when source or target is null, size
// is 0, or the copy with its terminator does not fit size bytes. Never writes
// more than size bytes; on -1 the target is unterminated and not to be used.
TIVLIB_EXPORT int __ctype8_to_ascii(const char* source, char* target, unsigned size);
// Selects set 0..3 for the whole process and returns 1; any other number
// returns 0 and changes nothing.
TIVLIB_EXPORT int __ctype8_language(int set);

}  // extern "C"

namespace lumora {

// True when the byte is a word character (letter or digit) of the current set.
inline bool IsWordChar(char c) {
  return (__ctype8(static_cast<unsigned char>(c)) & kCtypeWord) != 0;
}
inline bool IsSpaceChar(char c) {
  return (__ctype8(static_cast<unsigned char>(c)) & kCtypeSpace) != 0;
}

}  // namespace lumora
