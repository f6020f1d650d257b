// A reading guard: a reader about to read one piece of outside input that
// could crash it (a message, read while its agent looks for the next
// object) names the piece by its place first, so that the one who watches
// the thread for crashes (the crawl) can pin a crash on that piece alone,
// and pass over a piece that crashed a reader before.
//
// The guard is the calling thread's own: only the thread that set it is
// watched, and a reader on any other thread (or in a process without a
// guard) reads as if there were none.
#pragma once

#include <string>

#include "platform/export.h"

namespace lumora {

class PLATFORM_EXPORT ReadingGuard {
 public:
  virtual ~ReadingGuard();
  // `place` is about to be read: true when it is to be passed over, unread.
  virtual bool BeginReading(const std::string& place) = 0;
  // The place that BeginReading named is read (or was passed over).
  virtual void EndReading() = 0;
};

// Sets the calling thread's guard (null: none). REQUIRES: `guard` outlives
// its setting.
PLATFORM_EXPORT void SetReadingGuard(ReadingGuard* guard);

// A reader's side: names `place` to the thread's guard for its own life.
class PLATFORM_EXPORT ReadingPlace {
 public:
  explicit ReadingPlace(const std::string& place);
  ~ReadingPlace();
  ReadingPlace(const ReadingPlace&) = delete;
  ReadingPlace& operator=(const ReadingPlace&) = delete;

  // True when the place is to be left unread.
  bool pass_over() const { return pass_over_; }

 private:
  ReadingGuard* guard_;
  bool pass_over_ = false;
};

}  // namespace lumora
