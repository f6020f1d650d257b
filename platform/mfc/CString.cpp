#include "platform/mfc/CString.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/text_case.h"

CString CString::Mid(int first, int count) const {
  int len = GetLength();
  first = std::clamp(first, 0, len);
  count = std::clamp(count, 0, len - first);
  return CString(s_.substr(first, count));
}

CString CString::Right(int count) const {
  int len = GetLength();
  count = std::clamp(count, 0, len);
  return CString(s_.substr(len - count));
}

int CString::Find(char c, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t p = s_.find(c, start);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
  if (start < 0 || start > GetLength() || sub == nullptr) return -1;
  size_t p = s_.find(sub, start);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
  size_t p = s_.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Compare(const char* s) const { return strcmp(s_.c_str(), s ? s : ""); }

int CString::CompareNoCase(const char* s) const { return strcasecmp(s_.c_str(), s ? s : ""); }

void CString::MakeLower() { s_ = lumora::AsciiLower(s_); }

void CString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && isspace(static_cast<unsigned char>(s_[i]))) ++i;
  s_.erase(0, i);
}

void CString::TrimRight() {
  while (!s_.empty() && isspace(static_cast<unsigned char>(s_.back()))) s_.pop_back();
}

int CString::Replace(const char* old_text, const char* new_text) {
  if (old_text == nullptr || *old_text == '\0') return 0;
  std::string from(old_text), to(new_text ? new_text : "");
  int n = 0;
  for (size_t p = s_.find(from); p != std::string::npos; p = s_.find(from, p + to.size())) {
    s_.replace(p, from.size(), to);
    ++n;
  }
  return n;
}

void CString::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

void CString::FormatV(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) {
    s_.clear();
    return;
  }
  std::string out(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(n);
  s_ = std::move(out);
}
