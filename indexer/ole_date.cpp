// Civil-date arithmetic for OleDate on the proleptic Gregorian calendar.
#include "indexer/ole_date.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/coding.h"

namespace indexer {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Dates beyond +-10 million days are refused when decoding: far outside any
// time the system can hold, and safe from overflow in every computation.
constexpr double kMaxDays = 1e7;

// Days from 1970-01-01 to y-m-d.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

const int64_t kOriginDays = DaysFromCivil(1899, 12, 30);

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int DaysInMonth(int64_t year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

OleDate OleDate::FromSeconds(int64_t seconds) {
  OleDate d;
  d.seconds_ = seconds;
  d.valid_ = true;
  return d;
}

OleDate OleDate::FromCivil(const CivilTime& t) {
  const int64_t months = t.year * 12 + (t.month - 1);
  const int64_t year = FloorDiv(months, 12);
  const int month = static_cast<int>(months - year * 12) + 1;
  const int64_t days = DaysFromCivil(year, month, 1) - kOriginDays + (t.day - 1);
  return FromSeconds(days * kSecondsPerDay + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 +
                     t.second);
}

namespace {
// The time a test set, read by threads of runs too.
std::atomic<bool> g_test_now_set{false};
std::atomic<int64_t> g_test_now_seconds{0};
}  // namespace

void OleDate::SetNowForTest(const OleDate& now) {
  g_test_now_seconds = now.seconds();
  g_test_now_set = now.valid();
}

OleDate OleDate::Now() {
  if (g_test_now_set) return FromSeconds(g_test_now_seconds);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return FromCivil(
      {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0});
}

CivilTime OleDate::ToCivil() const {
  const int64_t days = FloorDiv(seconds_, kSecondsPerDay);
  const int64_t rest = seconds_ - days * kSecondsPerDay;
  CivilTime t;
  CivilFromDays(days + kOriginDays, &t.year, &t.month, &t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  // 30 December 1899 was a Saturday.
  t.day_of_week = static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
  return t;
}

OleDate OleDate::Midnight() const {
  return FromSeconds(FloorDiv(seconds_, kSecondsPerDay) * kSecondsPerDay);
}

std::string OleDate::Format() const {
  if (!valid_) return "";
  const CivilTime t = ToCivil();
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d",
                static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

void OleDate::Encode(uint8_t out[kStoredSize]) const {
  const double days = static_cast<double>(seconds_) / kSecondsPerDay;
  lumora::EncodeFixed64(reinterpret_cast<char*>(out), std::bit_cast<uint64_t>(days));
  lumora::EncodeFixed32(reinterpret_cast<char*>(out + 8), valid_ ? kStatusValid : kStatusInvalid);
}

std::optional<OleDate> OleDate::Decode(const uint8_t* data, uint32_t size) {
  if (size != kStoredSize) return std::nullopt;
  const uint64_t bits = lumora::DecodeFixed64(reinterpret_cast<const char*>(data));
  const uint32_t status = lumora::DecodeFixed32(reinterpret_cast<const char*>(data + 8));
  const double days = std::bit_cast<double>(bits);
  if (status != kStatusValid) return OleDate();
  if (!std::isfinite(days) || std::fabs(days) > kMaxDays) return std::nullopt;
  return FromSeconds(std::llround(days * kSecondsPerDay));
}

}  // namespace indexer
