// Date text to calendar fields: tokens split at blanks; the time is looked
// for only behind another token, the day is the first token of one or two
// characters, the month the first English month name found in calendar
// order, the year a four-digit token or a second two-digit one.
#include "agents/mailfile/CMailDate.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "agents/mailfile/mail_log.h"
#include "agents/mailfile/mail_strings.h"

namespace mailfile {

namespace {

constexpr size_t kMaxTokens = 9;

// atoi over a piece of text that need not be terminated.
int Atoi(std::string_view s) { return std::atoi(std::string(s).c_str()); }

bool StartsWithDigit(std::string_view s) {
  return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0]));
}

}  // namespace

CMailDate::CMailDate(std::string_view text) {
  MF_LOG("CMailDate constructor: %s", std::string(text).c_str());
  valid_ = Parse(text);
}

bool CMailDate::Parse(std::string_view text) {
  // Token starts; a token runs to its first blank or the end of the text.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size() && starts.size() < kMaxTokens; ++i) {
    if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) starts.push_back(i);
  }
  if (starts.empty()) return false;
  auto token = [&](size_t n) {
    const size_t end = text.find(' ', starts[n]);
    return text.substr(starts[n],
                       end == std::string_view::npos ? std::string_view::npos : end - starts[n]);
  };

  // Time: the piece behind the first blank after a token's start.
  bool have_time = false;
  for (size_t n = 0; n + 1 < starts.size() && !have_time; ++n) {
    const size_t blank = text.find(' ', starts[n]);
    if (blank == std::string_view::npos) break;
    const size_t end = text.find(' ', blank + 1);
    const std::string_view piece = text.substr(
        blank + 1, end == std::string_view::npos ? std::string_view::npos : end - blank - 1);
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    hour_ = Atoi(piece);
    minute_ = Atoi(piece.substr(colon + 1, 2));
    second_ = 0;
    if (colon + 3 < piece.size() && piece[colon + 3] == ':') {
      second_ = Atoi(piece.substr(colon + 4, 2));
    }
    have_time = true;
  }
  if (!have_time) return false;

  bool have_day = false;
  for (size_t n = 0; n < starts.size() && !have_day; ++n) {
    const std::string_view t = token(n);
    if (t.size() == 1 || t.size() == 2) {
      day_ = Atoi(t);
      have_day = true;
    }
  }
  if (!have_day) return false;

  bool have_month = false;
  for (int m = 0; m < 12 && !have_month; ++m) {
    if (text.find(kMonthNames[m]) != std::string_view::npos) {
      month_ = m;
      have_month = true;
    }
  }
  if (!have_month) return false;

  bool seen_two_digits = false;
  for (size_t n = 0; n < starts.size(); ++n) {
    const std::string_view t = token(n);
    if (!StartsWithDigit(t)) continue;
    if (t.size() == 4) {
      year_ = Atoi(t) - 1900;
      return true;
    }
    if (t.size() == 2) {
      if (seen_two_digits) {
        const int yy = Atoi(t);
        year_ = yy < 69 ? yy + 100 : yy;
        return true;
      }
      seen_two_digits = true;
    }
  }
  return false;
}

}  // namespace mailfile
