#include "platform/mfc/CTime.h"

#include <ctime>

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = dst;
  time_t t = mktime(&tm);
  t_ = t == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

CTime::Fields CTime::Local() const {
  time_t t = static_cast<time_t>(t_);
  struct tm tm = {};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,    tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     tm.tm_wday + 1};
}

int CTime::GetYear() const { return Local().year; }
int CTime::GetMonth() const { return Local().month; }
int CTime::GetDay() const { return Local().day; }
int CTime::GetHour() const { return Local().hour; }
int CTime::GetDayOfWeek() const { return Local().weekday; }

CString CTime::Format(const char* format) const {
  time_t t = static_cast<time_t>(t_);
  struct tm tm = {};
  localtime_r(&t, &tm);
  char buf[256];
  size_t n = strftime(buf, sizeof buf, format ? format : "", &tm);
  return CString(buf, static_cast<int>(n));
}
