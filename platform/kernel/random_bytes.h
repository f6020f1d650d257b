// The kernel's random source, for secrets that another process or a page
// must not guess: keys and tokens.
#pragma once

#include <cstddef>
#include <string>

#include "platform/export.h"

namespace lumora {

// Fills `out` with `n` bytes from the kernel's random source (getrandom),
// waiting, at boot, until the source is seeded. Throws std::system_error
// when the source fails.
PLATFORM_EXPORT void RandomBytes(void* out, size_t n);

// `n` such bytes as 2n lower-case hexadecimal digits: a token to hand out.
PLATFORM_EXPORT std::string RandomHex(size_t n);

}  // namespace lumora
