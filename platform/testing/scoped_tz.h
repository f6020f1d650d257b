// Test support: the time zone (TZ) set for the life of one object and put
// back as it was, set or unset, on every way out of the scope. The C
// library reads TZ again (tzset) at each change, so local-time conversions
// follow it at once.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace lumora::testing {

class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old;
    Set(tz);
  }
  ~ScopedTz() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

  // Another zone within the same scope; the destructor still restores the
  // zone from before the constructor.
  void Set(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace lumora::testing
