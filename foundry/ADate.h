// ADate: a calendar date held as a Julian day number (1 January 1901 is
// 2415386; 0 means invalid). Two-digit years (0 .. 99) given to Jday and
// to the readers follow POSIX %y: 69 .. 99 are 1969 .. 1999, 0 .. 68 are
// 2000 .. 2068.
//
// Printed forms by print option (HowToPrint, class-wide, 0 at start):
//   0  "July 31, 1998\n"
//   1  "31-Jul-1998"            ("%2u-%.3s-%.4u")
//   2  "7/31/1998\n"
//   3  "31 July 1998\n"
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundry/export.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CTime.h"

class ATime;

class FOUNDRY_EXPORT ADate {
 public:
  enum HowToPrint { Normal = 0, Terse = 1, Numbers = 2, EuropeanNormal = 3 };
  static constexpr uint32_t kReferenceDay = 2415386;  // 1 January 1901

  ADate();  // today, local time
  // The day-th day of year (1 = 1 January); with year 0 the days count from
  // 1 January 1901 (day 0 is that date).
  ADate(unsigned day, unsigned year);
  ADate(unsigned day, const char* month_name, unsigned year);
  ADate(unsigned day, unsigned month, unsigned year);
  explicit ADate(const CTime& t);
  explicit ADate(const ATime& t);  // an invalid time gives 0
  static ADate FromJulian(uint32_t julian);

  unsigned Day() const;  // of the year, 1 .. 366
  unsigned DayOfMonth() const;
  unsigned Month() const;
  unsigned Year() const;
  bool Leap() const { return LeapYear(Year()); }
  unsigned WeekDay() const;  // 1 Monday .. 7 Sunday
  unsigned FirstDayOfMonth() const { return FirstDayOfMonth(Month()); }
  unsigned FirstDayOfMonth(unsigned month) const;
  const char* NameOfDay() const { return DayName(WeekDay()); }
  const char* NameOfMonth() const { return MonthName(Month()); }
  // The given weekday strictly before this date.
  ADate Previous(unsigned weekday) const;
  ADate Previous(const char* day_name) const { return Previous(DayOfWeek(day_name)); }
  bool Between(const ADate& a, const ADate& b) const {
    return a.julian_ <= julian_ && julian_ <= b.julian_;
  }
  ADate Max(const ADate& o) const { return julian_ >= o.julian_ ? *this : o; }
  ADate Min(const ADate& o) const { return julian_ <= o.julian_ ? *this : o; }
  bool IsValid() const { return julian_ > 0; }
  uint32_t Hash() const { return julian_; }
  uint32_t Julian() const { return julian_; }
  int CompareTo(const ADate& o) const {
    return julian_ < o.julian_ ? -1 : julian_ > o.julian_ ? 1 : 0;
  }

  friend bool operator==(const ADate& a, const ADate& b) { return a.julian_ == b.julian_; }
  friend auto operator<=>(const ADate& a, const ADate& b) { return a.julian_ <=> b.julian_; }
  long operator-(const ADate& o) const { return static_cast<long>(julian_) - o.julian_; }
  ADate& operator+=(int days);
  ADate& operator-=(int days) { return *this += -days; }
  ADate& operator++() { return *this += 1; }
  ADate& operator--() { return *this -= 1; }
  ADate operator++(int);
  ADate operator--(int);

  CString AsString() const;

  static const char* DayName(unsigned n);    // null outside 1 .. 7
  static const char* MonthName(unsigned n);  // null outside 1 .. 12
  // Number of a day or month name: the text matches a name's start, case
  // ignored, searching from the last name back; 0 when none matches.
  static unsigned DayOfWeek(const char* name);
  static unsigned IndexOfMonth(const char* name);
  static bool DayWithinMonth(unsigned month, unsigned day, unsigned year);
  static unsigned DaysInYear(unsigned year) { return LeapYear(year) ? 366 : 365; }
  static bool LeapYear(unsigned year);
  // The day number, 0 for an invalid month or day.
  static uint32_t Jday(unsigned month, unsigned day, unsigned year);
  static bool AssertWeekDayNumber(unsigned n) { return n >= 1 && n <= 7; }
  static bool AssertIndexOfMonth(unsigned n) { return n >= 1 && n <= 12; }
  static HowToPrint SetPrintOption(HowToPrint how);
  // A two-digit year as POSIX %y reads it; other years unchanged.
  static unsigned FullYear(unsigned year);

 private:
  struct Fields {
    unsigned month, day, year;
  };
  Fields Calendar() const;

  uint32_t julian_ = 0;
};

FOUNDRY_EXPORT std::ostream& operator<<(std::ostream& out, const ADate& d);
// Reads "July 31 1998", "31 July 1998", "7/31/1998" and the like; a field
// that cannot be read or an invalid date gives 0 and sets badbit.
FOUNDRY_EXPORT std::istream& operator>>(std::istream& in, ADate& d);
