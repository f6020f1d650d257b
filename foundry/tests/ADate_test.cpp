#include "foundry/ADate.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundry/ATime.h"

namespace {

TEST(ADateTest, JulianDays) {
  struct Case {
    unsigned month, day, year;
    uint32_t julian;
  } cases[] = {
      {1, 1, 1901, 2415386},  {2, 29, 1900, 0},
      {2, 29, 2000, 2451604}, {2, 30, 2000, 0},
      {13, 1, 2000, 0},       {0, 1, 2000, 0},
      {1, 0, 2000, 0},        {7, 31, 1998, 2451026},
      {7, 31, 98, 2451026},                         // %y: 69 .. 99 -> 1900s
      {1, 1, 69, 2440223},    {1, 1, 68, 2476382},  // %y: 0 .. 68 -> 2000s
      {3, 1, 0, 2451605},     {2, 6, 2037, 2415386 + 49710},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << "/" << c.year);
    EXPECT_EQ(c.julian, ADate::Jday(c.month, c.day, c.year));
    if (!c.julian) continue;
    ADate d(c.day, c.month, c.year);
    EXPECT_EQ(c.month, d.Month());
    EXPECT_EQ(c.day, d.DayOfMonth());
    EXPECT_EQ(ADate::FullYear(c.year), d.Year());
  }
}

TEST(ADateTest, CalendarFieldsAndWeekDays) {
  ADate first(1, 1, 1901);
  EXPECT_EQ(2u, first.WeekDay());  // Tuesday
  EXPECT_STREQ("Tuesday", first.NameOfDay());
  ADate d(31, 12, 2000);
  EXPECT_EQ(366u, d.Day());
  EXPECT_TRUE(d.Leap());
  EXPECT_EQ(336u, d.FirstDayOfMonth());
  EXPECT_EQ(61u, d.FirstDayOfMonth(3));
  EXPECT_EQ(0u, d.FirstDayOfMonth(13));
  EXPECT_EQ(ADate(60, 2000), ADate(29, 2, 2000));
  EXPECT_EQ(first, ADate(0, 0u));
  EXPECT_EQ(ADate(2, 1, 1901), ADate(1, 0u));  // year 0 counts from 1901
  EXPECT_EQ(ADate(1, 1, 2000), ADate(1, 0u) += ADate(1, 1, 2000) - ADate(1, 0u));
}

TEST(ADateTest, PreviousIsStrictlyBefore) {
  ADate sunday(2, 8, 1998);
  ASSERT_EQ(7u, sunday.WeekDay());
  EXPECT_EQ(ADate(26, 7, 1998), sunday.Previous(7));
  EXPECT_EQ(ADate(31, 7, 1998), sunday.Previous("fr"));
  EXPECT_FALSE(sunday.Previous(8).IsValid());
}

TEST(ADateTest, NameLookupSearchesFromTheLastName) {
  struct Case {
    const char* text;
    unsigned day, month;
  } cases[] = {
      {"T", 4, 0}, {"tu", 2, 0},        {"SUN", 7, 0},     {"JU", 0, 7}, {"ja", 0, 1},
      {"m", 1, 5}, {"december", 0, 12}, {"Sundays", 0, 0}, {"", 0, 0},   {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(c.day, ADate::DayOfWeek(c.text));
    EXPECT_EQ(c.month, ADate::IndexOfMonth(c.text));
  }
}

TEST(ADateTest, PrintOptions) {
  ADate d(31, 7, 1998);
  struct Case {
    ADate::HowToPrint how;
    const char* want;
  } cases[] = {
      {ADate::Normal, "July 31, 1998\n"},
      {ADate::Terse, "31-Jul-1998"},
      {ADate::Numbers, "7/31/1998\n"},
      {ADate::EuropeanNormal, "31 July 1998\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ADate::SetPrintOption(c.how);
    EXPECT_EQ(CString(c.want), d.AsString());
    std::ostringstream out;
    out << d;
    EXPECT_EQ(c.want, out.str());
  }
  EXPECT_EQ(ADate::EuropeanNormal, ADate::SetPrintOption(ADate::Normal));
}

TEST(ADateTest, StreamInput) {
  struct Case {
    const char* text;
    uint32_t julian;  // 0: the read fails
  } cases[] = {
      {"July 31, 1998", 2451026},
      {"31 July 1998", 2451026},
      {"7/31/1998", 2451026},
      {"  jul 31 98", 2451026},
      {"31-Jul-1998", 2451026},
      {"2/29/1900", 0},
      {"Smarch 1 1998", 0},
      {"7/31", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    ADate d(1, 1, 2000);
    in >> d;
    EXPECT_EQ(c.julian, d.Julian());
    EXPECT_EQ(c.julian == 0, in.bad());
  }
}

TEST(ADateTest, DateOfATime) {
  EXPECT_FALSE(ADate(ATime(0u)).IsValid());
  EXPECT_EQ(ADate(1, 1, 1970), ADate(ATime::FromUnix(0)));
  EXPECT_EQ(ADate(1, 1, 1970), ADate(CTime(int64_t{0})));
}

}  // namespace
