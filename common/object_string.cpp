#include "common/object_string.h"

#include <cstdlib>
#include <cstring>

#include "platform/coding.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr size_t kHeaderDigits = 16;

void AppendHex(CString& text, const unsigned char* bytes, size_t n) {
  std::string& out = text.str();
  out.reserve(out.size() + 2 * n);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
}

// Digits below "A" count from "0", the others from "A" as 10; only "0"-"9"
// and "A"-"F" give their hexadecimal value.
unsigned Digit(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 'A' ? u - '0' : u - 55u;
}

unsigned char Byte(const char* p) {
  return static_cast<unsigned char>((Digit(p[0]) << 4) + Digit(p[1]));
}

uint32_t Word(const char* p) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(Byte(p + 2 * i));
  return lumora::DecodeFixed32(bytes);
}

}  // namespace

void ObjectToObjectString(uint32_t type, const OBJECT_HANDLE* handle, CString& text) {
  unsigned char header[8];
  lumora::EncodeFixed32(reinterpret_cast<char*>(header), type);
  lumora::EncodeFixed32(reinterpret_cast<char*>(header + 4), handle->size);
  AppendHex(text, header, sizeof(header));
  AppendHex(text, handle->data, handle->size);
}

int ObjectStringToObject(const char* text, uint32_t* type, OBJECT_HANDLE** handle) {
  *handle = nullptr;
  if (text == nullptr || strnlen(text, kHeaderDigits) < kHeaderDigits) return 0;
  const uint32_t size = Word(text + 8);
  // The size word comes from outside: the text must hold all its digits.
  const uint64_t digits = kHeaderDigits + 2 * uint64_t{size};
  if (strnlen(text, digits) < digits) return 0;
  auto* h = static_cast<OBJECT_HANDLE*>(std::malloc(sizeof(uint32_t) + size));
  if (h == nullptr) return 0;
  h->size = size;
  for (uint32_t i = 0; i < size; ++i) h->data[i] = Byte(text + kHeaderDigits + 2 * uint64_t{i});
  *type = Word(text);
  *handle = h;
  return 1;
}

void FreeObjectHandle(OBJECT_HANDLE* handle) { std::free(handle); }
