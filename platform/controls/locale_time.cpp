// Short times in the user's locale through its LC_TIME formats.
#include "platform/controls/locale_time.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstring>

namespace lumora {
namespace {

// The user's LC_TIME, or C when the environment names none that exists.
class UserTimeLocale {
 public:
  UserTimeLocale() {
    loc_ = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc_ == static_cast<locale_t>(0))
      loc_ = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  }
  ~UserTimeLocale() {
    if (loc_ != static_cast<locale_t>(0)) freelocale(loc_);
  }
  UserTimeLocale(const UserTimeLocale&) = delete;
  UserTimeLocale& operator=(const UserTimeLocale&) = delete;
  locale_t get() const { return loc_; }

 private:
  locale_t loc_;
};

std::string FullFormat(locale_t loc) {
  const char* f = loc != static_cast<locale_t>(0) ? nl_langinfo_l(T_FMT, loc) : nullptr;
  return f != nullptr && f[0] != '\0' ? f : "%H:%M:%S";
}

// The full format with %T and %r spelled out and the seconds field, with
// the separator before it, taken out.
std::string ShortFormat(std::string f) {
  for (size_t at; (at = f.find("%T")) != std::string::npos;) f.replace(at, 2, "%H:%M:%S");
  for (size_t at; (at = f.find("%r")) != std::string::npos;) f.replace(at, 2, "%I:%M:%S %p");
  for (size_t at; (at = f.find("%S")) != std::string::npos;) {
    const size_t from = at > 0 && f[at - 1] != '%' && f[at - 1] != 'M' ? at - 1 : at;
    f.erase(from, at + 2 - from);
  }
  return f;
}

bool ParseWith(const std::string& text, const std::string& format, locale_t loc, TimeOfDay* out) {
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  const char* end = strptime_l(text.c_str(), format.c_str(), &tm, loc);
  if (end == nullptr) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  return true;
}

}  // namespace

std::string FormatShortTime(TimeOfDay time) {
  UserTimeLocale loc;
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  char buf[64];
  const size_t n =
      strftime_l(buf, sizeof buf, ShortFormat(FullFormat(loc.get())).c_str(), &tm, loc.get());
  return std::string(buf, n);
}

std::optional<TimeOfDay> ParseShortTime(const std::string& text) {
  UserTimeLocale loc;
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  const std::string trimmed = text.substr(first);
  if (trimmed.empty()) return std::nullopt;
  const std::string full = FullFormat(loc.get());
  TimeOfDay t;
  if (ParseWith(trimmed, ShortFormat(full), loc.get(), &t) ||
      ParseWith(trimmed, full, loc.get(), &t)) {
    return t;
  }
  return std::nullopt;
}

}  // namespace lumora
