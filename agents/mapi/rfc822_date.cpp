// The plain Date form, read field by field (see rfc822_date.h).
#include "agents/mapi/rfc822_date.h"

#include <string_view>

namespace mapi {

namespace {

constexpr std::string_view kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 9999;

bool IsLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1970 to the date (Gregorian), for years from 1970.
int64_t DaysSince1970(int year, int month, int day) {
  const int64_t y = year - 1;
  int64_t days =
      365 * (y - 1969) + (y / 4 - 1969 / 4) - (y / 100 - 1969 / 100) + (y / 400 - 1969 / 400);
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool Literal(std::string_view s) {
    if (text_.substr(at_, s.size()) != s) return false;
    at_ += s.size();
    return true;
  }
  // One of `names`, as its index.
  template <size_t N>
  bool Name(const std::string_view (&names)[N], int* index) {
    for (size_t i = 0; i < N; ++i) {
      if (Literal(names[i])) {
        *index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }
  // From `min` to `max` digits; the next byte is then no digit.
  bool Number(size_t min, size_t max, int* value) {
    size_t n = 0;
    int v = 0;
    while (at_ < text_.size() && n < max && IsDigit(text_[at_])) {
      v = v * 10 + (text_[at_++] - '0');
      ++n;
    }
    if (n < min || (at_ < text_.size() && IsDigit(text_[at_]))) return false;
    *value = v;
    return true;
  }
  bool AtEnd() const { return at_ == text_.size(); }
  bool StartsWithLetter() const {
    return at_ < text_.size() &&
           ((text_[at_] >= 'A' && text_[at_] <= 'Z') || (text_[at_] >= 'a' && text_[at_] <= 'z'));
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<int64_t> PlainDateSeconds(std::string_view value) {
  Reader r(value);
  int index = 0;
  if (r.StartsWithLetter() && !(r.Name(kDayNames, &index) && r.Literal(", "))) {
    return std::nullopt;
  }
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, zone = 0;
  if (!r.Number(1, 2, &day) || !r.Literal(" ") || !r.Name(kMonthNames, &month) || !r.Literal(" ") ||
      !r.Number(4, 4, &year) || !r.Literal(" ") || !r.Number(2, 2, &hour) || !r.Literal(":") ||
      !r.Number(2, 2, &minute) || !r.Literal(":") || !r.Number(2, 2, &second) || !r.Literal(" ")) {
    return std::nullopt;
  }
  const int sign = r.Literal("+") ? 1 : r.Literal("-") ? -1 : 0;
  if (sign == 0 || !r.Number(4, 4, &zone) || !r.AtEnd()) return std::nullopt;
  month += 1;
  if (year < kFirstYear || year > kLastYear || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59 || zone / 100 > 23 || zone % 100 > 59) {
    return std::nullopt;
  }
  const int64_t offset = sign * ((zone / 100) * 3600 + (zone % 100) * 60);
  return DaysSince1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}

}  // namespace mapi
