// The schedule's next-index rule on fixed times, the start-up rule for a
// stored next time, and the stored date form.
#include "indexer/schedule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace indexer {
namespace {

OleDate At(int64_t y, int mo, int d, int h, int mi, int s = 0) {
  return OleDate::FromCivil({y, mo, d, h, mi, s, 0});
}

ScheduleRecord Record(std::array<uint32_t, 10> words) {
  ScheduleRecord r;
  r.words = words;
  return r;
}

// 2026-12-16 is a Wednesday.
TEST(Schedule, WorkedExamples) {
  const OleDate none;
  const OleDate kept = At(2030, 1, 1, 0, 0);
  static const struct {
    const char* name;
    std::array<uint32_t, 10> words;
    OleDate now;
    OleDate last_finish;
    OleDate expected;
  } kCases[] = {
      {"never", {0}, At(2026, 12, 16, 10, 0), none, none},
      {"at start is only for start-up", {1, 5}, At(2026, 12, 16, 10, 0), none, none},
      {"interval from last finish",
       {2, 90},
       At(2026, 12, 16, 10, 0),
       At(2026, 12, 16, 9, 0),
       At(2026, 12, 16, 10, 30)},
      {"interval overdue counts from now",
       {2, 90},
       At(2026, 12, 16, 10, 0),
       At(2026, 12, 16, 8, 0),
       At(2026, 12, 16, 11, 30)},
      {"interval without a finish counts from now",
       {2, 90},
       At(2026, 12, 16, 10, 0),
       none,
       At(2026, 12, 16, 11, 30)},
      {"daily later today",
       {3, 1, 1, 1, 1, 1, 1, 1, 21, 15},
       At(2026, 12, 16, 18, 0),
       none,
       At(2026, 12, 16, 21, 15)},
      {"daily passed today",
       {3, 1, 1, 1, 1, 1, 1, 1, 9, 0},
       At(2026, 12, 16, 18, 0),
       none,
       At(2026, 12, 17, 9, 0)},
      {"daily on Mondays only",
       {3, 0, 1, 0, 0, 0, 0, 0, 9, 0},
       At(2026, 12, 16, 18, 0),
       none,
       At(2026, 12, 21, 9, 0)},
      {"daily same weekday a week on",
       {3, 0, 0, 0, 1, 0, 0, 0, 9, 0},
       At(2026, 12, 16, 18, 0),
       none,
       At(2026, 12, 23, 9, 0)},
      {"daily with no day chosen",
       {3, 0, 0, 0, 0, 0, 0, 0, 9, 0},
       At(2026, 12, 16, 8, 0),
       none,
       none},
      {"weekly Monday on a Wednesday",
       {4, 2, 9, 30},
       At(2026, 12, 16, 10, 0),
       none,
       At(2026, 12, 21, 9, 30)},
      {"weekly Monday on a Monday before the time",
       {4, 2, 9, 30},
       At(2026, 12, 14, 8, 0),
       none,
       At(2026, 12, 14, 9, 30)},
      {"weekly Saturday on a Wednesday",
       {4, 7, 0, 0},
       At(2026, 12, 16, 10, 0),
       none,
       At(2026, 12, 19, 0, 0)},
      {"monthly day 31 in February",
       {5, 45, 6, 31},
       At(2027, 2, 3, 10, 0),
       none,
       At(2027, 2, 28, 6, 45)},
      {"monthly day 31 in a leap February",
       {5, 45, 6, 31},
       At(2028, 2, 3, 10, 0),
       none,
       At(2028, 2, 29, 6, 45)},
      {"monthly passed moves to the next month",
       {5, 0, 6, 10},
       At(2027, 1, 20, 10, 0),
       none,
       At(2027, 2, 10, 6, 0)},
      {"monthly passed in December",
       {5, 0, 6, 31},
       At(2026, 12, 31, 7, 0),
       none,
       At(2027, 1, 31, 6, 0)},
      {"monthly day 31 from January into February",
       {5, 0, 6, 31},
       At(2027, 1, 31, 7, 0),
       none,
       At(2027, 2, 28, 6, 0)},
      {"hourly later this hour", {6, 40}, At(2026, 12, 16, 10, 15), none, At(2026, 12, 16, 10, 40)},
      {"hourly passed this hour",
       {6, 10},
       At(2026, 12, 16, 10, 15),
       none,
       At(2026, 12, 16, 11, 10)},
      {"hourly passed at the day's end",
       {6, 10},
       At(2026, 12, 31, 23, 15),
       none,
       At(2027, 1, 1, 0, 10)},
      {"unknown kind keeps the time", {9}, At(2026, 12, 16, 10, 0), none, kept},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const OleDate next = ComputeNextIndex(Record(c.words), c.now, c.last_finish, kept);
    EXPECT_EQ(next.Format(), c.expected.Format());
    EXPECT_EQ(next.valid(), c.expected.valid());
  }
}

TEST(Schedule, StoredNextTimeAtStartUp) {
  const ScheduleRecord daily = Record({3, 1, 1, 1, 1, 1, 1, 1, 21, 0});
  const ScheduleRecord weekly = Record({4, 2, 21, 0});
  static const struct {
    const char* name;
    bool weekly;
    std::optional<OleDate> stored;
    OleDate now;
    OleDate expected;
    bool overdue;
  } kCases[] = {
      {"future time stands", false, At(2026, 12, 20, 21, 0), At(2026, 12, 16, 18, 0),
       At(2026, 12, 20, 21, 0), false},
      {"overdue daily before its hour keeps it today", false, At(2026, 12, 14, 21, 0, 30),
       At(2026, 12, 16, 18, 0), At(2026, 12, 16, 21, 0, 30), true},
      {"overdue daily after its hour", false, At(2026, 12, 14, 21, 0), At(2026, 12, 16, 22, 0),
       At(2026, 12, 16, 22, 5), true},
      {"overdue weekly", true, At(2026, 12, 14, 21, 0), At(2026, 12, 16, 18, 0),
       At(2026, 12, 16, 18, 5), true},
      {"nothing stored", false, std::nullopt, At(2026, 12, 16, 18, 0), At(2026, 12, 16, 18, 5),
       false},
      {"stored invalid", false, OleDate(), At(2026, 12, 16, 18, 0), At(2026, 12, 16, 18, 5), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bool overdue = !c.overdue;
    const OleDate next = NextIndexAtStart(c.weekly ? weekly : daily, c.stored, c.now, &overdue);
    EXPECT_EQ(next.Format(), c.expected.Format());
    EXPECT_EQ(overdue, c.overdue);
  }
}

TEST(Schedule, CompactionDateMovesOnOnlyWhenInvalid) {
  const OleDate now = At(2026, 12, 16, 10, 0);
  EXPECT_EQ(NextCompaction(OleDate(), now), At(2026, 12, 17, 10, 0));
  EXPECT_EQ(NextCompaction(At(2026, 12, 1, 0, 0), now), At(2026, 12, 1, 0, 0));
}

TEST(Schedule, RecordRoundTripsAndRefusesOtherSizes) {
  const ScheduleRecord r = Record({5, 1, 2, 31, 0, 0, 0, 0, 0, 0xFFFFFFFF});
  uint8_t bytes[ScheduleRecord::kStoredSize];
  r.Encode(bytes);
  EXPECT_EQ(bytes[12], 31);  // word 3, little-endian
  ASSERT_TRUE(ScheduleRecord::Decode(bytes, sizeof bytes));
  EXPECT_EQ(ScheduleRecord::Decode(bytes, sizeof bytes)->words, r.words);
  EXPECT_FALSE(ScheduleRecord::Decode(bytes, sizeof bytes - 1));
}

TEST(OleDate, StoredFormDecodes) {
  // 2.75 days: 1 January 1900 18:00; status 0.
  const uint8_t kNewYear1900[12] = {0, 0, 0, 0, 0, 0, 0x06, 0x40, 0, 0, 0, 0};
  const auto d = OleDate::Decode(kNewYear1900, 12);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Format(), "1900-01-01 18:00:00");
  uint8_t again[12];
  d->Encode(again);
  EXPECT_EQ(std::memcmp(again, kNewYear1900, 12), 0);

  const OleDate now = At(2026, 12, 16, 13, 14, 15);
  now.Encode(again);
  EXPECT_EQ(OleDate::Decode(again, 12), now);
  EXPECT_EQ(now.ToCivil().day_of_week, 4);  // Wednesday

  uint8_t invalid[12] = {0, 0, 0, 0, 0, 0, 0x06, 0x40, 1, 0, 0, 0};
  ASSERT_TRUE(OleDate::Decode(invalid, 12));
  EXPECT_FALSE(OleDate::Decode(invalid, 12)->valid());
  uint8_t nan[12] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 0, 0, 0, 0};
  EXPECT_FALSE(OleDate::Decode(nan, 12));
  EXPECT_FALSE(OleDate::Decode(nan, 11));
}

}  // namespace
}  // namespace indexer
