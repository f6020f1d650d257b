// Hexadecimal digits, read the one way every parser here reads them: 0-9,
// a-f and A-F, nothing else (no locale, no sign, no prefix).
#pragma once

namespace lumora {

// The value of the digit `c`, 0 to 15, or -1 when `c` is no hexadecimal
// digit.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace lumora
