#include "foundry/ATime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <ostream>

#include "foundry/ADate.h"

namespace {

std::atomic<int> g_print_date{1};

constexpr uint32_t kMaxDays = 49709;  // 5 February 2037 is the reference day + this

struct tm LocalFields(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm = {};
  localtime_r(&tt, &tm);
  return tm;
}

bool IsDstAt(int64_t t) { return LocalFields(t).tm_isdst > 0; }

// mktime of local fields with the given DST flag; true when the result
// reads back as the same local fields with that flag (the time exists).
bool TryLocal(const ADate& date, unsigned hour, unsigned minute, unsigned second, int dst,
              int64_t* out) {
  struct tm tm = {};
  tm.tm_year = static_cast<int>(date.Year()) - 1900;
  tm.tm_mon = static_cast<int>(date.Month()) - 1;
  tm.tm_mday = static_cast<int>(date.DayOfMonth());
  tm.tm_hour = static_cast<int>(hour);
  tm.tm_min = static_cast<int>(minute);
  tm.tm_sec = static_cast<int>(second);
  tm.tm_isdst = dst;
  struct tm want = tm;
  time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1)) return false;
  struct tm back = LocalFields(t);
  if (back.tm_year != want.tm_year || back.tm_mon != want.tm_mon || back.tm_mday != want.tm_mday ||
      back.tm_hour != want.tm_hour || back.tm_min != want.tm_min || back.tm_sec != want.tm_sec ||
      (back.tm_isdst > 0) != (dst > 0))
    return false;
  *out = static_cast<int64_t>(t);
  return true;
}

// The first moment in (from, to] whose DST state is `into`, given that it
// differs at from. REQUIRES: IsDstAt(to) == into.
int64_t FindChange(int64_t from, int64_t to, bool into) {
  while (to - from > 1) {
    int64_t mid = from + (to - from) / 2;
    if (IsDstAt(mid) == into)
      to = mid;
    else
      from = mid;
  }
  return to;
}

// The first change into (into = true) or out of DST within the local
// calendar year, 0 (Unix time never used for it) when there is none.
ATime FindYearChange(unsigned year, bool into) {
  ADate first(1u, 1u, year);
  if (!first.IsValid()) return ATime(0u);
  int64_t start;
  if (!TryLocal(first, 0, 0, 0, 0, &start) && !TryLocal(first, 0, 0, 0, 1, &start))
    return ATime(0u);
  int64_t step = 6 * 3600;  // shorter than any DST period
  int64_t end = start + int64_t{ADate::DaysInYear(year)} * 86400;
  bool state = IsDstAt(start);
  for (int64_t t = start; t < end; t += step) {
    int64_t next = std::min(t + step, end);
    bool next_state = IsDstAt(next);
    if (next_state != state) {
      if (next_state == into) return ATime::FromUnix(FindChange(t, next, into));
      state = next_state;
    }
  }
  return ATime(0u);
}

}  // namespace

ATime ATime::FromUnix(int64_t t) {
  int64_t s = std::clamp<int64_t>(t + kUnixOffset, 1, UINT32_MAX);
  return ATime(static_cast<uint32_t>(s));
}

// ATime stands on ADate, so the date of a time is made on this side.
ADate::ADate(const ATime& t) {
  if (t.IsValid()) *this = ADate(CTime(t.UnixTime()));
}

ATime::ATime() { *this = FromUnix(static_cast<int64_t>(time(nullptr))); }

ATime::ATime(unsigned hour, unsigned minute, unsigned second)
    : ATime(ADate(), hour, minute, second) {}

ATime::ATime(const ADate& date, unsigned hour, unsigned minute, unsigned second) {
  if (!date.IsValid()) return;
  int64_t t;
  if (TryLocal(date, hour, minute, second, 0, &t) || TryLocal(date, hour, minute, second, 1, &t))
    *this = FromUnix(t);
}

ATime::ATime(const CTime& t) { *this = FromUnix(t.GetTime()); }

ATime ATime::BuildLocal(int64_t c_time) { return FromUnix(c_time); }

ATime ATime::BuildLocal(const ADate& date, unsigned hour) {
  if (!date.IsValid()) return ATime(0u);
  struct tm tm = {};
  tm.tm_year = static_cast<int>(date.Year()) - 1900;
  tm.tm_mon = static_cast<int>(date.Month()) - 1;
  tm.tm_mday = static_cast<int>(date.DayOfMonth());
  tm.tm_hour = static_cast<int>(hour);
  tm.tm_isdst = 0;
  time_t t = mktime(&tm);
  return t == static_cast<time_t>(-1) ? ATime(0u) : FromUnix(static_cast<int64_t>(t));
}

unsigned ATime::Hour() const { return static_cast<unsigned>(LocalFields(UnixTime()).tm_hour); }

unsigned ATime::Minute() const { return static_cast<unsigned>(LocalFields(UnixTime()).tm_min); }

bool ATime::IsDST() const { return IsDstAt(UnixTime()); }

ATime ATime::BeginDST(unsigned year) { return FindYearChange(year, true); }

ATime ATime::EndDST(unsigned year) { return FindYearChange(year, false); }

ATime& ATime::operator+=(long seconds) {
  int64_t s = std::clamp<int64_t>(int64_t{seconds_} + seconds, 0, UINT32_MAX);
  seconds_ = static_cast<uint32_t>(s);
  return *this;
}

ATime ATime::operator++(int) {
  ATime old = *this;
  ++*this;
  return old;
}

ATime ATime::operator--(int) {
  ATime old = *this;
  --*this;
  return old;
}

int ATime::PrintDate(int on) { return g_print_date.exchange(on); }

bool ATime::AssertDate(const ADate& date) {
  return date.Julian() >= ADate::kReferenceDay && date.Julian() <= ADate::kReferenceDay + kMaxDays;
}

CString ATime::AsString() const {
  CString out;
  if (g_print_date.load()) out = ADate(*this).AsString() + " ";
  unsigned hour = Hour();
  unsigned dial = hour > 12 ? hour - 12 : hour;
  char buf[80];
  snprintf(buf, sizeof buf, "%u:%02u:%02u %s", dial, Minute(), Second(), hour >= 12 ? "pm" : "am");
  return out + buf;
}

std::ostream& operator<<(std::ostream& out, const ATime& t) { return out << t.AsString().str(); }
