// Date texts to calendar fields.
#include "agents/mailfile/CMailDate.h"

#include <gtest/gtest.h>

namespace mailfile {
namespace {

TEST(CMailDate, ReadsTheFieldsOfDateTexts) {
  static const struct {
    const char* text;
    bool valid;
    int day, month, year, hour, minute, second;
  } kCases[] = {
      {"Tue, 14 Jul 1998 10:20:30 -0400", true, 14, 6, 98, 10, 20, 30},
      {"14 Jul 98 10:20", true, 14, 6, 98, 10, 20, 0},
      {"14 Jul 05 10:20", true, 14, 6, 105, 10, 20, 0},  // 2005
      {"14 Jul 68 10:20", true, 14, 6, 168, 10, 20, 0},
      {"1 Jan 69 00:00", false, 0, 0, 0, 0, 0, 0},  // one-digit day: 69 is taken as a day
      {"Mon, 3 Aug 1998 09:15:00 +0200", true, 3, 7, 98, 9, 15, 0},
      {"10:20:30 14 Jul 1998", false, 0, 0, 0, 0, 0, 0},        // time first
      {"Tue,  10:20:30 14 Jul 1998", false, 0, 0, 0, 0, 0, 0},  // two blanks before it
      {"Tue, 14 Jul 1998", false, 0, 0, 0, 0, 0, 0},            // no time
      {"Tue, 14 jul 1998 10:20", false, 0, 0, 0, 0, 0, 0},      // month case respected
      {"Tue, 14 Jul 10:20", false, 0, 0, 0, 0, 0, 0},           // no year
      {"", false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const CMailDate date(c.text);
    ASSERT_EQ(date.valid(), c.valid);
    if (!c.valid) {
      EXPECT_EQ(date.day(), -1);
      EXPECT_EQ(date.year(), -1);
      continue;
    }
    EXPECT_EQ(date.day(), c.day);
    EXPECT_EQ(date.month(), c.month);
    EXPECT_EQ(date.year(), c.year);
    EXPECT_EQ(date.hour(), c.hour);
    EXPECT_EQ(date.minute(), c.minute);
    EXPECT_EQ(date.second(), c.second);
  }
}

}  // namespace
}  // namespace mailfile
