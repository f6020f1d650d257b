// The marshaller of local RPC arguments and out values: a flat sequence of
// tagged values, written and read in the order the procedure declares them.
//
//   value   := int32 | bytes
//   int32   := 0x01, fixed32 (little-endian, two's complement)
//   bytes   := 0x02, fixed32 n, n bytes      (n < 2^32)
//
// A conformant array is a bytes value; a [string] is a bytes value without
// its terminating NUL; a pointer to a scalar, or a 32-bit context handle,
// is its int32. An [out, size_is(n)] array travels as n in the request (the
// server reads it with GetSize and a cap of its own before allocating) and
// as a bytes value of at most n in the reply (the client receives it with
// GetBytesInto the caller's buffer of n bytes).
//
// The reader trusts nothing: every length is checked against what remains
// and against the caller's cap before it is used, and the first failure
// sticks, so a procedure may read all its arguments and check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

// These tags are on the wire and should not be changed.
constexpr uint8_t kRpcTagInt32 = 0x01;
constexpr uint8_t kRpcTagBytes = 0x02;

class PLATFORM_EXPORT RpcWriter {
 public:
  void PutInt32(int32_t v);
  void PutUInt32(uint32_t v) { PutInt32(static_cast<int32_t>(v)); }
  void PutBytes(const void* data, size_t n);
  void PutBytes(std::string_view s) { PutBytes(s.data(), s.size()); }
  // A [string] argument. A null pointer marks the writer failed with
  // RPC_X_NULL_REF_POINTER: reference pointers are never null.
  void PutString(const char* s);

  bool ok() const { return error_ == 0; }
  // 0, or the RPC status that a failed Put recorded.
  uint32_t error() const { return error_; }
  const std::string& data() const { return buf_; }

 private:
  std::string buf_;
  uint32_t error_ = 0;
};

class PLATFORM_EXPORT RpcReader {
 public:
  explicit RpcReader(std::string_view data) : p_(data.data()), limit_(data.data() + data.size()) {}

  bool GetInt32(int32_t* v);
  bool GetUInt32(uint32_t* v);
  // A count that the peer supplies and the receiver will allocate or index
  // by: an int32 in 0..cap.
  bool GetSize(uint32_t* v, uint32_t cap);
  // A bytes value of at most `cap` bytes, as a view into the message.
  bool GetBytes(std::string_view* v, uint32_t cap = UINT32_MAX);
  // A bytes value copied into dst; fails when it holds more than
  // `capacity` bytes. *n = its length.
  bool GetBytesInto(void* dst, uint32_t capacity, uint32_t* n);
  // A [string] of at most `cap` bytes; an embedded NUL fails.
  bool GetString(std::string* v, uint32_t cap = UINT32_MAX);

  bool ok() const { return ok_; }
  bool AtEnd() const { return p_ == limit_; }

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }
  bool GetTag(uint8_t tag);

  const char* p_;
  const char* limit_;
  bool ok_ = true;
};

}  // namespace lumora
