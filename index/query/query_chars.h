// Character classes of the search code, taken from the character table
// that the document layer cuts words with (doc_words.h), so that queries
// and indexed words agree.
#pragma once

#include "index/format/doc_words.h"

namespace lumora::idx {

inline bool IsLetter1252(unsigned char c) {
  return (CurrentCharTable().ctype(c) & (kCharLower | kCharUpper)) != 0;
}
inline bool IsUpper1252(unsigned char c) { return (CurrentCharTable().ctype(c) & kCharUpper) != 0; }
inline bool IsDigit1252(unsigned char c) { return c >= '0' && c <= '9'; }
// Letter or digit: the bytes that make words.
inline bool IsWordChar1252(unsigned char c) {
  return (CurrentCharTable().ctype(c) & (kCharLower | kCharUpper | kCharDigit)) != 0;
}
inline unsigned char ToLower1252(unsigned char c) {
  return static_cast<unsigned char>(CurrentCharTable().tolower(c));
}

template <typename S>
bool HasUpper1252(const S& s) {
  for (char ch : s)
    if (IsUpper1252(static_cast<unsigned char>(ch))) return true;
  return false;
}

}  // namespace lumora::idx
