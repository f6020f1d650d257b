// text: a range of characters inside a buffer that someone else owns, given
// by its first and its LAST character (inclusive). Everything the HTML parser
// finds in a page is handed out as one; the page buffer must outlive it.
//
// Invariants: an empty text has both pointers null. A range made from an
// empty C string, or a zero-length name, is not empty: its end lies one
// before its start and its length is 0. No operation reads outside
// [m_pStart, m_pEnd], so a text over a buffer without a terminating zero is
// safe to use.
#pragma once

#include <cstddef>

#include "tagsieve/export.h"

class OutputText;

// Value of an image's align attribute.
enum align {
  ALIGN_UNKNOWN = 0,
  ALIGN_TOP = 1,
  ALIGN_MIDDLE = 2,
  ALIGN_BOTTOM = 3,
  ALIGN_LEFT = 4,
  ALIGN_RIGHT = 5,
  ALIGN_CENTER = 6,
};

// "ALIGN_UNKNOWN", "ALIGN_TOP", ...; out-of-range values print as unknown.
TAGSIEVE_EXPORT const char* AlignName(align value);

class TAGSIEVE_EXPORT text {
 public:
  text() = default;
  // Over a C string up to, not including, its zero; flag 1. Null: empty.
  text(const char* s);  // NOLINT: implicit, as callers compare with literals
  // end is inclusive.
  text(const char* begin, const char* end, int null_terminated);
  text(const text&) = default;
  text& operator=(const text&) = default;

  void Set(const char* begin, const char* end, int null_terminated);
  void Set(const text& other) { *this = other; }
  void Clear();

  int IsEmpty() const { return m_pStart == nullptr; }
  // Characters in the range; 0 for an empty text. A range longer than
  // INT_MAX counts, and is used by every operation, as its first INT_MAX
  // characters.
  int GetLength() const;
  int bIsNullTerminated() const { return m_bNullTerminated; }

  // 1 when other lies wholly inside this range.
  int Surrounds(const text& other) const;

  // Bytes compared as strncmp over the shorter length; on a tie the shorter
  // text gives 1 and the longer -1.
  int strncmp(const text& other) const;
  int operator<(const text& other) const { return strncmp(other); }
  int operator==(const text& other) const { return strncmp(other) == 0; }
  int operator==(const char* s) const { return *this == text(s); }
  // 1 only for a range of exactly that one character.
  int operator==(char c) const;

  static int IsAlphabetic(char c);
  // 1 when every character is an ASCII letter (also for an empty text).
  int IsAlphabetic() const;
  // Number of maximal runs of ASCII letters.
  int nNumWords() const;

  // A zero-terminated copy from the global operator new, freed by the caller
  // with operator delete; null for an empty text.
  char* pMakeCopy() const;

  // Whole range, ignoring case, against the align names; else ALIGN_UNKNOWN.
  align ConvertToAlign() const;
  // Like atoi (blanks, a sign, digits) but never reads past the range's end;
  // saturates at the int limits.
  int ConvertToInt() const;

  // Appends the range and, when newline is non-zero, a line end; an empty
  // text appends only a line end. Returns the number of characters the sink
  // holds; 0, writing nothing, for a range whose end lies before its start.
  virtual int print(OutputText& sink, int newline);
  virtual int println();
  virtual int println(OutputText& sink);
  virtual void PrintDebug();

  const char* m_pStart = nullptr;  // first character, null when empty
  const char* m_pEnd = nullptr;    // last character, null when empty

 protected:
  int m_bNullTerminated = 0;
};

// The alt attribute of an image: prints without the surrounding "[" and "]"
// and trailing line ends.
class TAGSIEVE_EXPORT alt_text : public text {
 public:
  using text::text;
  alt_text() = default;
  alt_text(const text& t) : text(t) {}  // NOLINT

  // text::print, then trims what the sink holds: line ends (10, 13) and "]"
  // from its end, "[" from its front. Returns the length left.
  int print(OutputText& sink, int newline) override;
};
