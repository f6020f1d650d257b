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
//     the end, an empty word); current becomes its first location;
//   - a reader owns the readers, files and map references it was made
//     from, and gives them back when deleted, which never fails;
//   - a read error is recorded where a read meets it, and status() gives
//     it from then on: a search asks it after reading, and fails with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
  // 0, or -1 once this reader or one it owns has met a read error: the
  // locations it gave may then be incomplete.
  virtual int status() const { return 0; }

  // The current word; empty at the end of the words.
  std::string word;
  uint32_t current = kNoLocation;
  uint32_t previous = kNoLocation;
};

// Owns a reader: dropping it gives back the reader's files, so that a fault
// leaves none open (they would block the next commit).
using IsrPtr = std::unique_ptr<Isr>;

// The reader's status(), then deletes it; a null reader gives 0. Never
// faults.
int IsrClose(Isr* r);

}  // namespace lumora::idx
