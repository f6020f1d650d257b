// Character tables and word procedures of the current language, and the
// English (code page 1252) defaults. A language resource library may export
// GetLangPointers to replace both sets.
//
// Each 256-byte table is preceded by 128 bytes that repeat its entries for
// 0x80-0xFF, so it may also be indexed by a byte taken as signed
// (-128..255); in the class table, index -1 holds 0.
#pragma once

#include <cstdint>

#include "common/export.h"

// Class bits of CTYPE8_VECTORS::charClass.
inline constexpr unsigned char kClassLower = 0x01;
inline constexpr unsigned char kClassUpper = 0x02;
inline constexpr unsigned char kClassDigit = 0x04;
inline constexpr unsigned char kClassSpace = 0x08;
inline constexpr unsigned char kClassControl = 0x10;
inline constexpr unsigned char kClassHex = 0x20;
inline constexpr unsigned char kClassPunct = 0x40;
inline constexpr unsigned char kClassBlank = 0x80;

extern "C" {

struct CTYPE8_VECTORS {
  const unsigned char* toUpper;  // 256 entries after the 128-byte prefix
  const unsigned char* toLower;
  const unsigned char* charClass;
  int (*stringToAscii)(const char* text, unsigned char* out, uint32_t size);
};

struct WORDENUM_VECTORS {
  int (*SpaceChar)();
  int (*NextWord)(const unsigned char* data, int length, const unsigned char** wordStart,
                  int* wordLength);
  int (*RemoveWhiteSpace)(const unsigned char* data, int length,
                          const unsigned char** firstWordChar);
  int (*IsAttrChar)(int character);
};

// What a language library's GetLangPointers fills: the four character
// pointers, then the four word procedures.
struct LANG_POINTERS {
  CTYPE8_VECTORS ctype;
  WORDENUM_VECTORS words;
};
using GetLangPointersProc = int (*)(LANG_POINTERS* out);

// The blank.
TIV_CMN_EXPORT int SpaceCharENU();
// Finds the next word (letters and digits of the built-in code page 1252
// table). Returns 1 when the word ended inside the data, 0 when it ran to
// the end (start and length then describe the part found, for a caller
// reading in blocks) or when there is no word (outputs untouched).
TIV_CMN_EXPORT int NextWordENU(const unsigned char* data, int length,
                               const unsigned char** wordStart, int* wordLength);
// *firstWordChar = the first word character and 1; 0 when there is none.
TIV_CMN_EXPORT int RemoveWhiteSpaceENU(const unsigned char* data, int length,
                                       const unsigned char** firstWordChar);
// 1 for a word character or a printable ASCII byte (0x20-0x7E).
TIV_CMN_EXPORT int IsAttrCharENU(int character);
// Copies text to out with accented letters folded to ASCII. -1 when out (of
// `size` bytes) runs short; else 1 when a letter was replaced, 0 when not.
TIV_CMN_EXPORT int cp1252_string_to_ascii(const char* text, unsigned char* out, uint32_t size);

}  // extern "C"

// The built-in code page 1252 tables with cp1252_string_to_ascii.
TIV_CMN_EXPORT CTYPE8_VECTORS Cp1252Tables();
// The English word procedures.
TIV_CMN_EXPORT WORDENUM_VECTORS EnglishWordProcs();
