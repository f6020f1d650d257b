// The index's posting integer, used for every number in word and sub-index
// files. It is not the platform varint: the continuation flag of the first
// byte is its lowest bit, so that no encoding but that of 0 holds a 0 byte,
// which makes 0 a safe terminator.
//
//   v < 128:  one byte 2v
//   else:     byte ((v & 0x7F) << 1) | 1, then v >> 7 in 7-bit groups, low
//             group first, every group but the last with 0x80 set; the last
//             group is 1..127.
//
// These bytes are written to disk and must not change.
#pragma once

#include <cstdint>
#include <string>

namespace lumora::idx {

// At most 5 bytes for a 32-bit value.
constexpr int kMaxPostingLength = 5;

// Writes v at dst and returns the byte after it.
inline char* EncodePosting(char* dst, uint32_t v) {
  auto* p = reinterpret_cast<uint8_t*>(dst);
  if (v < 128) {
    *p++ = static_cast<uint8_t>(v << 1);
    return reinterpret_cast<char*>(p);
  }
  *p++ = static_cast<uint8_t>(((v & 0x7F) << 1) | 1);
  v >>= 7;
  while (v >= 128) {
    *p++ = static_cast<uint8_t>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<uint8_t>(v);
  return reinterpret_cast<char*>(p);
}

inline void PutPosting(std::string* dst, uint32_t v) {
  char buf[kMaxPostingLength];
  dst->append(buf, EncodePosting(buf, v) - buf);
}

// The decoder, over any source of bytes: `next()` gives the next byte
// (0..255), or -1 when there is none. Gives 1 with *v decoded; 0 when the
// source has no first byte (*v untouched); -1 when it ends inside the
// posting or the posting is longer than a 32-bit value allows.
template <typename NextByte>
inline int DecodePosting(NextByte&& next, uint32_t* v) {
  const int b = next();
  if (b < 0) return 0;
  uint64_t value = static_cast<uint32_t>(b) >> 1;
  if (b & 1) {
    for (int shift = 7;; shift += 7) {
      const int c = next();
      if (c < 0 || shift > 28) return -1;
      value |= uint64_t{static_cast<uint32_t>(c) & 0x7Fu} << shift;
      if (c < 128) break;
    }
    if (value > UINT32_MAX) return -1;
  }
  *v = static_cast<uint32_t>(value);
  return 1;
}

// Decodes at p without reading at or past limit; nullptr when truncated or
// longer than a 32-bit value allows.
inline const char* GetPostingPtr(const char* p, const char* limit, uint32_t* v) {
  auto next = [&p, limit]() -> int { return p < limit ? static_cast<uint8_t>(*p++) : -1; };
  return DecodePosting(next, v) == 1 ? p : nullptr;
}

// Decodes a posting of one or two bytes at p, whose two bytes the caller
// knows to be there, and moves p past it; false, p unmoved, for the list's
// end (a 0 byte), a 0 second byte or a longer posting. Such a delta is
// never 0.
inline bool GetShortPosting(const char** p, uint32_t* v) {
  const auto b = static_cast<uint8_t>((*p)[0]);
  if ((b & 1) == 0) {
    if (b == 0) return false;
    *v = b >> 1;
    *p += 1;
    return true;
  }
  const auto c = static_cast<uint8_t>((*p)[1]);
  if (c == 0 || c >= 128) return false;
  *v = (b >> 1) | (uint32_t{c} << 7);
  *p += 2;
  return true;
}

}  // namespace lumora::idx
