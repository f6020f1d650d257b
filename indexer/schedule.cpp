// Next-index computation for the schedule kinds.
#include "indexer/schedule.h"

#include "platform/coding.h"

namespace indexer {

ScheduleRecord ScheduleRecord::Default() {
  ScheduleRecord r;
  r.words = {kScheduleDaily, 1, 1, 1, 1, 1, 1, 1, 12, 0};
  return r;
}

void ScheduleRecord::Encode(uint8_t out[kStoredSize]) const {
  for (uint32_t i = 0; i < kWords; ++i) {
    lumora::EncodeFixed32(reinterpret_cast<char*>(out + 4 * i), words[i]);
  }
}

std::optional<ScheduleRecord> ScheduleRecord::Decode(const uint8_t* data, uint32_t size) {
  if (size != kStoredSize) return std::nullopt;
  ScheduleRecord r;
  for (uint32_t i = 0; i < kWords; ++i) {
    r.words[i] = lumora::DecodeFixed32(reinterpret_cast<const char*>(data + 4 * i));
  }
  return r;
}

int LimitDayToMonth(uint32_t day, int64_t year, int month) {
  // Day 0 is no day of any month; the first is the nearest.
  if (day == 0) return 1;
  if (day <= 28) return static_cast<int>(day);
  const int last = DaysInMonth(year, month);
  return day >= static_cast<uint32_t>(last) ? last : static_cast<int>(day);
}

OleDate ComputeNextIndex(const ScheduleRecord& s, const OleDate& now, const OleDate& last_finish,
                         const OleDate& current) {
  const auto& w = s.words;
  const OleDate today = now.Midnight();
  const CivilTime civil = now.ToCivil();
  switch (s.kind()) {
    case kScheduleNever:
    case kScheduleAtStart:
      return OleDate();
    case kScheduleInterval: {
      const OleDate from = last_finish.valid() ? last_finish : now;
      const OleDate next = from.AddMinutes(w[1]);
      return now < next || now == next ? next : now.AddMinutes(w[1]);
    }
    case kScheduleDaily:
      for (int i = 0; i <= 7; ++i) {
        const OleDate candidate = today.AddDays(i).AddMinutes(int64_t{w[8]} * 60 + w[9]);
        if (candidate < now) continue;
        if (w[candidate.ToCivil().day_of_week] == 1) return candidate;
      }
      return OleDate();
    case kScheduleWeekly: {
      OleDate candidate =
          today.AddMinutes(int64_t{w[2]} * 60 + w[3]).AddDays(int64_t{w[1]} - civil.day_of_week);
      if (candidate < now) candidate = candidate.AddDays(7);
      return candidate;
    }
    case kScheduleMonthly: {
      CivilTime t{civil.year, civil.month, LimitDayToMonth(w[3], civil.year, civil.month), 0, 0, 0};
      OleDate candidate = OleDate::FromCivil(t).AddMinutes(int64_t{w[2]} * 60 + w[1]);
      if (candidate < now) {
        t.month = civil.month == 12 ? 1 : civil.month + 1;
        t.year = civil.month == 12 ? civil.year + 1 : civil.year;
        t.day = LimitDayToMonth(w[3], t.year, t.month);
        candidate = OleDate::FromCivil(t).AddMinutes(int64_t{w[2]} * 60 + w[1]);
      }
      return candidate;
    }
    case kScheduleHourly: {
      const OleDate hour = today.AddMinutes(int64_t{civil.hour} * 60);
      const OleDate candidate = hour.AddMinutes(w[1]);
      return candidate < now ? hour.AddMinutes(60 + int64_t{w[1]}) : candidate;
    }
    default:
      return current;
  }
}

OleDate NextIndexAtStart(const ScheduleRecord& schedule, const std::optional<OleDate>& stored,
                         const OleDate& now, bool* overdue) {
  if (overdue != nullptr) *overdue = false;
  if (stored && stored->valid()) {
    if (now < *stored) return *stored;
    if (overdue != nullptr) *overdue = true;
    if (schedule.kind() == kScheduleDaily) {
      const CivilTime at = stored->ToCivil();
      if (now.ToCivil().hour < at.hour) {
        return now.Midnight().AddSeconds(int64_t{at.hour} * 3600 + at.minute * 60 + at.second);
      }
    }
  }
  return now.AddMinutes(5);
}

OleDate NextCompaction(const OleDate& compaction, const OleDate& now) {
  return compaction.valid() ? compaction : now.AddDays(1);
}

}  // namespace indexer
