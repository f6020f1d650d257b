// The index stream reader: the uniform forward-only reader over a word's
// locations through which all access to postings goes. Every family (file
// reader, union, word merge, count sum, empty, single, all-locations,
// deletion filter, complement, conjunction) keeps these rules:
//   - locations of one word strictly increase; kNoLocation ends them and is
//     above every location;
//   - Seek(target, limit): a target not above current moves nothing and
//     gives 1; else the reader moves to its first location >= target and
//     gives 1, or gives 0 without moving when it knows it has no location
//     in [target, limit] (limit kNoLocation: none). File readers never give 0;
//   - Advance never goes back; after the last location current is
//     kNoLocation;
//   - NextWord moves to the next word of the stream (single-word readers: to
//     the end, an empty word); current becomes its first location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "index/AIdxException.h"
#include "index/format/location.h"

namespace lumora::idx {

class Isr {
 public:
  virtual ~Isr() = default;

  virtual void NextWord() = 0;
  virtual int Seek(uint32_t target, uint32_t limit) = 0;
  virtual void Advance() = 0;
  // Stores the current location and those after it in the current word
  // that lie below `below`, up to `max`, moving past each one stored (as
  // Advance would); returns how many were stored, 0 when current is not
  // below `below` (kNoLocation: the end of the word). Readers that can read
  // a run faster than location by location override it.
  virtual size_t Take(uint32_t* out, size_t max, uint32_t below = kNoLocation) {
    size_t n = 0;
    for (; n < max && current < below; Advance()) out[n++] = current;
    return n;
  }
  // By family: the previous location, the highest of its parts, or 0.
  virtual uint32_t Information() const { return previous; }
  // A readable description for tests and logs.
  virtual std::string Description() const = 0;

  // The current word; empty at the end of the words.
  std::string word;
  uint32_t current = kNoLocation;
  uint32_t previous = kNoLocation;
  // Closed together with this reader.
  Isr* link = nullptr;

 protected:
  friend int IsrClose(Isr* r);
  // Closes what the family owns; -1 when a file read failed.
  virtual int CloseOwn() { return 0; }
};

// Closes the reader, its link and what it owns, and deletes it; 0, or -1
// when a file read failed. A null reader gives 0.
int IsrClose(Isr* r);

// Owns a reader and closes it when dropped, so that a fault leaves no
// reader's files open (they would block the next commit). A fault while
// closing is dropped: the one already under way is reported.
struct IsrCloser {
  void operator()(Isr* r) const {
    try {
      IsrClose(r);
    } catch (AIdxException*) {
      // The first fault is the one reported.
    }
  }
};
using IsrPtr = std::unique_ptr<Isr, IsrCloser>;

}  // namespace lumora::idx
