// Time and date words, day numbers, and the plain default character table.
#include "index/format/doc_words.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace lumora::idx {

namespace {

// The default table is for the engine's own tests and tools, which run
// without the application library: the library interface installs that
// library's tables (idx_interface.cpp) before any document or query, so the
// product never cuts or folds with this one. It is not the system's
// Windows-1252 table (platform/cp1252.h): Ž and ž (0x8E, 0x9E) are letters
// here.
//
// ASCII letters and digits; 0x8A 0x8C 0x8E 0x9F and 0xC0-0xDE (not 0xD7)
// upper; 0x9A 0x9C 0x9E 0xDF-0xFF (not 0xF7) lower.
int PlainCtype(int c) {
  c &= 0xFF;
  if (c >= 'a' && c <= 'z') return kCharLower;
  if (c >= 'A' && c <= 'Z') return kCharUpper;
  if (c >= '0' && c <= '9') return kCharDigit;
  if (c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F) return kCharUpper;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return kCharLower;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return kCharUpper;
  if (c >= 0xDF && c != 0xF7) return kCharLower;
  return 0;
}

int PlainTolower(int c) {
  c &= 0xFF;
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
  if (c == 0x9F) return 0xFF;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

// Folding of 0xC0..0xFF; "" keeps the byte.
const char* const kFold[64] = {"A", "A", "A", "A", "A",  "A",  "AE", "C", "E", "E", "E",  "E", "I",
                               "I", "I", "I", "D", "N",  "O",  "O",  "O", "O", "O", "",   "O", "U",
                               "U", "U", "U", "Y", "TH", "ss", "a",  "a", "a", "a", "a",  "a", "ae",
                               "c", "e", "e", "e", "e",  "i",  "i",  "i", "i", "d", "n",  "o", "o",
                               "o", "o", "o", "",  "o",  "u",  "u",  "u", "u", "y", "th", "y"};

const char* FoldOf(unsigned char c) {
  switch (c) {
    case 0x8A:
      return "S";
    case 0x8C:
      return "OE";
    case 0x8E:
      return "Z";
    case 0x9A:
      return "s";
    case 0x9C:
      return "oe";
    case 0x9E:
      return "z";
    case 0x9F:
      return "Y";
    default:
      return c >= 0xC0 ? kFold[c - 0xC0] : "";
  }
}

int PlainToAscii(const char* source, char* target, unsigned size) {
  if (source == nullptr || target == nullptr || size == 0) return -1;
  unsigned n = 0;
  int folded = 0;
  for (const char* p = source; *p != 0; ++p) {
    const char* f = FoldOf(static_cast<unsigned char>(*p));
    size_t len = *f != 0 ? std::strlen(f) : 1;
    if (n + len + 1 > size) return -1;
    if (*f != 0) {
      std::memcpy(target + n, f, len);
      folded = 1;
    } else {
      target[n] = *p;
    }
    n += static_cast<unsigned>(len);
  }
  target[n] = 0;
  return folded;
}

const LmsCharTable kPlainTable = {PlainCtype, PlainTolower, PlainToAscii};
std::atomic<const LmsCharTable*> g_table{&kPlainTable};

}  // namespace

void lms_set_char_table(const LmsCharTable* table) {
  g_table = table != nullptr ? table : &kPlainTable;
}

const LmsCharTable& CurrentCharTable() { return *g_table.load(); }

std::string TimeWord(int32_t time) {
  char buf[32];
  std::snprintf(buf, sizeof buf, " T%08x", static_cast<unsigned>(time));
  return buf;
}

std::string DateWord(uint32_t value, int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, " D%x_%x", value, static_cast<unsigned>(k));
  return buf;
}

int32_t DayOfTime(int32_t time) { return time / 86400; }

std::vector<std::string> DateWords(int32_t time) {
  // Days before 1970 shift as the unsigned 32-bit value they are stored as.
  uint32_t day = static_cast<uint32_t>(DayOfTime(time));
  std::vector<std::string> words;
  for (int k = 0; k < 16; ++k) words.push_back(DateWord(day >> k, k));
  return words;
}

int32_t JulianDay(int32_t y, int32_t m, int32_t d) {
  return 1461 * (y + 4800 + (m - 14) / 12) / 4 + 367 * (m - 2 - 12 * ((m - 14) / 12)) / 12 -
         3 * ((y + 4900 + (m - 14) / 12) / 100) / 4 + d - 32075;
}

uint16_t DayNumber(int32_t time) {
  if (time == 0) return 0;
  time_t t = time;
  struct tm tm;
  if (localtime_r(&t, &tm) == nullptr) return 0;
  int32_t jd = JulianDay(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return static_cast<uint16_t>(static_cast<uint32_t>(jd - 2440588) & 0xFFFF);
}

std::vector<std::string> lms_DateCover(int32_t from_time, int32_t to_time) {
  int32_t from = DayOfTime(from_time);
  int32_t to = DayOfTime(to_time);
  if (to > 32767) to = 32767;
  std::vector<std::string> words;
  while (from <= to) {
    int k = 15;
    for (; k > 0; --k) {
      int32_t span = int32_t{1} << k;
      if (from % span == 0 && from + span - 1 <= to) break;
    }
    words.push_back(DateWord(static_cast<uint32_t>(from >> k), k));
    from += int32_t{1} << k;
  }
  return words;
}

}  // namespace lumora::idx
