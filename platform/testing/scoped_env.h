// Test support: an environment variable set for the life of one object and
// put back as it was, set or unset, on every way out of the scope; programs
// the test starts meanwhile inherit it. Header-only.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace lumora::testing {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace lumora::testing
