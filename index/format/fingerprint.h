// The 64-bit polynomial fingerprint over GF(2) that names a document in the
// index: its identity word " I%08x%08x" (high half first) is stored at the
// document's first location. Right-shifting, constant kFingerprintPoly, start
// value kFingerprintStart. The value is written into every index and must
// not change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumora::idx {

constexpr uint64_t kFingerprintPoly = 0x19B9648006EE40B5ull;
constexpr uint64_t kFingerprintStart = 0x8000000000000000ull;

// Takes the bytes in order into the state `start`.
uint64_t fingerprint(uint64_t start, const void* bytes, size_t length);

// " I" and the fingerprint of the name as 16 lower-case hex digits.
std::string IdentityWord(const void* name, size_t length);

}  // namespace lumora::idx
