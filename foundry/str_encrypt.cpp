#include "foundry/str_encrypt.h"

#include <array>
#include <cstdint>

namespace {

// The table: b -> (b * 167 + 59) mod 256. 167 is odd, so this is a
// permutation of the byte values. These values are shared by every user of
// the routine and must not change.
constexpr uint8_t Substitute(uint8_t b) { return static_cast<uint8_t>(b * 167u + 59u); }

constexpr std::array<uint8_t, 256> MakeInverse() {
  std::array<uint8_t, 256> inverse{};
  for (int b = 0; b < 256; ++b)
    inverse[Substitute(static_cast<uint8_t>(b))] = static_cast<uint8_t>(b);
  return inverse;
}

constexpr std::array<uint8_t, 256> kInverse = MakeInverse();

}  // namespace

char charEncrypt(char c) { return static_cast<char>(Substitute(static_cast<uint8_t>(c))); }

char charDecrypt(char c) { return static_cast<char>(kInverse[static_cast<uint8_t>(c)]); }

int strEncrypt(char* buffer, int length) {
  if (buffer == nullptr || length < 0) return 0;
  for (int i = length; i-- > 0;) buffer[i] = charEncrypt(buffer[i]);
  return length;
}

CString strEncrypt(CString text) {
  for (char& c : text.str()) c = charEncrypt(c);
  return text;
}

CString strDecrypt(CString text) {
  for (char& c : text.str()) c = charDecrypt(c);
  return text;
}
