// The date texts of the bar's date choice; see query_dates.h.
#include "hub/bar/query_dates.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

CString Format(const std::tm& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%s/%04d", t.tm_mday, kMonths[t.tm_mon % 12],
                t.tm_year + 1900);
  return text;
}

// Local midnight of the (possibly out-of-range) calendar date in `t`,
// normalised: day 0 is the last day of the month before, day 31 of a
// 30-day month the first of the next.
std::tm Normalise(std::tm t) {
  t.tm_hour = t.tm_min = t.tm_sec = 0;
  t.tm_isdst = -1;
  const std::time_t at = std::mktime(&t);
  std::tm out{};
  localtime_r(&at, &out);
  return out;
}

}  // namespace

QueryDates DateChoiceTexts(DateSpec::DATESPECS choice, int64_t now, const CString& typed_start,
                           const CString& typed_end) {
  QueryDates dates;
  if (choice == DateSpec::Specify) {
    dates.start = typed_start;
    dates.end = typed_end;
    return dates;
  }
  const std::time_t moment = static_cast<std::time_t>(now);
  std::tm today{};
  localtime_r(&moment, &today);
  switch (choice) {
    case DateSpec::SinceYesterday:
    case DateSpec::Last3Days:
    case DateSpec::LastWeek:
    case DateSpec::Last2Weeks: {
      static constexpr int kDays[] = {1, 3, 7, 14};
      std::tm t = today;
      t.tm_mday -= kDays[choice - DateSpec::SinceYesterday];
      dates.start = Format(Normalise(t));
      break;
    }
    case DateSpec::LastMonth:
    case DateSpec::Last3Months:
    case DateSpec::Last6Months: {
      static constexpr int kMonthsBack[] = {1, 3, 6};
      std::tm t = today;
      t.tm_mon -= kMonthsBack[choice - DateSpec::LastMonth];
      if (t.tm_mon < 0) {
        t.tm_mon += 12;
        t.tm_year -= 1;
      }
      dates.start = Format(Normalise(t));
      break;
    }
    case DateSpec::LastYear: {
      if (today.tm_year == 70) {
        dates.start = Format(today);
        break;
      }
      std::tm t = today;
      t.tm_year -= 1;
      dates.start = Format(Normalise(t));
      break;
    }
    default:
      break;
  }
  return dates;
}
