// Time and date words, day numbers, and the plain default character table.
#include "index/format/doc_words.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/coding.h"
#include "platform/cp1252.h"

namespace lumora::idx {

namespace {

// The default table is for the engine's own tests and tools, which run
// without the application library: the library interface installs that
// library's tables (idx_interface.cpp) before any document or query. Both
// describe the characters as the system's Windows-1252 table does
// (platform/cp1252.h).
int PlainCtype(int c) {
  return cp1252::ClassOf(static_cast<unsigned char>(c)) &
         (cp1252::kLower | cp1252::kUpper | cp1252::kDigit);
}

int PlainTolower(int c) { return cp1252::ToLower(static_cast<unsigned char>(c)); }

int PlainToAscii(const char* source, char* target, unsigned size) {
  if (source == nullptr || target == nullptr || size == 0) return -1;
  unsigned n = 0;
  int folded = 0;
  for (const char* p = source; *p != 0; ++p) {
    std::string_view f = cp1252::AsciiFold(static_cast<unsigned char>(*p));
    size_t len = f.empty() ? 1 : f.size();
    if (n + len + 1 > size) return -1;
    if (!f.empty()) {
      std::memcpy(target + n, f.data(), len);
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
  std::string word = " T";
  AppendHex32(&word, static_cast<uint32_t>(time));
  return word;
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
