#include "common/query_date.h"

#include <chrono>
#include <cstdint>
#include <locale>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_case.h"

namespace lumora {

namespace {

struct Token {
  bool is_number;
  int value;   // numbers: the value; words: the month 1..12
  int digits;  // numbers: how many digits were written
};

constexpr const char* kMonths[] = {"january",   "february", "march",    "april",
                                   "may",       "june",     "july",     "august",
                                   "september", "october",  "november", "december"};
constexpr const char* kWeekdays[] = {"monday", "tuesday",  "wednesday", "thursday",
                                     "friday", "saturday", "sunday"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A full name or its abbreviation of at least three letters.
bool MatchesName(const std::string& word, const char* name) {
  const std::string n = name;
  return word.size() >= 3 && word.size() <= n.size() && n.compare(0, word.size(), word) == 0;
}

int MonthOf(const std::string& word) {
  for (int i = 0; i < 12; ++i)
    if (MatchesName(word, kMonths[i])) return i + 1;
  return 0;
}

bool IsWeekday(const std::string& word) {
  for (const char* d : kWeekdays)
    if (MatchesName(word, d)) return true;
  return false;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Reads a run of at most 9 digits at p.
bool ReadNumber(std::string_view t, size_t* p, int* value, int* digits) {
  int v = 0, n = 0;
  while (*p < t.size() && IsDigit(t[*p])) {
    if (++n > 9) return false;
    v = v * 10 + (t[*p] - '0');
    ++*p;
  }
  *value = v;
  *digits = n;
  return n > 0;
}

int FullYear(const Token& t) {
  if (t.digits <= 2) return t.value >= 69 ? 1900 + t.value : 2000 + t.value;
  if (t.digits == 4) return t.value;
  return -1;
}

bool IsYearLike(const Token& t) { return t.digits > 2 || t.value > 31; }

}  // namespace

DateOrder UserDateOrder() {
  static const DateOrder order = [] {
    std::locale user;
    try {
      user = std::locale("");
    } catch (const std::runtime_error&) {
      user = std::locale::classic();
    }
    switch (std::use_facet<std::time_get<char>>(user).date_order()) {
      case std::time_base::mdy:
        return DateOrder::kMonthDayYear;
      case std::time_base::ymd:
      case std::time_base::ydm:
        return DateOrder::kYearMonthDay;
      default:
        return DateOrder::kDayMonthYear;
    }
  }();
  return order;
}

bool ReadQueryDate(std::string_view t, DateOrder order, QueryDate* date) {
  std::vector<Token> tokens;
  int word_at = -1;
  bool have_time = false;
  QueryDate d;
  size_t p = 0;
  while (p < t.size()) {
    const char c = t[p];
    if (IsDigit(c)) {
      int value, digits;
      if (!ReadNumber(t, &p, &value, &digits)) return false;
      if (p < t.size() && t[p] == ':') {
        // A time of day: H:MM[:SS] with an optional am/pm.
        if (have_time || digits > 2) return false;
        int minute, second = 0, n;
        ++p;
        if (!ReadNumber(t, &p, &minute, &n) || n != 2) return false;
        if (p < t.size() && t[p] == ':') {
          ++p;
          if (!ReadNumber(t, &p, &second, &n) || n != 2) return false;
        }
        have_time = true;
        d.hour = value;
        d.minute = minute;
        d.second = second;
        if (d.hour > 23 || d.minute > 59 || d.second > 59) return false;
        continue;
      }
      tokens.push_back({true, value, digits});
    } else if (IsAlpha(c)) {
      std::string word;
      while (p < t.size() && (IsAlpha(t[p]) || t[p] == '.')) {
        if (t[p] != '.') word += Cp1252Lower(t[p]);
        ++p;
      }
      if (word == "am" || word == "pm") {
        if (!have_time || d.hour < 1 || d.hour > 12) return false;
        d.hour = d.hour % 12 + (word == "pm" ? 12 : 0);
        continue;
      }
      if (IsWeekday(word)) continue;
      const int month = MonthOf(word);
      if (month == 0 || word_at >= 0) return false;
      word_at = static_cast<int>(tokens.size());
      tokens.push_back({false, month, 0});
    } else if (c == ' ' || c == '\t' || c == '/' || c == '-' || c == '.' || c == ',') {
      ++p;
    } else {
      return false;
    }
  }
  if (tokens.size() != 3) return false;

  Token day, month, year;
  if (word_at >= 0) {
    month = tokens[word_at];
    std::vector<Token> numbers;
    for (const Token& tok : tokens)
      if (tok.is_number) numbers.push_back(tok);
    if (IsYearLike(numbers[0])) {
      year = numbers[0];
      day = numbers[1];
    } else if (IsYearLike(numbers[1]) || word_at < 2) {
      day = numbers[0];
      year = numbers[1];
    } else {
      return false;
    }
  } else if (IsYearLike(tokens[0]) || order == DateOrder::kYearMonthDay) {
    year = tokens[0];
    month = tokens[1];
    day = tokens[2];
  } else if (order == DateOrder::kMonthDayYear) {
    month = tokens[0];
    day = tokens[1];
    year = tokens[2];
  } else {
    day = tokens[0];
    month = tokens[1];
    year = tokens[2];
  }
  // Only the one reading that makes a date: the "month" is above 12 and
  // the "day" could be a month.
  if (month.is_number && month.value > 12 && day.value >= 1 && day.value <= 12 && day.digits <= 2 &&
      month.digits <= 2) {
    std::swap(day, month);
  }
  d.year = FullYear(year);
  d.month = month.value;
  d.day = day.value;
  if (d.year < 0 || day.digits > 2 || (month.is_number && month.digits > 2)) return false;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysIn(d.year, d.month)) return false;

  using namespace std::chrono;
  const sys_days days{year_month_day{std::chrono::year{d.year},
                                     std::chrono::month{static_cast<unsigned>(d.month)},
                                     std::chrono::day{static_cast<unsigned>(d.day)}}};
  const int64_t seconds =
      int64_t{days.time_since_epoch().count()} * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
  if (seconds < INT32_MIN || seconds > INT32_MAX) return false;
  *date = d;
  return true;
}

}  // namespace lumora
