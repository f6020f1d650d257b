// Reading the dates of the advanced search form in the user's locale: the
// order of day, month and year comes from the locale, month names may be
// English, years may have two digits (POSIX %y: 69-99 are 1969-1999, 00-68
// are 2000-2068) or four, and a time of day may follow. Day and month
// written as numbers that the locale's order cannot read, but the other
// order can (31/12/2026 where the month comes first), are read that other
// way, as the index engine reads its own dates: no reading is ambiguous
// then, and a person who writes the day first is not refused. A date that a
// 32-bit time cannot hold (outside 1901-12-13 20:45:52 .. 2038-01-19
// 03:14:07, read as UTC) is refused.
#pragma once

#include <string_view>

#include "common/export.h"

namespace lumora {

enum class DateOrder { kDayMonthYear, kMonthDayYear, kYearMonthDay };

struct QueryDate {
  int day = 0;
  int month = 0;
  int year = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The order of the user's locale (LC_TIME of the environment), read once.
TIV_CMN_EXPORT DateOrder UserDateOrder();

// Reads `text`; false when it is no date in the given order.
TIV_CMN_EXPORT bool ReadQueryDate(std::string_view text, DateOrder order, QueryDate* date);

}  // namespace lumora
