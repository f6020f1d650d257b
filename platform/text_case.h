// Lower case, the two rules the system lowers text by:
//   - Cp1252Lower, the code page's rule for the system's own text (words,
//     names a person writes or reads): A-Z, C0-D6 and D8-DE (À-Ö, Ø-Þ;
//     the × between them is no letter) and 8A, 8C, 9F (Š, Œ, Ÿ) become
//     their small letters, as cp1252::ToLower (platform/cp1252.h) maps
//     them for the character tables; every other byte stays;
//   - AsciiLower, A-Z only, for protocol tokens (header names and values,
//     schemes, hosts, MIME types) and for names whose bytes above 0x7F may
//     be another encoding's (a path's UTF-8) and must pass unchanged.
#pragma once

#include <string>
#include <string_view>

#include "platform/cp1252.h"

namespace lumora {

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char Cp1252Lower(char c) {
  return static_cast<char>(cp1252::ToLower(static_cast<unsigned char>(c)));
}

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline std::string Cp1252Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Cp1252Lower(c);
  return out;
}

// Whether `a` and `b` are the same but for ASCII case.
constexpr bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace lumora
