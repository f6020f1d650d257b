// ATermEntry: one query term as the hit highlighter finds it in a
// lower-cased page; ATagTermEntry: an element to step over whole.
//
// A term is split at its wildcard into pieces (empty ones dropped). A match
// is the first piece, then each further piece after the previous one and
// no later than the first blank after it. Neither side of a match may touch
// an ASCII letter or digit, except the end of a term that ends with the
// wildcard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dispatcher/export.h"

class DISPATCHER_EXPORT ATermEntry {
 public:
  static constexpr size_t kNone = std::string_view::npos;

  // `term` is lower case.
  ATermEntry(const std::string& term, char wildcard = '*');
  virtual ~ATermEntry() = default;

  // The position of the first acceptable match at or after `from` in
  // `page`, or kNone.
  size_t FindNext(std::string_view page, size_t from) const;
  // The number of bytes to mark at a match: the piece of a one-piece term;
  // for several pieces the run of ASCII letters and digits from the match,
  // or the first piece when that run is empty, so that no match is empty.
  virtual size_t MatchLength(std::string_view page, size_t at) const;

  size_t Count() const { return pieces_.size(); }

 protected:
  std::vector<std::string> pieces_;
  char wildcard_;
  bool trailing_wildcard_ = false;
};

// Matches `term` (such as "<script") and runs to the end of the first
// `end_tag` after it, or to the end of the page when none follows: a
// browser reads an unclosed script to the end of the page.
class DISPATCHER_EXPORT ATagTermEntry : public ATermEntry {
 public:
  ATagTermEntry(const std::string& term, const std::string& end_tag);
  size_t MatchLength(std::string_view page, size_t at) const override;

 private:
  std::string end_tag_;
};
