// A smaller message bound for one test's scope, so that a cut shows on a
// few kilobytes instead of 64 MiB. Header-only.
#pragma once

#include <cstddef>

#include "agents/mime/mime_reader.h"

namespace mime_test {

class ScopedMessageBound {
 public:
  explicit ScopedMessageBound(size_t bound) { mime::SetMessageByteBoundForTest(bound); }
  ~ScopedMessageBound() { mime::SetMessageByteBoundForTest(0); }
  ScopedMessageBound(const ScopedMessageBound&) = delete;
  ScopedMessageBound& operator=(const ScopedMessageBound&) = delete;
};

}  // namespace mime_test
