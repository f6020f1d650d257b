#include "platform/mfc/CTime.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/testing/scoped_tz.h"

namespace {

TEST(CTimeTest, LocalFieldsFollowTheZone) {
  struct Case {
    const char* tz;
    int64_t t;
    int year, month, day, hour, weekday;
  } cases[] = {
      {"UTC", 0, 1970, 1, 1, 0, 5},  // a Thursday
      {"America/New_York", 0, 1969, 12, 31, 19, 4},
      {"America/New_York", 1719849600, 2024, 7, 1, 12, 2},  // daylight time
  };
  lumora::testing::ScopedTz zone("UTC");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    zone.Set(c.tz);
    CTime t(c.t);
    EXPECT_EQ(c.year, t.GetYear());
    EXPECT_EQ(c.month, t.GetMonth());
    EXPECT_EQ(c.day, t.GetDay());
    EXPECT_EQ(c.hour, t.GetHour());
    EXPECT_EQ(c.weekday, t.GetDayOfWeek());
    EXPECT_EQ(t, CTime(c.year, c.month, c.day, c.hour, 0, 0));
  }
  EXPECT_EQ(CString("2024-07-01 12:00"), CTime(int64_t{1719849600}).Format("%Y-%m-%d %H:%M"));
}

}  // namespace
