// sscanf's directives over one line: a blank in the pattern skips any white
// space, %s skips white space and takes up to 99 other characters, %d skips
// white space and takes a sign and at least one digit, other characters
// match themselves.
#include "agents/mailfile/netscape_separator.h"

#include <cctype>

namespace mailfile {

namespace {

constexpr size_t kFieldWidth = 99;

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  void SkipSpace() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool Literal(std::string_view text) {
    if (s_.substr(i_, text.size()) != text) return false;
    i_ += text.size();
    return true;
  }
  bool Text() {
    SkipSpace();
    size_t n = 0;
    while (i_ < s_.size() && n < kFieldWidth && !std::isspace(static_cast<unsigned char>(s_[i_]))) {
      ++i_;
      ++n;
    }
    return n > 0;
  }
  bool Number() {
    SkipSpace();
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
    size_t n = 0;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
      ++i_;
      ++n;
    }
    return n > 0;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

bool IsNetscapeSeparator(std::string_view line) {
  Scanner scan(line);
  if (!scan.Literal("From")) return false;
  // "From" then blank, %s, blank, %s, blank, %s, blank, %d, blank, %d.
  for (int i = 0; i < 3; ++i) {
    scan.SkipSpace();
    if (!scan.Text()) return false;
  }
  scan.SkipSpace();
  if (!scan.Number()) return false;
  scan.SkipSpace();
  if (!scan.Number()) return false;
  if (!scan.Literal(":") || !scan.Number()) return false;
  if (!scan.Literal(":") || !scan.Number()) return false;
  scan.SkipSpace();
  return scan.Number();
}

}  // namespace mailfile
