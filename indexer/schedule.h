// The indexing schedule: the 40-byte schedule record and the rule that turns
// it into the next time to index, the start-up rule for a stored next time,
// and the compaction date.
//
// Schedule record ("Schedule" value, 40 bytes): ten little-endian u32 words,
// word 0 the kind:
//
//   kind  meaning          word 1        word 2   word 3   words 4..7   8     9
//   0     never            -
//   1     at start         minutes after start
//   2     every interval   minutes (>= 15)
//   3     daily            Sunday flag   Monday   Tuesday  Wed..Sat     hour  minute
//   4     weekly           weekday 1..7  hour     minute
//   5     monthly          minute        hour     day 1..31
//   6     hourly           minute past the hour
//
// These numbers are stored in the settings and should not be changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "indexer/ole_date.h"

namespace indexer {

enum ScheduleKind : uint32_t {
  kScheduleNever = 0,
  kScheduleAtStart = 1,
  kScheduleInterval = 2,
  kScheduleDaily = 3,
  kScheduleWeekly = 4,
  kScheduleMonthly = 5,
  kScheduleHourly = 6,
};

struct ScheduleRecord {
  static constexpr uint32_t kWords = 10;
  static constexpr uint32_t kStoredSize = kWords * 4;

  std::array<uint32_t, kWords> words{};

  uint32_t kind() const { return words[0]; }

  // Kind 3, all seven days, 12:00.
  static ScheduleRecord Default();
  void Encode(uint8_t out[kStoredSize]) const;
  // nullopt unless exactly kStoredSize bytes.
  static std::optional<ScheduleRecord> Decode(const uint8_t* data, uint32_t size);
};

// The next time to index after a crawl or a schedule change. `last_finish`
// is the finish of the last completed index (kind 2 counts from it; when it
// is invalid, from now). An invalid result means nothing is scheduled.
// `current` is the next time held so far; other kinds leave it unchanged.
OleDate ComputeNextIndex(const ScheduleRecord& schedule, const OleDate& now,
                         const OleDate& last_finish, const OleDate& current);

// What start-up does with the stored "NextIndex" (nullopt when it could not
// be read): a stored time after now stands; an overdue daily time later
// today keeps its time of day today; anything else is now + 5 minutes.
// `overdue` (may be null) is set when the stored time had passed.
OleDate NextIndexAtStart(const ScheduleRecord& schedule, const std::optional<OleDate>& stored,
                         const OleDate& now, bool* overdue);

// An invalid compaction date becomes now + 1 day; a valid one stands.
OleDate NextCompaction(const OleDate& compaction, const OleDate& now);

// Day n limited to a month: up to 28 as it is, else the largest valid day
// from n down to 29, else 28.
int LimitDayToMonth(uint32_t day, int64_t year, int month);

}  // namespace indexer
