// CMailDate: the calendar fields of a "Date:" header's text, read the way
// the mail programs of the day wrote it ("Tue, 14 Jul 1998 10:20:30 -0400",
// "14 Jul 98 10:20"). The weekday and the time zone are ignored; the fields
// are local time as written.
//
// A two-digit year reads as POSIX %y: 69-99 are 1969-1999, 00-68 are
// 2000-2068. year() counts years since 1900.
#pragma once

#include <string_view>

namespace mailfile {

class CMailDate {
 public:
  explicit CMailDate(std::string_view text);

  bool valid() const { return valid_; }
  // Each field, or -1 when the text was not a valid date.
  int hour() const { return valid_ ? hour_ : -1; }
  int minute() const { return valid_ ? minute_ : -1; }
  int second() const { return valid_ ? second_ : -1; }
  int day() const { return valid_ ? day_ : -1; }
  int month() const { return valid_ ? month_ : -1; }  // 0 .. 11
  int year() const { return valid_ ? year_ : -1; }

 private:
  bool Parse(std::string_view text);

  int hour_ = 0;
  int minute_ = 0;
  int second_ = 0;
  int day_ = 0;
  int month_ = 0;
  int year_ = 0;
  bool valid_ = false;
};

}  // namespace mailfile
