// The English word procedures and the built-in Windows-1252 tables, built
// from the code page's characters in platform/cp1252.h.
#include "common/word_enum.h"

#include <array>
#include <string_view>

#include "platform/cp1252.h"

namespace {

namespace cp1252 = lumora::cp1252;

static_assert(kClassLower == cp1252::kLower && kClassUpper == cp1252::kUpper &&
              kClassDigit == cp1252::kDigit && kClassSpace == cp1252::kSpace &&
              kClassControl == cp1252::kControl && kClassHex == cp1252::kHex &&
              kClassPunct == cp1252::kPunct && kClassBlank == cp1252::kBlank);

struct Tables {
  std::array<unsigned char, 384> upper{};
  std::array<unsigned char, 384> lower{};
  std::array<unsigned char, 384> cls{};
};

constexpr Tables BuildTables() {
  Tables t;
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    t.upper[128 + c] = cp1252::ToUpper(b);
    t.lower[128 + c] = cp1252::ToLower(b);
    t.cls[128 + c] = cp1252::ClassOf(b);
  }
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
    const std::string_view fold = cp1252::AsciiFold(*p);
    const uint32_t bytes = fold.empty() ? 1 : static_cast<uint32_t>(fold.size());
    if (left < bytes + 1) return -1;
    if (fold.empty()) {
      *out++ = *p;
    } else {
      for (char f : fold) *out++ = static_cast<unsigned char>(f);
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
