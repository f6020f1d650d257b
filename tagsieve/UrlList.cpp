// UrlList: packed list of URL strings (see UrlList.h).
#include "tagsieve/UrlList.h"

#include <cstring>

UrlList::UrlList(size_t capacity) {
  if (capacity == 0) return;
  start_ = new char[capacity]();
  end_ = start_ + capacity - 1;
  cursor_ = start_;
}

UrlList::UrlList(const UrlList& other) { *this = other; }

UrlList& UrlList::operator=(const UrlList& other) {
  if (this == &other) return *this;
  Clear();
  if (other.start_ != nullptr) {
    const size_t capacity = static_cast<size_t>(other.end_ - other.start_) + 1;
    start_ = new char[capacity];
    std::memcpy(start_, other.start_, capacity);
    end_ = start_ + capacity - 1;
    cursor_ = start_;
  }
  return *this;
}

UrlList::~UrlList() { Clear(); }

void UrlList::Clear() {
  delete[] start_;
  start_ = end_ = cursor_ = nullptr;
}

int UrlList::Add(const char* s, size_t n) {
  // The string and its zero must end at or before the last byte.
  if (start_ == nullptr || cursor_ > end_ || n > static_cast<size_t>(end_ - cursor_)) return 0;
  if (n > 0) std::memcpy(cursor_, s, n);
  cursor_[n] = '\0';
  cursor_ += n + 1;
  return 1;
}

int UrlList::bAddUrl(const char* s) {
  if (s == nullptr) return 1;
  return Add(s, std::strlen(s));
}

int UrlList::bAddUrl(const text& t) {
  if (t.IsEmpty()) return 1;
  return Add(t.m_pStart, static_cast<size_t>(t.GetLength()));
}

char* UrlList::pMoveFirst() {
  cursor_ = start_;
  return start_;
}

char* UrlList::pGetNext() {
  if (start_ == nullptr || cursor_ >= end_ || *cursor_ == '\0') return nullptr;
  char* url = cursor_;
  cursor_ += std::strlen(url) + 1;
  return url;
}
