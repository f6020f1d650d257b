// The kernel's random source, for secrets that another process or a page
// must not guess: keys and tokens.
#pragma once

#include <cstddef>

#include "platform/export.h"

namespace lumora {

// Fills `out` with `n` bytes from the kernel's random source (getrandom),
// waiting, at boot, until the source is seeded. Throws std::system_error
// when the source fails.
PLATFORM_EXPORT void RandomBytes(void* out, size_t n);

}  // namespace lumora
