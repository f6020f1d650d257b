// OutputText: the bounded character sink that texts print into. Either a
// caller's buffer, given by its first and its last usable byte, or the
// console (standard output).
//
// Invariant for a buffer sink: the last byte is never written and stays
// zero, and every byte past the write position is zero, so the buffer
// always holds a zero-terminated string.
#pragma once

#include "tagsieve/export.h"

class TAGSIEVE_EXPORT OutputText {
 public:
  // A console sink.
  OutputText() = default;
  // Over [first, last]; zero-fills it. Both null: a console sink.
  OutputText(char* first, char* last);

  OutputText(const OutputText&) = delete;
  OutputText& operator=(const OutputText&) = delete;

  // Stores c; 0 when the buffer is full, else 1.
  int AddChar(char c);
  // Stores a line end (10). When the buffer is full and longer than one byte
  // the line end replaces the last character written.
  int AddLineEnd();
  // Characters written so far.
  int GetLength() const;

  bool IsConsole() const { return first_ == nullptr; }
  // The buffer's first byte; null for the console.
  char* Data() const { return first_; }
  // Keeps only the characters [from, to) of what was written, moved to the
  // front; the rest is zeroed. REQUIRES: 0 <= from <= to <= GetLength().
  void Keep(int from, int to);

 private:
  char* first_ = nullptr;
  char* last_ = nullptr;
  char* pos_ = nullptr;
  int console_count_ = 0;
};
