// The build's date from the compiler's own; see build_date.h.
#include "common/build_date.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr char kWeekdays[] = "SunMonTueWedThuFriSat";

// __DATE__ ("Mmm dd yyyy", the day padded with a blank) and __TIME__
// ("hh:mm:ss") with the weekday put in front.
std::string FromCompiler(const char* date, const char* time) {
  const char* month = std::strstr(kMonths, std::string(date, 3).c_str());
  unsigned day = 0, year = 0;
  if (month == nullptr || std::sscanf(date + 3, "%u %u", &day, &year) != 2) {
    return std::string(date) + " " + time;
  }
  const unsigned month_number = static_cast<unsigned>(month - kMonths) / 3 + 1;
  const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(year)),
                                        std::chrono::month(month_number),
                                        std::chrono::day(day)};
  const unsigned weekday = std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding();
  char out[40];
  std::snprintf(out, sizeof out, "%.3s %.3s%3u %s %u", kWeekdays + 3 * weekday, month, day, time,
                year);
  return out;
}

}  // namespace

const char* BuildDate() {
  // Never destroyed: a log that a static object closes as the program ends
  // writes it after this unit's statics may be gone.
  static const std::string* const date = new std::string(FromCompiler(__DATE__, __TIME__));
  return date->c_str();
}
