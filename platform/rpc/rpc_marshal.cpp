#include "platform/rpc/rpc_marshal.h"

#include <cstring>

#include "platform/coding.h"

namespace lumora {

namespace {
// Must match rpc.h; kept here so that the marshaller needs nothing above it.
constexpr uint32_t kNullRefPointer = 1780;  // RPC_X_NULL_REF_POINTER
constexpr uint32_t kBadStubData = 1783;     // RPC_X_BAD_STUB_DATA
}  // namespace

void RpcWriter::PutInt32(int32_t v) {
  buf_.push_back(static_cast<char>(kRpcTagInt32));
  PutFixed32(&buf_, static_cast<uint32_t>(v));
}

void RpcWriter::PutBytes(const void* data, size_t n) {
  if (n > UINT32_MAX || (data == nullptr && n > 0)) {
    if (error_ == 0) error_ = data == nullptr ? kNullRefPointer : kBadStubData;
    return;
  }
  buf_.push_back(static_cast<char>(kRpcTagBytes));
  PutFixed32(&buf_, static_cast<uint32_t>(n));
  if (n > 0) buf_.append(static_cast<const char*>(data), n);
}

void RpcWriter::PutString(const char* s) {
  if (s == nullptr) {
    if (error_ == 0) error_ = kNullRefPointer;
    return;
  }
  PutBytes(s, strlen(s));
}

bool RpcReader::GetTag(uint8_t tag) {
  if (!ok_ || p_ == limit_ || static_cast<uint8_t>(*p_) != tag) return Fail();
  ++p_;
  return true;
}

bool RpcReader::GetInt32(int32_t* v) {
  const char* start = p_;
  if (!GetTag(kRpcTagInt32)) return false;
  if (limit_ - p_ < 4) {
    p_ = start;
    return Fail();
  }
  *v = static_cast<int32_t>(DecodeFixed32(p_));
  p_ += 4;
  return true;
}

bool RpcReader::GetUInt32(uint32_t* v) {
  int32_t x;
  if (!GetInt32(&x)) return false;
  *v = static_cast<uint32_t>(x);
  return true;
}

bool RpcReader::GetSize(uint32_t* v, uint32_t cap) {
  int32_t x;
  if (!GetInt32(&x)) return false;
  if (x < 0 || static_cast<uint32_t>(x) > cap) return Fail();
  *v = static_cast<uint32_t>(x);
  return true;
}

bool RpcReader::GetBytes(std::string_view* v, uint32_t cap) {
  const char* start = p_;
  if (!GetTag(kRpcTagBytes)) return false;
  if (limit_ - p_ < 4) {
    p_ = start;
    return Fail();
  }
  uint32_t n = DecodeFixed32(p_);
  if (n > cap || static_cast<size_t>(limit_ - p_ - 4) < n) {
    p_ = start;
    return Fail();
  }
  *v = std::string_view(p_ + 4, n);
  p_ += 4 + static_cast<size_t>(n);
  return true;
}

bool RpcReader::GetBytesInto(void* dst, uint32_t capacity, uint32_t* n) {
  std::string_view v;
  if (!GetBytes(&v, capacity)) return false;
  if (!v.empty()) memcpy(dst, v.data(), v.size());
  *n = static_cast<uint32_t>(v.size());
  return true;
}

bool RpcReader::GetString(std::string* v, uint32_t cap) {
  std::string_view s;
  if (!GetBytes(&s, cap)) return false;
  if (s.find('\0') != std::string_view::npos) return Fail();
  v->assign(s);
  return true;
}

}  // namespace lumora
