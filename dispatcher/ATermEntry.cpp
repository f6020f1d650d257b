// Query terms in a page; see ATermEntry.h.
#include "dispatcher/ATermEntry.h"

#include <algorithm>

namespace {

bool AsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

ATermEntry::ATermEntry(const std::string& term, char wildcard) : wildcard_(wildcard) {
  size_t pos = 0;
  while (pos <= term.size()) {
    size_t star = term.find(wildcard, pos);
    if (star == std::string::npos) star = term.size();
    if (star > pos) pieces_.push_back(term.substr(pos, star - pos));
    pos = star + 1;
  }
  trailing_wildcard_ = !term.empty() && term.back() == wildcard;
}

size_t ATermEntry::FindNext(std::string_view page, size_t from) const {
  if (pieces_.empty()) return kNone;
  const std::string& first = pieces_[0];
  size_t pos = from;
  // The first blank at or after the end of the pieces found so far; the
  // ends only grow, so it is searched again only once they pass it.
  size_t blank = 0;
  bool blank_known = false;
  while (pos <= page.size()) {
    size_t match = page.find(first, pos);
    if (match == kNone) return kNone;
    size_t end = match + first.size();
    if (match > 0 && AsciiAlnum(page[match - 1])) {
      pos = end;
      continue;
    }
    bool ok = true;
    for (size_t i = 1; i < pieces_.size() && ok; ++i) {
      // The piece must start no later than the first blank after `end`;
      // the search looks no further than that.
      const std::string& piece = pieces_[i];
      if (!blank_known || (blank != kNone && blank < end)) blank = page.find(' ', end);
      blank_known = true;
      size_t limit = blank == kNone ? page.size() : std::min(page.size(), blank + piece.size());
      size_t next = page.substr(0, limit).find(piece, end);
      if (next == kNone) {
        ok = false;
      } else {
        end = next + piece.size();
      }
    }
    if (ok && (trailing_wildcard_ || end >= page.size() || !AsciiAlnum(page[end]))) return match;
    pos = end;
  }
  return kNone;
}

size_t ATermEntry::MatchLength(std::string_view page, size_t at) const {
  if (pieces_.size() == 1) return pieces_[0].size();
  size_t end = at;
  while (end < page.size() && AsciiAlnum(page[end])) ++end;
  size_t length = end - at;
  return length > 0 ? length : pieces_[0].size();
}

ATagTermEntry::ATagTermEntry(const std::string& term, const std::string& end_tag)
    : ATermEntry(term), end_tag_(end_tag) {}

size_t ATagTermEntry::MatchLength(std::string_view page, size_t at) const {
  size_t end = page.find(end_tag_, at);
  if (end == kNone) return page.size() - at;
  return end + end_tag_.size() - at;
}
