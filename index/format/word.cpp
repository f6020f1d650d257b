#include "index/format/word.h"

#include <cstring>
#include <vector>

#include "platform/cp1252.h"

namespace lumora::idx {

namespace {

// A letter of the limited wildcard: the word tables' letters of Windows-1252.
bool IsLetter(unsigned char c) {
  return (cp1252::ClassOf(c) & (cp1252::kLower | cp1252::kUpper)) != 0;
}

// Backtracking keeps at most this many open choices; beyond it the match
// fails.
constexpr int kMaxChoices = 50;

bool IsWild(int c, int any, int one, int limited) { return c == any || c == one || c == limited; }

// Matches word[wi..] against pattern[pi..]; `choices` counts the open
// choice points on the way here.
// `failed` remembers (wi, pi) states already known not to match, which keeps
// the search polynomial.
bool Match(std::string_view w, size_t wi, std::string_view p, size_t pi, int any, int one,
           int limited, int choices, std::vector<char>* failed) {
  while (pi < p.size()) {
    int c = static_cast<unsigned char>(p[pi]);
    if (!IsWild(c, any, one, limited)) {
      if (wi >= w.size() || static_cast<unsigned char>(w[wi]) != c) return false;
      ++wi, ++pi;
      continue;
    }
    // A run of wildcards starting here.
    size_t run_end = pi;
    int ones = 0, others = 0;
    while (run_end < p.size() &&
           IsWild(static_cast<unsigned char>(p[run_end]), any, one, limited)) {
      if (static_cast<unsigned char>(p[run_end]) == one)
        ++ones;
      else
        ++others;
      ++run_end;
    }
    if (others == 0) {
      // Only one-character wildcards: each takes exactly one character.
      if (w.size() - wi < static_cast<size_t>(ones) || wi > w.size()) return false;
      wi += ones;
      pi = run_end;
      continue;
    }
    if (choices >= kMaxChoices) return false;
    char& known = (*failed)[wi * (p.size() + 1) + pi];
    if (known) return false;
    size_t min_take = static_cast<size_t>(ones);
    if (wi + min_take > w.size()) return false;
    size_t max_take;
    bool lone_limited = run_end - pi == 1 && c == limited;
    if (lone_limited) {
      // A lone limited wildcard: a run of at most 5 letters.
      max_take = 0;
      while (max_take < 5 && wi + max_take < w.size() &&
             IsLetter(static_cast<unsigned char>(w[wi + max_take])))
        ++max_take;
    } else {
      max_take = w.size() - wi;
    }
    for (size_t take = max_take + 1; take-- > min_take;) {
      if (Match(w, wi + take, p, run_end, any, one, limited, choices + 1, failed)) return true;
    }
    known = 1;
    return false;
  }
  return wi == w.size();
}

}  // namespace

bool IsSpecialWord(std::string_view word) {
  return word == kEndDoc || word == kBegBig16 || word == kBigEnd16 || word == kDeleted;
}

int word_compare(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  int r = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (r != 0) return r;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int word_is_prefix(std::string_view word, std::string_view prefix) {
  return word.substr(0, prefix.size()) == prefix ? 1 : 0;
}

uint32_t word_hash5(std::string_view word) {
  uint32_t h = 0;
  for (size_t i = 0; i < word.size() && i < 5; ++i) {
    uint32_t c = static_cast<unsigned char>(word[i]);
    h = h ^ (c + (h >> 1) + h * 8);
  }
  return h;
}

int word_match(std::string_view word, std::string_view pattern, int any, int one, int limited) {
  std::vector<char> failed((word.size() + 1) * (pattern.size() + 1), 0);
  return Match(word, 0, pattern, 0, any, one, limited, 0, &failed) ? 1 : 0;
}

uint32_t log_code(uint32_t v) {
  if (v == 0) return 0;
  int top = 31 - __builtin_clz(v);
  uint32_t below = top >= 4 ? (v >> (top - 4)) & 15 : (v << (4 - top)) & 15;
  return 16 * static_cast<uint32_t>(top) + below;
}

}  // namespace lumora::idx
