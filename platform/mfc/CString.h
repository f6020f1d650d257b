// CString: the growable 8-bit (Windows-1252) string that the system's
// MFC-shaped code passes around. A thin value class over std::string with the
// members that code uses; positions and lengths are ints as in MFC.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/export.h"

class PLATFORM_EXPORT CString {
 public:
  CString() = default;
  CString(const char* s) : s_(s ? s : "") {}  // NOLINT: implicit as in MFC
  CString(const char* s, int n) : s_(s, n > 0 ? n : 0) {}
  CString(char c, int repeat = 1) : s_(repeat > 0 ? repeat : 0, c) {}
  CString(std::string s) : s_(std::move(s)) {}  // NOLINT
  CString(std::string_view s) : s_(s) {}        // NOLINT

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int i) const { return s_[i]; }
  void SetAt(int i, char c) { s_[i] = c; }
  char operator[](int i) const { return s_[i]; }
  operator const char*() const { return s_.c_str(); }  // NOLINT: as in MFC
  const std::string& str() const { return s_; }
  std::string& str() { return s_; }

  CString& operator=(const char* s) {
    // Built apart, then moved in: GCC 12 misreads the in-place copy of a
    // short literal as overlapping (-Wrestrict).
    s_ = std::string(s ? s : "");
    return *this;
  }
  CString& operator+=(const CString& o) {
    s_ += o.s_;
    return *this;
  }
  CString& operator+=(const char* s) {
    if (s) s_ += s;
    return *this;
  }
  CString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

  // Substrings clamp their arguments to the string, as MFC does.
  CString Mid(int first) const { return Mid(first, GetLength()); }
  CString Mid(int first, int count) const;
  CString Left(int count) const { return Mid(0, count); }
  CString Right(int count) const;
  // -1 when absent.
  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char c) const;
  int Compare(const char* s) const;        // strcmp
  int CompareNoCase(const char* s) const;  // ASCII case only
  void MakeLower();
  void TrimLeft();
  void TrimRight();
  int Replace(const char* old_text, const char* new_text);
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list args);

 private:
  std::string s_;
};
