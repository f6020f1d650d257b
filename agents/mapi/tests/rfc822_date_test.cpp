// The plain Date form beside the MIME parser's date reader: what the form
// reads, the parser reads to the same second; the rest is the parser's.
#include "agents/mapi/rfc822_date.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "agents/mapi/mapi_defs.h"
#include "agents/mapi/props.h"
#include "agents/mapi/rfc822_message.h"
#include "agents/mime/mime_reader.h"
#include "platform/kernel/work_count.h"

namespace mapi {
namespace {

std::optional<int64_t> ParserSeconds(const std::string& text) {
  mime::UseGMime();
  GDateTime* date = g_mime_utils_header_decode_date(text.c_str());
  if (date == nullptr) return std::nullopt;
  const int64_t seconds = g_date_time_to_unix(date);
  g_date_time_unref(date);
  return seconds;
}

TEST(PlainDate, ReadsTheFormMailProgramsWriteAndLeavesTheRestToTheParser) {
  const struct {
    const char* text;
    std::optional<int64_t> seconds;
  } kCases[] = {
      {"Tue, 14 Jul 1998 10:20:30 +0000", 900411630},
      {"14 Jul 1998 10:20:30 +0000", 900411630},
      // The day's name is not checked against the date, as by the parser.
      {"Mon, 14 Jul 1998 10:20:30 +0000", 900411630},
      {"Tue, 14 Jul 1998 10:20:30 +0530", 900391830},
      {"Tue, 14 Jul 1998 10:20:30 -1200", 900454830},
      {"Tue, 14 Jul 1998 10:20:30 +2359", 900325290},
      {"Thu, 1 Jan 1970 00:00:00 +0000", 0},
      {"01 Jan 1970 00:00:00 +0100", -3600},
      {"29 Feb 2000 10:00:00 +0000", 951818400},
      {"31 Dec 2026 23:59:59 -0000", 1798761599},
      {"1 Jan 9999 23:59:59 -0100", 253370854799},
      // Left to the parser: no such day, years before 1970 or of other
      // widths, no such time or zone, other spellings, anything around.
      {"31 Feb 2001 10:00:00 +0000", std::nullopt},
      {"29 Feb 2100 10:00:00 +0000", std::nullopt},
      {"0 Jan 2001 09:05:00 +0000", std::nullopt},
      {"1 Jan 1969 00:00:00 +0000", std::nullopt},
      {"1 Jan 99 00:00:00 +0000", std::nullopt},
      {"1 Jan 10000 00:00:00 +0000", std::nullopt},
      {"1 Jan 2001 24:00:00 +0000", std::nullopt},
      {"1 Jan 2001 23:60:00 +0000", std::nullopt},
      {"1 Jan 2001 23:59:60 +0000", std::nullopt},
      {"1 Jan 2001 09:05:00 +2400", std::nullopt},
      {"1 Jan 2001 09:05:00 +0060", std::nullopt},
      {"1 Jan 2001 9:05:03 +0000", std::nullopt},
      {"1 Jan 2001 09:05 +0000", std::nullopt},
      {"001 Jan 2001 09:05:00 +0000", std::nullopt},
      {"1  Jan 2001 09:05:00 +0000", std::nullopt},
      {"1 jan 2001 09:05:00 +0000", std::nullopt},
      {"tue, 1 Jan 2001 09:05:00 +0000", std::nullopt},
      {"Xyz, 1 Jan 2001 09:05:00 +0000", std::nullopt},
      {"Mon,1 Jan 2001 09:05:00 +0000", std::nullopt},
      {"1 Jan 2001 09:05:00 GMT", std::nullopt},
      {"1 Jan 2001 09:05:00 +000", std::nullopt},
      {"1 Jan 2001 09:05:00 +00000", std::nullopt},
      {"1 Jan 2001 09:05:00 +0000 ", std::nullopt},
      {"1 Jan 2001 09:05:00 +0000 (UTC)", std::nullopt},
      {" 1 Jan 2001 09:05:00 +0000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlainDateSeconds(c.text), c.seconds);
    if (c.seconds) {
      EXPECT_EQ(ParserSeconds(c.text), c.seconds);
    }
  }
}

// Every day from 1970 to 2130 at a time that moves through the day and a
// zone that moves through the zones; every zone on one day; the first and
// last day of every month to 9999.
TEST(PlainDate, AgreesWithTheParserOnEveryDayAndZone) {
  const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int read = 0;
  const auto check = [&](int day, int month, int year, int seconds, int zone) {
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%04d", kDays[read % 7], day,
                  kMonths[month], year, seconds / 3600, seconds / 60 % 60, seconds % 60,
                  zone < 0 ? '-' : '+', zone < 0 ? -zone : zone);
    const std::optional<int64_t> plain = PlainDateSeconds(text);
    const std::optional<int64_t> parser = ParserSeconds(text);
    if (plain) {
      ++read;
      EXPECT_EQ(plain, parser) << text;
    } else {
      // What the form leaves is no date of its own: no day of the month.
      EXPECT_EQ(parser, std::nullopt) << text;
    }
  };
  int i = 0;
  for (int year = 1970; year <= 2130; ++year) {
    for (int month = 0; month < 12; ++month) {
      for (int day = 1; day <= 31; ++day, ++i) {
        const int zone = (i * 37 % 24) * 100 + i * 7 % 60;
        check(day, month, year, i * 7919 % 86400, i % 2 == 0 ? zone : -zone);
      }
    }
  }
  for (int zone = -2359; zone <= 2359; ++zone) {
    if (zone % 100 > -60 && zone % 100 < 60) check(14, 6, 1998, 37230, zone);
  }
  for (int year = 2131; year <= 9999; ++year) {
    for (int month = 0; month < 12; ++month) {
      check(1, month, year, 0, 0);
      check(month == 1 ? 29 : 31, month, year, 86399, -2359);
    }
  }
  EXPECT_GT(read, 150000);
}

// A header of plain fields whose date has the plain form is read without
// the parser's date reader; one of another form still goes to the parser.
TEST(PlainDate, APlainHeaderWithThePlainFormIsReadWithoutTheParser) {
  const struct {
    const char* date;
    size_t parser_reads;
  } kCases[] = {
      {"Tue, 14 Jul 1998 10:20:30 +0000", 0},
      {"Tue, 14 jul 1998 10:20:30 +0000", 1},
      {"Tue, 14 Jul 1998 10:20:30 GMT", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.date);
    const size_t before = lumora::CountOf(kParserDateReads);
    const auto data = ParseRfc822Header(
        std::string("From: Ann <a@x>\nDate: ") + c.date + "\nSubject: s\n\n", true, 5);
    ASSERT_NE(data, nullptr);
    const Prop* delivery = FindProp(data->props, PR_MESSAGE_DELIVERY_TIME);
    ASSERT_NE(delivery, nullptr);
    EXPECT_EQ(delivery->num, TimeProp(PR_MESSAGE_DELIVERY_TIME, 900411630).num);
    EXPECT_EQ(lumora::CountOf(kParserDateReads) - before, c.parser_reads);
  }
}

}  // namespace
}  // namespace mapi
