#include "common/word_enum.h"

#include <array>

namespace {

struct Tables {
  std::array<unsigned char, 384> upper{};
  std::array<unsigned char, 384> lower{};
  std::array<unsigned char, 384> cls{};
};

constexpr void Mark(Tables& t, int first, int last, unsigned char bits) {
  for (int c = first; c <= last; ++c) t.cls[128 + c] = bits;
}

constexpr Tables BuildTables() {
  Tables t;
  for (int c = 0; c < 256; ++c) t.upper[128 + c] = t.lower[128 + c] = static_cast<unsigned char>(c);
  // Upper-case letters.
  for (int c : {0x8A, 0x8C, 0x9F}) Mark(t, c, c, kClassUpper);
  Mark(t, 0x41, 0x5A, kClassUpper);
  Mark(t, 0xC0, 0xD6, kClassUpper);
  Mark(t, 0xD8, 0xDE, kClassUpper);
  Mark(t, 0x41, 0x46, kClassUpper | kClassHex);
  // Lower-case letters.
  for (int c : {0x9A, 0x9C}) Mark(t, c, c, kClassLower);
  Mark(t, 0x61, 0x7A, kClassLower);
  Mark(t, 0xDF, 0xF6, kClassLower);
  Mark(t, 0xF8, 0xFF, kClassLower);
  Mark(t, 0x61, 0x66, kClassLower | kClassHex);
  Mark(t, 0x30, 0x39, kClassDigit | kClassHex);
  Mark(t, 0x20, 0x20, kClassBlank | kClassSpace);
  Mark(t, 0x09, 0x0D, kClassControl | kClassSpace);
  // Other controls.
  Mark(t, 0x00, 0x08, kClassControl);
  Mark(t, 0x0E, 0x1F, kClassControl);
  Mark(t, 0x7F, 0x81, kClassControl);
  Mark(t, 0x8D, 0x90, kClassControl);
  Mark(t, 0x9D, 0x9E, kClassControl);
  Mark(t, 0xA0, 0xA0, kClassControl);
  // Punctuation.
  Mark(t, 0x21, 0x2F, kClassPunct);
  Mark(t, 0x3A, 0x40, kClassPunct);
  Mark(t, 0x5B, 0x60, kClassPunct);
  Mark(t, 0x7B, 0x7E, kClassPunct);
  Mark(t, 0x82, 0x89, kClassPunct);
  Mark(t, 0x8B, 0x8B, kClassPunct);
  Mark(t, 0x91, 0x99, kClassPunct);
  Mark(t, 0x9B, 0x9B, kClassPunct);
  Mark(t, 0xA1, 0xBF, kClassPunct);
  Mark(t, 0xD7, 0xD7, kClassPunct);
  Mark(t, 0xF7, 0xF7, kClassPunct);
  // Case mappings.
  auto pair = [&t](int up, int low) {
    t.lower[128 + up] = static_cast<unsigned char>(low);
    t.upper[128 + low] = static_cast<unsigned char>(up);
  };
  for (int c = 0x41; c <= 0x5A; ++c) pair(c, c + 0x20);
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) pair(c, c + 0x20);
  pair(0x8A, 0x9A);
  pair(0x8C, 0x9C);
  pair(0x9F, 0xFF);
  // The signed-index prefix repeats 0x80-0xFF; class index -1 is 0.
  for (int c = 0; c < 128; ++c) {
    t.upper[c] = t.upper[256 + c];
    t.lower[c] = t.lower[256 + c];
    t.cls[c] = t.cls[256 + c];
  }
  t.cls[127] = 0;
  return t;
}

constexpr Tables kTables = BuildTables();

bool IsWordChar(unsigned char c) {
  return (kTables.cls[128 + c] & (kClassLower | kClassUpper | kClassDigit)) != 0;
}

// ASCII replacement of an accented byte, or nullptr to copy it.
const char* Folded(unsigned char c) {
  static const char* const kHigh[64] = {
      "A", "A", "A", "A", "A", "A", "AE", "C",     "E", "E", "E", "E", "I", "I", "I",  "I",   // C0
      "D", "N", "O", "O", "O", "O", "O",  nullptr, "O", "U", "U", "U", "U", "Y", "TH", "ss",  // D0
      "a", "a", "a", "a", "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",  "i",   // E0
      "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "y",   // F0
  };
  if (c >= 0xC0) return kHigh[c - 0xC0];
  switch (c) {
    case 0x8A:
      return "S";
    case 0x9A:
      return "s";
    case 0x8C:
      return "OE";
    case 0x9C:
      return "oe";
    case 0x9F:
      return "Y";
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

int SpaceCharENU() { return ' '; }

int NextWordENU(const unsigned char* data, int length, const unsigned char** wordStart,
                int* wordLength) {
  int i = 0;
  while (i < length && !IsWordChar(data[i])) ++i;
  if (i == length) return 0;
  *wordStart = data + i;
  int n = 1;
  for (++i; i < length && IsWordChar(data[i]); ++i) ++n;
  *wordLength = n;
  return i < length ? 1 : 0;
}

int RemoveWhiteSpaceENU(const unsigned char* data, int length,
                        const unsigned char** firstWordChar) {
  for (int i = 0; i < length; ++i) {
    if (IsWordChar(data[i])) {
      *firstWordChar = data + i;
      return 1;
    }
  }
  return 0;
}

int IsAttrCharENU(int character) {
  if (IsWordChar(static_cast<unsigned char>(character))) return 1;
  const int c = static_cast<signed char>(character);
  return c >= 0x20 && c <= 0x7E ? 1 : 0;
}

int cp1252_string_to_ascii(const char* text, unsigned char* out, uint32_t size) {
  uint32_t left = size;
  int replaced = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    const char* fold = Folded(*p);
    const uint32_t bytes = fold == nullptr ? 1 : (fold[1] != '\0' ? 2 : 1);
    if (left < bytes + 1) return -1;
    if (fold == nullptr) {
      *out++ = *p;
    } else {
      for (uint32_t i = 0; i < bytes; ++i) *out++ = static_cast<unsigned char>(fold[i]);
      replaced = 1;
    }
    left -= bytes;
  }
  if (left < 2) return -1;
  *out = 0;
  return replaced;
}

}  // extern "C"

CTYPE8_VECTORS Cp1252Tables() {
  return {kTables.upper.data() + 128, kTables.lower.data() + 128, kTables.cls.data() + 128,
          cp1252_string_to_ascii};
}

WORDENUM_VECTORS EnglishWordProcs() {
  return {SpaceCharENU, NextWordENU, RemoveWhiteSpaceENU, IsAttrCharENU};
}
