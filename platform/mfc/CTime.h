// CTime: a moment as seconds since 1 January 1970 UTC, with its local
// calendar fields taken from the system's time-zone rules. The value is 64
// bits in memory; records that store it use 32 bits and clamp.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/mfc/CString.h"

class PLATFORM_EXPORT CTime {
 public:
  CTime() = default;
  CTime(int64_t t) : t_(t) {}  // NOLINT: as in the class library
  // A local calendar time; dst -1 lets the system decide.
  CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);

  int64_t GetTime() const { return t_; }

  // Local calendar fields: month 1..12, day 1..31, day of week 1 = Sunday.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetDayOfWeek() const;
  // strftime of the local time.
  CString Format(const char* format) const;

  friend bool operator==(CTime a, CTime b) { return a.t_ == b.t_; }
  friend auto operator<=>(CTime a, CTime b) { return a.t_ <=> b.t_; }

 private:
  struct Fields {
    int year, month, day, hour, minute, second, weekday;
  };
  Fields Local() const;

  int64_t t_ = 0;
};
