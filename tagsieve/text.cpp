// text and alt_text: ranges into a caller's buffer (see text.h).
#include "tagsieve/text.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/text_case.h"
#include "tagsieve/OutputText.h"

namespace {

// Whole-length comparison ignoring ASCII case.
bool EqualsNoCase(const text& t, const char* word) {
  const size_t n = std::strlen(word);
  if (static_cast<size_t>(t.GetLength()) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (lumora::AsciiLower(t.m_pStart[i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

const char* AlignName(align value) {
  static const char* const kNames[] = {"ALIGN_UNKNOWN", "ALIGN_TOP",  "ALIGN_MIDDLE",
                                       "ALIGN_BOTTOM",  "ALIGN_LEFT", "ALIGN_RIGHT",
                                       "ALIGN_CENTER"};
  if (value < ALIGN_UNKNOWN || value > ALIGN_CENTER) return kNames[0];
  return kNames[value];
}

text::text(const char* s) {
  if (s != nullptr) Set(s, s + std::strlen(s) - 1, 1);
}

text::text(const char* begin, const char* end, int null_terminated) {
  Set(begin, end, null_terminated);
}

void text::Set(const char* begin, const char* end, int null_terminated) {
  // A range needs both ends; a half-given one is empty.
  if (begin == nullptr || end == nullptr) {
    m_pStart = m_pEnd = nullptr;
  } else {
    m_pStart = begin;
    m_pEnd = end;
  }
  m_bNullTerminated = null_terminated;
}

void text::Clear() {
  m_pStart = m_pEnd = nullptr;
  m_bNullTerminated = 0;
}

int text::GetLength() const {
  if (IsEmpty() || m_pEnd < m_pStart) return 0;
  const ptrdiff_t n = m_pEnd - m_pStart;
  return n >= INT_MAX ? INT_MAX : static_cast<int>(n + 1);
}

int text::Surrounds(const text& other) const {
  if (IsEmpty() || other.IsEmpty()) return 0;
  return other.m_pStart >= m_pStart && other.m_pEnd <= m_pEnd;
}

int text::strncmp(const text& other) const {
  const int mine = GetLength();
  const int theirs = other.GetLength();
  const int shorter = mine < theirs ? mine : theirs;
  if (shorter > 0) {
    const int r = std::strncmp(m_pStart, other.m_pStart, static_cast<size_t>(shorter));
    if (r != 0) return r;
  }
  if (mine == theirs) return 0;
  return mine < theirs ? 1 : -1;
}

int text::operator==(char c) const { return GetLength() == 1 && *m_pStart == c; }

int text::IsAlphabetic(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int text::IsAlphabetic() const {
  const int n = GetLength();
  for (int i = 0; i < n; ++i) {
    if (!IsAlphabetic(m_pStart[i])) return 0;
  }
  return 1;
}

int text::nNumWords() const {
  const int n = GetLength();
  int words = 0;
  bool in_word = false;
  for (int i = 0; i < n; ++i) {
    const bool letter = IsAlphabetic(m_pStart[i]);
    if (letter && !in_word) ++words;
    in_word = letter;
  }
  return words;
}

char* text::pMakeCopy() const {
  if (IsEmpty()) return nullptr;
  const size_t n = static_cast<size_t>(GetLength());
  char* copy = static_cast<char*>(::operator new(n + 1));
  if (n > 0) std::memcpy(copy, m_pStart, n);
  copy[n] = '\0';
  return copy;
}

align text::ConvertToAlign() const {
  static const struct {
    const char* name;
    align value;
  } kAligns[] = {{"top", ALIGN_TOP},   {"middle", ALIGN_MIDDLE}, {"bottom", ALIGN_BOTTOM},
                 {"left", ALIGN_LEFT}, {"right", ALIGN_RIGHT},   {"center", ALIGN_CENTER}};
  for (const auto& a : kAligns) {
    if (EqualsNoCase(*this, a.name)) return a.value;
  }
  return ALIGN_UNKNOWN;
}

int text::ConvertToInt() const {
  const char* p = m_pStart;
  const char* const limit = m_pStart + GetLength();
  while (p < limit && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < limit && (*p == '+' || *p == '-')) negative = (*p++ == '-');
  int64_t value = 0;
  for (; p < limit && *p >= '0' && *p <= '9'; ++p) {
    if (value <= static_cast<int64_t>(INT_MAX) + 1) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int text::print(OutputText& sink, int newline) {
  if (IsEmpty()) {
    sink.AddLineEnd();
    return sink.GetLength();
  }
  if (m_pEnd < m_pStart) return 0;
  const int n = GetLength();
  for (int i = 0; i < n; ++i) sink.AddChar(m_pStart[i]);
  if (newline) sink.AddLineEnd();
  return sink.GetLength();
}

int text::println() {
  OutputText console;
  return println(console);
}

int text::println(OutputText& sink) { return print(sink, 1); }

void text::PrintDebug() {
  std::printf("m_pStart = %ju", static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(m_pStart)));
  std::printf(" m_pEnd = %ju\n", static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(m_pEnd)));
}

int alt_text::print(OutputText& sink, int newline) {
  text::print(sink, newline);
  if (sink.IsConsole()) return sink.GetLength();
  char* data = sink.Data();
  int end = sink.GetLength();
  while (end > 0 && (data[end - 1] == '\n' || data[end - 1] == '\r' || data[end - 1] == ']')) {
    --end;
  }
  int front = 0;
  while (front < end && data[front] == '[') ++front;
  sink.Keep(front, end);
  return sink.GetLength();
}
