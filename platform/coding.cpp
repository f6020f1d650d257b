#include "platform/coding.h"

namespace lumora {

void PutFixed16(std::string* dst, uint16_t v) {
  char buf[2];
  EncodeFixed16(buf, v);
  dst->append(buf, 2);
}

void PutFixed32(std::string* dst, uint32_t v) {
  char buf[4];
  EncodeFixed32(buf, v);
  dst->append(buf, 4);
}

void PutFixed64(std::string* dst, uint64_t v) {
  char buf[8];
  EncodeFixed64(buf, v);
  dst->append(buf, 8);
}

char* EncodeVarint64(char* dst, uint64_t v) {
  auto* p = reinterpret_cast<uint8_t*>(dst);
  while (v >= 0x80) {
    *p++ = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<uint8_t>(v);
  return reinterpret_cast<char*>(p);
}

int VarintLength(uint64_t v) {
  int len = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++len;
  }
  return len;
}

void PutVarint32(std::string* dst, uint32_t v) { PutVarint64(dst, v); }

void PutVarint64(std::string* dst, uint64_t v) {
  char buf[10];
  char* end = EncodeVarint64(buf, v);
  dst->append(buf, static_cast<size_t>(end - buf));
}

void PutLengthPrefixed(std::string* dst, std::string_view value) {
  PutVarint32(dst, static_cast<uint32_t>(value.size()));
  dst->append(value.data(), value.size());
}

const char* GetVarint64Ptr(const char* p, const char* limit, uint64_t* v) {
  uint64_t result = 0;
  for (int shift = 0; shift <= 63 && p < limit; shift += 7) {
    uint64_t byte = *reinterpret_cast<const uint8_t*>(p++);
    if (shift == 63 && byte > 1) return nullptr;  // more than 64 bits
    result |= (byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      *v = result;
      return p;
    }
  }
  return nullptr;
}

const char* GetVarint32Ptr(const char* p, const char* limit, uint32_t* v) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 28 && p < limit; shift += 7) {
    uint32_t byte = *reinterpret_cast<const uint8_t*>(p++);
    if (shift == 28 && byte > 0x0F) return nullptr;  // more than 32 bits
    result |= (byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      *v = result;
      return p;
    }
  }
  return nullptr;
}

bool Decoder::GetFixed8(uint8_t* v) {
  if (remaining() < 1) return false;
  *v = static_cast<uint8_t>(*p_++);
  return true;
}

bool Decoder::GetFixed16(uint16_t* v) {
  if (remaining() < 2) return false;
  *v = DecodeFixed16(p_);
  p_ += 2;
  return true;
}

bool Decoder::GetFixed32(uint32_t* v) {
  if (remaining() < 4) return false;
  *v = DecodeFixed32(p_);
  p_ += 4;
  return true;
}

bool Decoder::GetFixed64(uint64_t* v) {
  if (remaining() < 8) return false;
  *v = DecodeFixed64(p_);
  p_ += 8;
  return true;
}

bool Decoder::GetVarint32(uint32_t* v) {
  const char* next = GetVarint32Ptr(p_, limit_, v);
  if (next == nullptr) return false;
  p_ = next;
  return true;
}

bool Decoder::GetBytes(size_t n, std::string_view* v) {
  if (remaining() < n) return false;
  *v = std::string_view(p_, n);
  p_ += n;
  return true;
}

bool Decoder::GetLengthPrefixed(std::string_view* v, size_t cap) {
  uint32_t len;
  const char* next = GetVarint32Ptr(p_, limit_, &len);
  if (next == nullptr || len > cap || static_cast<size_t>(limit_ - next) < len) return false;
  *v = std::string_view(next, len);
  p_ = next + len;
  return true;
}

bool Decoder::Skip(size_t n) {
  if (remaining() < n) return false;
  p_ += n;
  return true;
}

}  // namespace lumora
