#include "foundry/ATime.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <sstream>

#include "foundry/ADate.h"
#include "platform/testing/scoped_tz.h"

namespace {

// Unix time of a UTC calendar moment.
int64_t Utc(int year, int month, int day, int hour, int minute = 0) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return timegm(&tm);
}

TEST(ATimeTest, RangeIsClampedNeverWrapped) {
  struct Case {
    const char* name;
    int64_t unix_time;
    uint32_t seconds;
  } cases[] = {
      {"epoch", 0, 2177452800u},
      {"before 1901", -3000000000LL, 1},
      {"last second", 4294967295LL - 2177452800LL, 0xFFFFFFFFu},
      {"after 2037", 4294967296LL - 2177452800LL + 86400, 0xFFFFFFFFu},
      {"year 2100", Utc(2100, 1, 1, 0), 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.seconds, ATime::FromUnix(c.unix_time).Seconds());
    EXPECT_EQ(c.seconds, ATime(CTime(c.unix_time)).Seconds());
  }
  ATime t(0xFFFFFFF0u);
  t += 100;
  EXPECT_EQ(0xFFFFFFFFu, t.Seconds());
  t -= 0x7FFFFFFFL;
  t -= 0x7FFFFFFFL;
  t -= 0x7FFFFFFFL;
  EXPECT_EQ(0u, t.Seconds());
  EXPECT_TRUE(ATime::AssertDate(ADate(5, 2, 2037)));
  EXPECT_FALSE(ATime::AssertDate(ADate(6, 2, 2037)));
  EXPECT_FALSE(ATime(ADate::FromJulian(0), 1, 2, 3).IsValid());
}

TEST(ATimeTest, LocalViewsInUtc) {
  ATime t = ATime::BuildLocal(Utc(2000, 1, 1, 12, 34));
  EXPECT_EQ(12u, t.Hour());
  EXPECT_EQ(34u, t.Minute());
  EXPECT_EQ(12u, t.HourGMT());
  EXPECT_EQ(0u, t.Second());
  EXPECT_FALSE(t.IsDST());
  EXPECT_EQ(t, ATime(ADate(1, 1, 2000), 12, 34, 0));
  EXPECT_EQ(Utc(2000, 1, 1, 12, 34), static_cast<CTime>(t).GetTime());
}

TEST(ATimeTest, DaylightSavingFollowsTheZoneRules) {
  lumora::testing::ScopedTz zone("America/New_York");
  struct Case {
    unsigned year;
    ADate begin, end;
  } cases[] = {
      {1978, ADate(30, 4, 1978), ADate(29, 10, 1978)},
      {1991, ADate(7, 4, 1991), ADate(27, 10, 1991)},
      {1999, ADate(4, 4, 1999), ADate(31, 10, 1999)},
      {2024, ADate(10, 3, 2024), ADate(3, 11, 2024)},  // the rules since 2007
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    ATime begin = ATime::BeginDST(c.year), end = ATime::EndDST(c.year);
    EXPECT_EQ(c.begin, ADate(begin));
    EXPECT_EQ(3u, begin.Hour());  // 2:00 standard time is 3:00 daylight time
    EXPECT_TRUE(begin.IsDST());
    EXPECT_FALSE(ATime(begin.Seconds() - 1).IsDST());
    EXPECT_EQ(c.end, ADate(end));
    EXPECT_EQ(1u, end.Hour());  // 2:00 daylight time is 1:00 standard time
    EXPECT_FALSE(end.IsDST());
  }

  zone.Set("UTC");
  EXPECT_FALSE(ATime::BeginDST(2024).IsValid());
}

TEST(ATimeTest, LocalTimesAroundTheChanges) {
  lumora::testing::ScopedTz zone("America/New_York");
  ADate spring(10, 3, 2024), autumn(3, 11, 2024), summer(1, 7, 2024);
  EXPECT_EQ(Utc(2024, 7, 1, 16), ATime(summer, 12, 0, 0).UnixTime());
  EXPECT_EQ(12u, ATime(summer, 12, 0, 0).Hour());
  EXPECT_FALSE(ATime(spring, 2, 30, 0).IsValid());  // skipped
  EXPECT_EQ(Utc(2024, 3, 10, 7), ATime(spring, 3, 0, 0).UnixTime());
  EXPECT_EQ(Utc(2024, 11, 3, 6, 30), ATime(autumn, 1, 30, 0).UnixTime());  // standard
  EXPECT_EQ(Utc(2024, 7, 1, 17), ATime::BuildLocal(summer, 12).UnixTime());
  // A C time in the repeated hour keeps its own moment.
  EXPECT_EQ(Utc(2024, 11, 3, 5, 30), ATime::BuildLocal(Utc(2024, 11, 3, 5, 30)).UnixTime());
  // A C time of 1 January 2000 12:00 local.
  struct tm tm = {};
  tm.tm_year = 100;
  tm.tm_mday = 1;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  EXPECT_EQ(12u, ATime::BuildLocal(mktime(&tm)).Hour());
}

TEST(ATimeTest, PrintedForm) {
  ADate::SetPrintOption(ADate::Terse);
  struct Case {
    unsigned hour;
    const char* want;
  } cases[] = {
      {0, "31-Jul-1998 0:05:09 am"},
      {11, "31-Jul-1998 11:05:09 am"},
      {12, "31-Jul-1998 12:05:09 pm"},
      {23, "31-Jul-1998 11:05:09 pm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    EXPECT_EQ(CString(c.want), ATime(ADate(31, 7, 1998), c.hour, 5, 9).AsString());
  }
  EXPECT_EQ(1, ATime::PrintDate(0));
  std::ostringstream out;
  out << ATime(ADate(31, 7, 1998), 13, 0, 0);
  EXPECT_EQ("1:00:00 pm", out.str());
  ATime::PrintDate(1);
  ADate::SetPrintOption(ADate::Normal);
  EXPECT_EQ(CString("July 31, 1998\n 1:00:00 pm"), ATime(ADate(31, 7, 1998), 13, 0, 0).AsString());
}

TEST(ATimeTest, ComparisonAndArithmetic) {
  ATime a(100u), b(200u);
  EXPECT_LT(a, b);
  EXPECT_EQ(1, a.CompareTo(b));
  EXPECT_EQ(0, a.CompareTo(ATime(100u)));
  EXPECT_TRUE(ATime(150u).Between(a, b));
  EXPECT_EQ(b, a.Max(b));
  ATime c = a++;
  EXPECT_EQ(100u, c.Seconds());
  EXPECT_EQ(101u, a.Seconds());
}

}  // namespace
