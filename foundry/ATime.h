// ATime: a moment as seconds since 1 January 1901 00:00 UTC in 32 bits (0
// means invalid), so it runs up to 6 February 2037 06:28:15 UTC. Moments
// outside that range are clamped to it, never wrapped.
//
// Local views (Hour, Minute, ADate of a time, IsDST, BeginDST/EndDST) come
// from the system's time-zone rules (TZ, the zone database), so they hold
// for any year the rules know.
//
// Printed form: when the print-date flag is on (class-wide, on at start),
// the date as ADate prints it and a blank; then "h:mm:ss am" on the 12-hour
// dial (13 .. 23 less 12; 0 and 12 stay), "pm" for hours 12 .. 23.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundry/export.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CTime.h"

class ADate;

class FOUNDRY_EXPORT ATime {
 public:
  // Seconds from 1 January 1901 to 1 January 1970, both UTC.
  static constexpr int64_t kUnixOffset = 2177452800;

  ATime();  // now
  // That local time today.
  ATime(unsigned hour, unsigned minute, unsigned second);
  // That local time on that date; 0 for an invalid date or a local time that
  // the change to daylight-saving time skips. A local time that occurs twice
  // (the change back) is taken as standard time.
  ATime(const ADate& date, unsigned hour, unsigned minute, unsigned second);
  explicit ATime(const CTime& t);
  explicit ATime(uint32_t seconds) : seconds_(seconds) {}

  // The moment of a C time value (clamped).
  static ATime BuildLocal(int64_t c_time);
  // hour o'clock local standard time on date.
  static ATime BuildLocal(const ADate& date, unsigned hour);
  // A Unix time clamped to the range (1 .. 2^32 - 1 seconds after 1901).
  static ATime FromUnix(int64_t t);

  uint32_t Seconds() const { return seconds_; }
  bool IsValid() const { return seconds_ != 0; }
  uint32_t Hash() const { return seconds_; }
  int64_t UnixTime() const { return int64_t{seconds_} - kUnixOffset; }

  unsigned Hour() const;
  unsigned Minute() const;
  unsigned Second() const { return seconds_ % 60; }
  unsigned HourGMT() const { return seconds_ % 86400 / 3600; }
  unsigned MinuteGMT() const { return seconds_ % 3600 / 60; }
  bool IsDST() const;
  // The moments of the change into and out of daylight-saving time in that
  // year (local calendar year); invalid when the zone does not change then.
  static ATime BeginDST(unsigned year);
  static ATime EndDST(unsigned year);

  operator CTime() const { return CTime(UnixTime()); }  // NOLINT: as the class has it

  friend bool operator==(const ATime& a, const ATime& b) { return a.seconds_ == b.seconds_; }
  friend auto operator<=>(const ATime& a, const ATime& b) { return a.seconds_ <=> b.seconds_; }
  bool Between(const ATime& a, const ATime& b) const {
    return a.seconds_ <= seconds_ && seconds_ <= b.seconds_;
  }
  ATime Max(const ATime& o) const { return seconds_ >= o.seconds_ ? *this : o; }
  ATime Min(const ATime& o) const { return seconds_ <= o.seconds_ ? *this : o; }
  // 0 when equal, 1 otherwise.
  int CompareTo(const ATime& o) const { return seconds_ == o.seconds_ ? 0 : 1; }
  ATime& operator+=(long seconds);
  ATime& operator-=(long seconds) { return *this += -seconds; }
  ATime& operator++() { return *this += 1; }
  ATime& operator--() { return *this -= 1; }
  ATime operator++(int);
  ATime operator--(int);

  CString AsString() const;
  static int PrintDate(int on);
  // The date lies between 1 January 1901 and 5 February 2037.
  static bool AssertDate(const ADate& date);

 private:
  uint32_t seconds_ = 0;
};

FOUNDRY_EXPORT std::ostream& operator<<(std::ostream& out, const ATime& t);
