// The four table sets, built at compile time: Windows-1252 from the code
// page's characters in platform/cp1252.h, the others from their letter
// ranges. Bytes 0..127 are shared; bytes 128..255 differ per set. Each high
// byte has exactly one class bit.
#include "applib/char_tables.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/cp1252.h"

namespace {

namespace cp1252 = lumora::cp1252;

static_assert(kCtypeLower == cp1252::kLower && kCtypeUpper == cp1252::kUpper &&
              kCtypeDigit == cp1252::kDigit && kCtypeSpace == cp1252::kSpace &&
              kCtypeControl == cp1252::kControl && kCtypeHex == cp1252::kHex &&
              kCtypePunct == cp1252::kPunct && kCtypeBlank == cp1252::kBlank);

struct Range {
  int first;
  int last;
};

struct TableSet {
  std::array<uint8_t, 256> cls{};
  std::array<uint8_t, 256> lower{};
  std::array<uint8_t, 256> upper{};
  // Folding of bytes 128..255: 0 none, else one ASCII letter in the low byte
  // or two letters, the first in the high byte.
  std::array<uint16_t, 128> fold{};
};

struct Pair {
  int upper;
  int lower;
};

struct TwoLetters {
  int byte;
  char first;
  char second;
};

constexpr void Mark(TableSet& t, std::initializer_list<Range> ranges, uint8_t cls) {
  for (const Range& r : ranges)
    for (int b = r.first; b <= r.last; ++b) t.cls[b] = cls;
}

constexpr void MapPairs(TableSet& t, std::initializer_list<Pair> pairs) {
  for (const Pair& p : pairs) {
    t.lower[p.upper] = static_cast<uint8_t>(p.lower);
    t.upper[p.lower] = static_cast<uint8_t>(p.upper);
  }
}

constexpr void MapLatinBlock(TableSet& t) {
  for (int b = 0xC0; b <= 0xDE; ++b)
    if (b != 0xD7) MapPairs(t, {{b, b + 0x20}});
}

// `letters` gives one base letter per byte from `first` on, '.' for none.
constexpr void Fold(TableSet& t, int first, const char* letters) {
  for (int i = 0; letters[i] != '\0'; ++i)
    if (letters[i] != '.') t.fold[first + i - 128] = static_cast<uint8_t>(letters[i]);
}

constexpr void FoldTwo(TableSet& t, std::initializer_list<TwoLetters> folds) {
  for (const TwoLetters& f : folds)
    t.fold[f.byte - 128] = static_cast<uint16_t>((static_cast<uint8_t>(f.first) << 8) |
                                                 static_cast<uint8_t>(f.second));
}

// Windows-1252 whole: classes, cases and foldings of every byte.
constexpr TableSet MakeWindows1252() {
  TableSet t;
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    t.cls[b] = cp1252::ClassOf(c);
    t.lower[b] = cp1252::ToLower(c);
    t.upper[b] = cp1252::ToUpper(c);
    const std::string_view fold = cp1252::AsciiFold(c);
    if (fold.size() == 1) t.fold[b - 128] = static_cast<uint8_t>(fold[0]);
    if (fold.size() == 2) FoldTwo(t, {{b, fold[0], fold[1]}});
  }
  return t;
}

// The shared bytes 0..127 of Windows-1252; 128..255 stay themselves, of no
// class, until a set marks them.
constexpr TableSet AsciiBase() {
  const TableSet windows = MakeWindows1252();
  TableSet t;
  for (int b = 0; b < 256; ++b) {
    t.cls[b] = b < 128 ? windows.cls[b] : 0;
    t.lower[b] = b < 128 ? windows.lower[b] : static_cast<uint8_t>(b);
    t.upper[b] = b < 128 ? windows.upper[b] : static_cast<uint8_t>(b);
  }
  return t;
}

// ISO 8859-2 letters A0..FF; Windows-1250 shares C0..FF.
constexpr const char* kLatin2HighLetters =
    ".A.L.LS..SSTZ.ZZ.a.l.ls..sstz..zRAAAALCCCEEEEIIDDNNOOOO.RUUUUYT.raaaalccceeeeiiddnnoooo."
    "ruuuuyt.";

// ISO 8859-1 is Windows-1252 but for 80..9F, controls here; so ÿ has no
// capital.
constexpr TableSet MakeLatin1() {
  TableSet t = MakeWindows1252();
  for (int b = 0x80; b <= 0x9F; ++b) {
    t.cls[b] = kCtypeControl;
    t.lower[b] = t.upper[b] = static_cast<uint8_t>(b);
    t.fold[b - 128] = 0;
  }
  t.upper[0xFF] = 0xFF;
  return t;
}

constexpr TableSet MakeLatin2() {
  TableSet t = AsciiBase();
  Mark(t,
       {{0xA1, 0xA1},
        {0xA3, 0xA3},
        {0xA5, 0xA6},
        {0xA9, 0xAC},
        {0xAE, 0xAF},
        {0xC0, 0xD6},
        {0xD8, 0xDF}},
       kCtypeUpper);
  Mark(t,
       {{0xB1, 0xB1},
        {0xB3, 0xB3},
        {0xB5, 0xB6},
        {0xB9, 0xBC},
        {0xBE, 0xBF},
        {0xE0, 0xF6},
        {0xF8, 0xFE}},
       kCtypeLower);
  Mark(t,
       {{0xA2, 0xA2},
        {0xA4, 0xA4},
        {0xA7, 0xA8},
        {0xAD, 0xAD},
        {0xB0, 0xB0},
        {0xB2, 0xB2},
        {0xB4, 0xB4},
        {0xB7, 0xB8},
        {0xBD, 0xBD},
        {0xD7, 0xD7},
        {0xF7, 0xF7},
        {0xFF, 0xFF}},
       kCtypePunct);
  Mark(t, {{0x80, 0xA0}}, kCtypeControl);
  MapPairs(t, {{0xA1, 0xB1},
               {0xA3, 0xB3},
               {0xA5, 0xB5},
               {0xA6, 0xB6},
               {0xA9, 0xB9},
               {0xAA, 0xBA},
               {0xAB, 0xBB},
               {0xAC, 0xBC},
               {0xAE, 0xBE},
               {0xAF, 0xBF}});
  MapLatinBlock(t);
  // The lower-case table alone maps 8C to 9C; the upper-case one does not map back.
  t.lower[0x8C] = 0x9C;
  Fold(t, 0xA0, kLatin2HighLetters);
  // z with caron has no folding in this set, although its upper case has.
  t.fold[0xBE - 128] = 0;
  FoldTwo(t, {{0xDF, 's', 's'}});
  return t;
}

constexpr TableSet MakeWindows1250() {
  TableSet t = AsciiBase();
  Mark(t,
       {{0x8A, 0x8A},
        {0x8C, 0x8F},
        {0xA3, 0xA3},
        {0xA5, 0xA5},
        {0xAA, 0xAA},
        {0xAF, 0xAF},
        {0xBC, 0xBC},
        {0xC0, 0xD6},
        {0xD8, 0xDE}},
       kCtypeUpper);
  Mark(t,
       {{0x9A, 0x9A},
        {0x9C, 0x9F},
        {0xB3, 0xB3},
        {0xB9, 0xBA},
        {0xBE, 0xBF},
        {0xDF, 0xF6},
        {0xF8, 0xFE}},
       kCtypeLower);
  Mark(t,
       {{0x82, 0x82},
        {0x84, 0x87},
        {0x89, 0x89},
        {0x8B, 0x8B},
        {0x91, 0x97},
        {0x99, 0x99},
        {0x9B, 0x9B},
        {0xA1, 0xA2},
        {0xA4, 0xA4},
        {0xA6, 0xA9},
        {0xAB, 0xAE},
        {0xB0, 0xB2},
        {0xB4, 0xB8},
        {0xBB, 0xBB},
        {0xBD, 0xBD},
        {0xD7, 0xD7},
        {0xF7, 0xF7},
        {0xFF, 0xFF}},
       kCtypePunct);
  Mark(t, {{0x80, 0x81}, {0x83, 0x83}, {0x88, 0x88}, {0x90, 0x90}, {0x98, 0x98}, {0xA0, 0xA0}},
       kCtypeControl);
  MapPairs(t, {{0x8A, 0x9A},
               {0x8C, 0x9C},
               {0x8D, 0x9D},
               {0x8E, 0x9E},
               {0x8F, 0x9F},
               {0xA3, 0xB3},
               {0xA5, 0xB9},
               {0xAA, 0xBA},
               {0xAF, 0xBF},
               {0xBC, 0xBE}});
  MapLatinBlock(t);
  Fold(t, 0x8A, "S.STZZ");
  Fold(t, 0x9A, "s.stzz");
  Fold(t, 0xA3, "L.A....S....Z...l.....as.L.lz");
  Fold(t, 0xC0, kLatin2HighLetters + 0x20);
  FoldTwo(t, {{0xDF, 's', 's'}});
  return t;
}

constexpr std::array<TableSet, 4> kSets = {MakeLatin1(), MakeLatin2(), MakeWindows1250(),
                                           MakeWindows1252()};

std::atomic<int> g_current_set{kCodePageWindows1252};

const TableSet& Current() { return kSets[g_current_set.load(std::memory_order_relaxed)]; }

bool InRange(int c) { return c >= -128 && c <= 255; }

// The table slot of an index in range; -1 reads as 255 for the case tables.
int Slot(int c) { return c & 0xFF; }

}  // namespace

extern "C" {

int __ctype8(int c) {
  if (!InRange(c) || c == -1) return 0;
  return Current().cls[Slot(c)];
}

int __ctype8_tolower(int c) {
  if (!InRange(c)) return 0;
  return Current().lower[Slot(c)];
}

int __ctype8_toupper(int c) {
  if (!InRange(c)) return 0;
  return Current().upper[Slot(c)];
}

int __ctype8_to_ascii(const char* source, char* target, unsigned size) {
  if (source == nullptr || target == nullptr || size == 0) return -1;
  const TableSet& t = Current();
  unsigned out = 0;
  int folded = 0;
  for (const char* p = source; *p != '\0'; ++p) {
    const auto b = static_cast<uint8_t>(*p);
    const uint16_t fold = b >= 128 ? t.fold[b - 128] : 0;
    if (fold == 0) {
      if (out + 1 >= size) return -1;  // leave room for the terminator
      target[out++] = static_cast<char>(b);
      continue;
    }
    folded = 1;
    if (fold > 0xFF) {
      if (out + 2 >= size) return -1;
      target[out++] = static_cast<char>(fold >> 8);
      target[out++] = static_cast<char>(fold & 0xFF);
    } else {
      if (out + 1 >= size) return -1;
      target[out++] = static_cast<char>(fold);
    }
  }
  target[out] = '\0';
  return folded;
}

int __ctype8_language(int set) {
  if (set < kCodePageLatin1 || set > kCodePageWindows1252) return 0;
  g_current_set.store(set, std::memory_order_relaxed);
  return 1;
}

}  // extern "C"
