#include "foundry/ADate.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <istream>
#include <ostream>
#include <string>

#include "platform/text_case.h"

namespace {

std::atomic<int> g_print_option{ADate::Normal};

const char* const kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
const char* const kDayNamesUpper[] = {"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                      "FRIDAY", "SATURDAY", "SUNDAY"};
const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kMonthNamesUpper[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                        "MAY",       "JUNE",     "JULY",     "AUGUST",
                                        "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
const unsigned kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const unsigned kDaysBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

unsigned LookUp(const char* name, const char* const* table, unsigned n) {
  if (name == nullptr || *name == '\0') return 0;
  size_t len = strlen(name);
  for (unsigned i = n; i-- > 0;)
    if (len <= strlen(table[i]) &&
        lumora::AsciiEqualNoCase(std::string_view(name, len), std::string_view(table[i], len)))
      return i + 1;
  return 0;
}

ADate LocalDate(time_t t) {
  struct tm tm = {};
  localtime_r(&t, &tm);
  return ADate(static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_mon + 1),
               static_cast<unsigned>(tm.tm_year + 1900));
}

}  // namespace

unsigned ADate::FullYear(unsigned year) {
  if (year <= 68) return year + 2000;
  if (year <= 99) return year + 1900;
  return year;
}

bool ADate::LeapYear(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool ADate::DayWithinMonth(unsigned month, unsigned day, unsigned year) {
  if (month < 1 || month > 12 || day < 1) return false;
  unsigned days = kDaysInMonth[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
  return day <= days;
}

uint32_t ADate::Jday(unsigned month, unsigned day, unsigned year) {
  year = FullYear(year);
  if (!DayWithinMonth(month, day, year)) return 0;
  uint64_t m, y = year;
  if (month > 2) {
    m = month - 3;
  } else {
    m = month + 9;
    y -= 1;
  }
  uint64_t c = y / 100;
  uint64_t ya = y - 100 * c;
  uint64_t j = 146097 * c / 4 + 1461 * ya / 4 + (153 * m + 2) / 5 + day + 1721119;
  return j > UINT32_MAX ? 0 : static_cast<uint32_t>(j);
}

ADate::Fields ADate::Calendar() const {
  if (julian_ == 0) return {0, 0, 0};
  int64_t j = static_cast<int64_t>(julian_) - 1721119;
  int64_t y = (4 * j - 1) / 146097;
  j = 4 * j - 1 - 146097 * y;
  int64_t d = j / 4;
  j = (4 * d + 3) / 1461;
  d = (4 * d + 3 - 1461 * j + 4) / 4;
  int64_t m = (5 * d - 3) / 153;
  d = (5 * d - 3 - 153 * m + 5) / 5;
  y = 100 * y + j;
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    y += 1;
  }
  return {static_cast<unsigned>(m), static_cast<unsigned>(d), static_cast<unsigned>(y)};
}

ADate::ADate() { *this = LocalDate(time(nullptr)); }

ADate::ADate(unsigned day, unsigned year) {
  if (year == 0) {
    uint64_t j = uint64_t{kReferenceDay} + day;
    julian_ = j > UINT32_MAX ? 0 : static_cast<uint32_t>(j);
    return;
  }
  uint32_t first = Jday(1, 1, year);
  if (first == 0 || day == 0) return;
  uint64_t j = uint64_t{first} + day - 1;
  julian_ = j > UINT32_MAX ? 0 : static_cast<uint32_t>(j);
}

ADate::ADate(unsigned day, const char* month_name, unsigned year)
    : julian_(Jday(IndexOfMonth(month_name), day, year)) {}

ADate::ADate(unsigned day, unsigned month, unsigned year) : julian_(Jday(month, day, year)) {}

ADate::ADate(const CTime& t) { *this = LocalDate(static_cast<time_t>(t.GetTime())); }

ADate ADate::FromJulian(uint32_t julian) {
  ADate d(0u, 0u);
  d.julian_ = julian;
  return d;
}

unsigned ADate::Day() const {
  if (!julian_) return 0;
  return julian_ - Jday(1, 1, Year()) + 1;
}

unsigned ADate::DayOfMonth() const { return Calendar().day; }
unsigned ADate::Month() const { return Calendar().month; }
unsigned ADate::Year() const { return Calendar().year; }

unsigned ADate::WeekDay() const { return ((julian_ + 1) % 7 + 6) % 7 + 1; }

unsigned ADate::FirstDayOfMonth(unsigned month) const {
  if (!AssertIndexOfMonth(month)) return 0;
  return kDaysBeforeMonth[month - 1] + 1 + (month > 2 && Leap() ? 1 : 0);
}

ADate ADate::Previous(unsigned weekday) const {
  if (!AssertWeekDayNumber(weekday) || !julian_) return FromJulian(0);
  unsigned back = (WeekDay() + 7 - weekday) % 7;
  return FromJulian(julian_ - (back ? back : 7));
}

ADate& ADate::operator+=(int days) {
  int64_t j = static_cast<int64_t>(julian_) + days;
  julian_ = j < 0 ? 0 : j > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(j);
  return *this;
}

ADate ADate::operator++(int) {
  ADate old = *this;
  ++*this;
  return old;
}

ADate ADate::operator--(int) {
  ADate old = *this;
  --*this;
  return old;
}

const char* ADate::DayName(unsigned n) {
  return AssertWeekDayNumber(n) ? kDayNames[n - 1] : nullptr;
}

const char* ADate::MonthName(unsigned n) {
  return AssertIndexOfMonth(n) ? kMonthNames[n - 1] : nullptr;
}

unsigned ADate::DayOfWeek(const char* name) { return LookUp(name, kDayNamesUpper, 7); }

unsigned ADate::IndexOfMonth(const char* name) { return LookUp(name, kMonthNamesUpper, 12); }

ADate::HowToPrint ADate::SetPrintOption(HowToPrint how) {
  return static_cast<HowToPrint>(g_print_option.exchange(how));
}

CString ADate::AsString() const {
  Fields f = Calendar();
  const char* month = MonthName(f.month);
  if (month == nullptr) month = "";
  char buf[80];
  switch (g_print_option.load()) {
    case Terse:
      snprintf(buf, sizeof buf, "%2u-%.3s-%.4u", f.day, month, f.year);
      break;
    case Numbers:
      snprintf(buf, sizeof buf, "%u/%u/%u\n", f.month, f.day, f.year);
      break;
    case EuropeanNormal:
      snprintf(buf, sizeof buf, "%u %s %u\n", f.day, month, f.year);
      break;
    default:
      snprintf(buf, sizeof buf, "%s %u, %u\n", month, f.day, f.year);
      break;
  }
  return CString(buf);
}

std::ostream& operator<<(std::ostream& out, const ADate& d) { return out << d.AsString().str(); }

namespace {

// Skips to the next letter or digit; false at the end of the stream.
bool SkipToField(std::istream& in) {
  for (;;) {
    int c = in.peek();
    if (c == std::char_traits<char>::eof()) return false;
    if (isalnum(c)) return true;
    in.get();
  }
}

bool NextIsDigit(std::istream& in) { return SkipToField(in) && isdigit(in.peek()); }

bool ReadNumber(std::istream& in, unsigned* value) {
  if (!NextIsDigit(in)) return false;
  uint64_t v = 0;
  while (isdigit(in.peek())) {
    v = v * 10 + static_cast<unsigned>(in.get() - '0');
    if (v > UINT32_MAX) return false;
  }
  *value = static_cast<unsigned>(v);
  return true;
}

// A word of letters, of which the first 10 are kept.
bool ReadWord(std::istream& in, std::string* word) {
  if (!SkipToField(in) || !isalpha(in.peek())) return false;
  word->clear();
  while (isalpha(in.peek())) {
    char c = static_cast<char>(in.get());
    if (word->size() < 10) word->push_back(c);
  }
  return true;
}

}  // namespace

std::istream& operator>>(std::istream& in, ADate& d) {
  unsigned first = 0, month = 0, day = 0, year = 0;
  std::string word;
  bool ok;
  if (ReadNumber(in, &first)) {
    if (NextIsDigit(in)) {
      month = first;
      ok = ReadNumber(in, &day);
    } else {
      day = first;
      ok = ReadWord(in, &word) && (month = ADate::IndexOfMonth(word.c_str())) != 0;
    }
  } else {
    ok = ReadWord(in, &word) && (month = ADate::IndexOfMonth(word.c_str())) != 0 &&
         ReadNumber(in, &day);
  }
  ok = ok && ReadNumber(in, &year);
  d = ADate(day, month, year);
  if (!ok || !d.IsValid()) {
    d = ADate::FromJulian(0);
    in.setstate(std::ios::badbit);
  }
  return in;
}
