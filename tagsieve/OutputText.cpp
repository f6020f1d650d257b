// OutputText: bounded character sink (see OutputText.h).
#include "tagsieve/OutputText.h"

#include <cassert>
#include <cstdio>
#include <cstring>

OutputText::OutputText(char* first, char* last) {
  if (first == nullptr || last == nullptr || last < first) return;
  first_ = first;
  last_ = last;
  pos_ = first;
  std::memset(first_, 0, static_cast<size_t>(last_ - first_) + 1);
}

int OutputText::AddChar(char c) {
  if (IsConsole()) {
    std::putchar(static_cast<unsigned char>(c));
    ++console_count_;
    return 1;
  }
  if (pos_ >= last_) return 0;
  *pos_++ = c;
  return 1;
}

int OutputText::AddLineEnd() {
  if (IsConsole() || pos_ < last_) return AddChar('\n');
  if (last_ > first_) {
    pos_[-1] = '\n';
    return 1;
  }
  return 0;
}

int OutputText::GetLength() const {
  if (IsConsole()) return console_count_;
  return static_cast<int>(pos_ - first_);
}

void OutputText::Keep(int from, int to) {
  assert(!IsConsole() && 0 <= from && from <= to && to <= GetLength());
  const int n = to - from;
  std::memmove(first_, first_ + from, static_cast<size_t>(n));
  std::memset(first_ + n, 0, static_cast<size_t>(pos_ - (first_ + n)));
  pos_ = first_ + n;
}
