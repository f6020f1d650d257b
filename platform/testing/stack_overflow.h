// Test support: running the calling thread out of stack, as a runaway
// recursion in a reader would. Header-only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora::testing {

// Recurses `depth` frames deep. The frame is volatile and used after the
// call, so none is folded away.
[[gnu::noinline]] inline int Recurse(size_t depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == 0) return frame[0];
  return Recurse(depth - 1) + frame[0];
}

// Overflows the calling thread's stack: a depth no stack holds.
inline void OverflowStack() {
  volatile size_t depth = SIZE_MAX;
  Recurse(depth);
}

}  // namespace lumora::testing
