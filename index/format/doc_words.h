// The document layer's special words that carry time and dates, the day
// numbers of a document, and the character classes used to cut text into
// words.
//
//   " T%08x"   the document's time (32-bit, lower-case hex)
//   " D%x_%x"  date word: (day >> k, k); day = time / 86400 (days since
//              1970-01-01 UTC); a document carries k = 0..15
//   " [%s", " ]%s"  first and last location of an attribute value
//
// Character classes come from the application library's tables, which the
// engine may not link: callers install them with lms_set_char_table; the
// default, the system's Windows-1252 table, serves the engine's own tests
// and tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/export.h"
#include "platform/cp1252.h"

namespace lumora::idx {

// Class bits as the character tables give them (platform/cp1252.h).
constexpr int kCharLower = cp1252::kLower;
constexpr int kCharUpper = cp1252::kUpper;
constexpr int kCharDigit = cp1252::kDigit;

struct LmsCharTable {
  int (*ctype)(int c);    // class bits of a byte
  int (*tolower)(int c);  // lower-case byte
  // Copies source to target folding accented letters; 1 when something was
  // folded, 0 when nothing was, -1 when it does not fit.
  int (*to_ascii)(const char* source, char* target, unsigned size);
};

// Installs the table (null restores the default). REQUIRES: no document
// is being added.
TIV_IDX_EXPORT void lms_set_char_table(const LmsCharTable* table);
const LmsCharTable& CurrentCharTable();

std::string TimeWord(int32_t time);
std::string DateWord(uint32_t value, int k);
// The distinct date words of a document of that time (16 words).
std::vector<std::string> DateWords(int32_t time);
// Days since 1970 of the time (truncated toward zero).
int32_t DayOfTime(int32_t time);
// The 16-bit day number of the data files: Julian day of the local date of
// `time` minus 2440588, modulo 65536; 0 for time 0 or an unconvertible one.
uint16_t DayNumber(int32_t time);
// Julian day number of a calendar date (month 1..12).
int32_t JulianDay(int32_t year, int32_t month, int32_t day);
// The covering set of date words of the days of [from_time, to_time]: a
// document dated inside carries exactly one of them.
TIV_IDX_EXPORT std::vector<std::string> lms_DateCover(int32_t from_time, int32_t to_time);

}  // namespace lumora::idx
