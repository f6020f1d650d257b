// Windows-1252, the system's code page: its conversions from and to
// Unicode, and its characters' classes, cases and ASCII foldings. Text
// enters as UTF-8 or UTF-16 once at the edge and leaves these functions as
// Windows-1252 bytes.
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

// Byte maps of 256 entries between Windows-1252 and the OEM code page (437):
// the ASCII half maps to itself, and a byte the target cannot hold becomes
// a blank.
PLATFORM_EXPORT const unsigned char* Cp1252ToOem();
PLATFORM_EXPORT const unsigned char* OemToCp1252();

// True when `bytes` is well-formed UTF-8 and holds at least one multi-byte
// sequence (pure ASCII reads the same in either code page).
PLATFORM_EXPORT bool LooksLikeUtf8(std::string_view bytes);

// The characters of Windows-1252 as the system's word cutters see them:
// each byte's class bits, its case partners and its folding to ASCII. The
// common and application libraries build their character tables from
// these, so that the words cut while indexing and those of a query agree.
namespace cp1252 {

// Class bits, as the character tables hold them. A byte has one class;
// the hex bit goes with a digit or letter, the space bit with the blank
// and the white controls.
inline constexpr uint8_t kLower = 0x01;
inline constexpr uint8_t kUpper = 0x02;
inline constexpr uint8_t kDigit = 0x04;
inline constexpr uint8_t kSpace = 0x08;
inline constexpr uint8_t kControl = 0x10;
inline constexpr uint8_t kHex = 0x20;
inline constexpr uint8_t kPunct = 0x40;
inline constexpr uint8_t kBlank = 0x80;

// Capitals: A-Z, C0-DE but D7 (À-Þ but ×), and 8A, 8C, 9F (Š, Œ, Ÿ),
// whose small letters are 9A, 9C, FF; the others' lie 0x20 above. ß (DF)
// has no capital. Ž and ž (8E, 9E) are no letters here.
constexpr bool IsCapital(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7) || b == 0x8A ||
         b == 0x8C || b == 0x9F;
}

constexpr unsigned char ToLower(unsigned char b) {
  if (!IsCapital(b)) return b;
  if (b == 0x9F) return 0xFF;
  return static_cast<unsigned char>(b + (b < 0x80 || b >= 0xC0 ? 0x20 : 0x10));
}

constexpr unsigned char ToUpper(unsigned char b) {
  if (b == 0xFF) return 0x9F;
  if (b == 0x9A || b == 0x9C) return static_cast<unsigned char>(b - 0x10);
  if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) {
    return static_cast<unsigned char>(b - 0x20);
  }
  return b;
}

constexpr uint8_t ClassOf(unsigned char b) {
  if (b >= '0' && b <= '9') return kDigit | kHex;
  if (b >= 'A' && b <= 'F') return kUpper | kHex;
  if (b >= 'a' && b <= 'f') return kLower | kHex;
  if (IsCapital(b)) return kUpper;
  if (ToUpper(b) != b || b == 0xDF) return kLower;
  if (b == ' ') return kSpace | kBlank;
  if (b >= 0x09 && b <= 0x0D) return kControl | kSpace;
  // C0's controls and DEL; the euro sign, Ž, ž, the no-break space and
  // the five bytes the code page leaves unassigned (81, 8D, 8F, 90, 9D).
  if (b < 0x20 || (b >= 0x7F && b <= 0x81) || (b >= 0x8D && b <= 0x90) || b == 0x9D || b == 0x9E ||
      b == 0xA0) {
    return kControl;
  }
  return kPunct;
}

// The foldings of C0-FF; "" for × and ÷.
inline constexpr std::string_view kLatinFolds[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
    "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",
};

// The one or two ASCII letters an accented letter folds to; empty for a
// byte that stays as it is.
constexpr std::string_view AsciiFold(unsigned char b) {
  switch (b) {
    case 0x8A:
      return "S";
    case 0x8C:
      return "OE";
    case 0x9A:
      return "s";
    case 0x9C:
      return "oe";
    case 0x9F:
      return "Y";
    default:
      return b >= 0xC0 ? kLatinFolds[b - 0xC0] : std::string_view();
  }
}

}  // namespace cp1252

}  // namespace lumora
