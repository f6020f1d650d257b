// OleDate: a point in local time as the indexer stores its dates, with a
// valid/invalid state. Stored form (12 bytes, little-endian):
//
//   f64  days since 30 December 1899 00:00, the time of day as the fraction
//   u32  status: 0 valid, 1 invalid
//
// Inside, a date is whole seconds since that origin, so that date arithmetic
// is exact; the stored double is rounded to the second when read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace indexer {

struct CivilTime {
  int64_t year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int day_of_week = 0;  // 1 Sunday .. 7 Saturday; filled by ToCivil
};

class OleDate {
 public:
  static constexpr uint32_t kStoredSize = 12;
  static constexpr uint32_t kStatusValid = 0;
  static constexpr uint32_t kStatusInvalid = 1;

  OleDate() = default;  // invalid
  static OleDate FromSeconds(int64_t seconds);
  // Fields out of range roll over (month 13 is January of the next year).
  static OleDate FromCivil(const CivilTime& t);
  // The wall-clock time of the local time zone, or the time a test set.
  static OleDate Now();
  // Test support: Now() answers `now` until it is called with an invalid
  // date, which gives back the wall clock.
  static void SetNowForTest(const OleDate& now);

  bool valid() const { return valid_; }
  int64_t seconds() const { return seconds_; }
  CivilTime ToCivil() const;

  OleDate AddSeconds(int64_t n) const { return FromSeconds(seconds_ + n); }
  OleDate AddMinutes(int64_t n) const { return AddSeconds(n * 60); }
  OleDate AddDays(int64_t n) const { return AddSeconds(n * 86400); }
  // 00:00 of the same day.
  OleDate Midnight() const;

  // "YYYY-MM-DD HH:MM:SS", or "" when invalid.
  std::string Format() const;

  void Encode(uint8_t out[kStoredSize]) const;
  // nullopt when the bytes are not a date (wrong size, non-finite or out of
  // the range that the system handles). A stored invalid status decodes to
  // an invalid date.
  static std::optional<OleDate> Decode(const uint8_t* data, uint32_t size);

  friend bool operator==(const OleDate& a, const OleDate& b) {
    return a.valid_ == b.valid_ && (!a.valid_ || a.seconds_ == b.seconds_);
  }
  // Only for valid dates.
  friend bool operator<(const OleDate& a, const OleDate& b) { return a.seconds_ < b.seconds_; }

 private:
  int64_t seconds_ = 0;
  bool valid_ = false;
};

// Days in `month` (1..12) of `year`.
int DaysInMonth(int64_t year, int month);

}  // namespace indexer
