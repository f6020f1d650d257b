// Tests of the date choices of the bar's query: the start dates and the typed range.

#include "hub/bar/query_dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/testing/scoped_tz.h"

namespace {

using lumora::testing::ScopedTz;

// Local time of a calendar moment in the pinned zone.
int64_t At(int year, int month, int day, int hour) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Central Europe with its daylight-saving rules, without the zone files.
constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(QueryDatesTest, StartDatesAreCalendarDatesBeforeToday) {
  const struct {
    const char* tz;
    int year, month, day, hour;
    DateSpec::DATESPECS choice;
    const char* start;
  } kCases[] = {
      {"UTC", 2023, 3, 1, 10, DateSpec::SinceYesterday, "28/Feb/2023"},
      {"UTC", 2024, 3, 1, 0, DateSpec::SinceYesterday, "29/Feb/2024"},
      // Midnight less 86400 s would land on 30 March across the change.
      {kBerlin, 2024, 4, 1, 9, DateSpec::SinceYesterday, "31/Mar/2024"},
      {kBerlin, 2024, 10, 28, 0, DateSpec::SinceYesterday, "27/Oct/2024"},
      {"UTC", 2023, 1, 2, 12, DateSpec::Last3Days, "30/Dec/2022"},
      {"UTC", 2023, 3, 5, 12, DateSpec::LastWeek, "26/Feb/2023"},
      {"UTC", 2023, 3, 5, 12, DateSpec::Last2Weeks, "19/Feb/2023"},
      {"UTC", 2023, 3, 31, 12, DateSpec::LastMonth, "03/Mar/2023"},
      {"UTC", 2024, 3, 29, 12, DateSpec::LastMonth, "29/Feb/2024"},
      {"UTC", 2023, 2, 15, 12, DateSpec::Last3Months, "15/Nov/2022"},
      {"UTC", 2023, 8, 31, 12, DateSpec::Last6Months, "03/Mar/2023"},
      {"UTC", 2023, 6, 30, 23, DateSpec::LastYear, "30/Jun/2022"},
      {"UTC", 2024, 2, 29, 12, DateSpec::LastYear, "01/Mar/2023"},
      {"UTC", 1970, 5, 6, 7, DateSpec::LastYear, "06/May/1970"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.year) + "-" + std::to_string(c.month) +
                 "-" + std::to_string(c.day) + " choice " + std::to_string(c.choice));
    ScopedTz zone(c.tz);
    const QueryDates dates =
        DateChoiceTexts(c.choice, At(c.year, c.month, c.day, c.hour), "typed", "typed");
    EXPECT_EQ(c.start, dates.start.str());
    EXPECT_EQ("", dates.end.str());
  }
}

TEST(QueryDatesTest, AnyTimeIsEmptyAndSpecifyTakesTheTypedTexts) {
  const struct {
    DateSpec::DATESPECS choice;
    const char* from;
    const char* to;
    const char* start;
    const char* end;
  } kCases[] = {
      {DateSpec::AnyTime, "1/Jan/2000", "2/Jan/2000", "", ""},
      {DateSpec::Specify, "", "", "", ""},
      {DateSpec::Specify, " 01/Jan/2000", "today ", " 01/Jan/2000", "today "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.choice);
    const QueryDates dates = DateChoiceTexts(c.choice, 1700000000, c.from, c.to);
    EXPECT_EQ(c.start, dates.start.str());
    EXPECT_EQ(c.end, dates.end.str());
  }
}

}  // namespace
