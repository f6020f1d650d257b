// Each byte b enters as state = (state >> 8) ^ (b << 56) ^ R8(state & 0xFF),
// R8 being the reduction of the eight bits shifted out. Whole little-endian
// 32-bit words enter through four tables of 32-bit reductions; both ways
// give the same value.
#include "index/format/fingerprint.h"

#include <array>

#include "platform/coding.h"

namespace lumora::idx {

namespace {

uint64_t Reduce(uint64_t state, int steps) {
  for (int i = 0; i < steps; ++i)
    state = (state & 1) ? (state >> 1) ^ kFingerprintPoly : state >> 1;
  return state;
}

struct Tables {
  std::array<uint64_t, 256> r8;
  std::array<uint64_t, 256> t[4];
  Tables() {
    for (uint64_t i = 0; i < 256; ++i) {
      r8[i] = Reduce(i, 8);
      for (int k = 0; k < 4; ++k) t[k][i] = Reduce(i << (24 - 8 * k), 32);
    }
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

uint64_t fingerprint(uint64_t state, const void* bytes, size_t length) {
  const Tables& tb = GetTables();
  const auto* p = static_cast<const uint8_t*>(bytes);
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    uint64_t w = uint64_t{p[i]} | (uint64_t{p[i + 1]} << 8) | (uint64_t{p[i + 2]} << 16) |
                 (uint64_t{p[i + 3]} << 24);
    uint32_t lo = static_cast<uint32_t>(state);
    state = (state >> 32) ^ (w << 32) ^ tb.t[0][lo >> 24] ^ tb.t[1][(lo >> 16) & 0xFF] ^
            tb.t[2][(lo >> 8) & 0xFF] ^ tb.t[3][lo & 0xFF];
  }
  for (; i < length; ++i) state = (state >> 8) ^ (uint64_t{p[i]} << 56) ^ tb.r8[state & 0xFF];
  return state;
}

std::string IdentityWord(const void* name, size_t length) {
  uint64_t f = fingerprint(kFingerprintStart, name, length);
  std::string word = " I";
  AppendHex32(&word, static_cast<uint32_t>(f >> 32));
  AppendHex32(&word, static_cast<uint32_t>(f & 0xFFFFFFFFu));
  return word;
}

}  // namespace lumora::idx
