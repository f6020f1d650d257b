// Bounded binary coding primitives. Every binary format of the system is
// encoded and decoded through these, field by field; no struct is ever
// copied to or from disk, wire or shared memory.
//
//   fixed16/32/64   little-endian, exactly 2/4/8 bytes
//   varint32/64     7 bits a byte, low group first, high bit = more follows;
//                   at most 5 (32) or 10 (64) bytes
//   length-prefixed varint32 byte count, then the bytes
//
// Decoders take (pointer, limit) and fail rather than read past limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

inline void EncodeFixed16(char* dst, uint16_t v) {
  dst[0] = static_cast<char>(v);
  dst[1] = static_cast<char>(v >> 8);
}
inline void EncodeFixed32(char* dst, uint32_t v) {
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<char>(v >> (8 * i));
}
inline void EncodeFixed64(char* dst, uint64_t v) {
  for (int i = 0; i < 8; ++i) dst[i] = static_cast<char>(v >> (8 * i));
}

// REQUIRES: p points at 2/4/8 readable bytes.
inline uint16_t DecodeFixed16(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t DecodeFixed32(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
inline uint64_t DecodeFixed64(const char* p) {
  return uint64_t{DecodeFixed32(p)} | (uint64_t{DecodeFixed32(p + 4)} << 32);
}

PLATFORM_EXPORT void PutFixed16(std::string* dst, uint16_t v);
PLATFORM_EXPORT void PutFixed32(std::string* dst, uint32_t v);
PLATFORM_EXPORT void PutFixed64(std::string* dst, uint64_t v);
PLATFORM_EXPORT void PutVarint32(std::string* dst, uint32_t v);
PLATFORM_EXPORT void PutVarint64(std::string* dst, uint64_t v);
PLATFORM_EXPORT void PutLengthPrefixed(std::string* dst, std::string_view value);

PLATFORM_EXPORT char* EncodeVarint64(char* dst, uint64_t v);
PLATFORM_EXPORT int VarintLength(uint64_t v);

// Decode at p, reading no byte at or past limit. Return the byte after the
// value, or nullptr when the value is truncated or overlong.
PLATFORM_EXPORT const char* GetVarint32Ptr(const char* p, const char* limit, uint32_t* v);
PLATFORM_EXPORT const char* GetVarint64Ptr(const char* p, const char* limit, uint64_t* v);

// Bytes as lower-case hexadecimal digits, two a byte, high digit first.
inline std::string HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Appends v as eight lower-case hexadecimal digits, high digit first (what
// "%08x" prints).
inline void AppendHex32(std::string* out, uint32_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) *out += kDigits[(v >> shift) & 15];
}

// A cursor over [p, limit). Each Get consumes its value and returns true, or
// returns false, consumes nothing and leaves the output unchanged.
class PLATFORM_EXPORT Decoder {
 public:
  Decoder(const char* p, const char* limit) : p_(p), limit_(limit) {}
  explicit Decoder(std::string_view s) : p_(s.data()), limit_(s.data() + s.size()) {}

  size_t remaining() const { return static_cast<size_t>(limit_ - p_); }
  const char* position() const { return p_; }
  bool empty() const { return p_ == limit_; }

  bool GetFixed8(uint8_t* v);
  bool GetFixed16(uint16_t* v);
  bool GetFixed32(uint32_t* v);
  bool GetFixed64(uint64_t* v);
  bool GetVarint32(uint32_t* v);
  // n bytes as a view into the buffer.
  bool GetBytes(size_t n, std::string_view* v);
  // A length-prefixed value whose length is at most `cap`.
  bool GetLengthPrefixed(std::string_view* v, size_t cap = SIZE_MAX);
  bool Skip(size_t n);

 private:
  const char* p_;
  const char* limit_;
};

}  // namespace lumora
