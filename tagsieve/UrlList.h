// UrlList: a packed list of URL strings with a capacity fixed when it is
// made.
//
// Buffer layout: the URLs one after another, each followed by a zero byte;
// every byte after the last URL is zero, so an empty string ends the list.
// Adding never writes the buffer's last byte with anything but a zero, so a
// string read from before it always ends inside the buffer.
#pragma once

#include <cstddef>

#include "tagsieve/export.h"
#include "tagsieve/text.h"

class TAGSIEVE_EXPORT UrlList {
 public:
  // A zeroed buffer of capacity bytes; 0 gives a list without a buffer.
  explicit UrlList(size_t capacity = 0);
  UrlList(const UrlList& other);
  UrlList& operator=(const UrlList& other);
  ~UrlList();

  // Frees the buffer; the list is then without one.
  void Clear();
  // 1 when the list has no buffer (a buffer with no URL is not empty).
  int bIsEmpty() const { return start_ == nullptr; }

  // Null adds nothing and gives 1; a string that does not fit adds nothing
  // and gives 0; else it is added with its zero, result 1.
  int bAddUrl(const char* s);
  // The same for a range; an empty text gives 1.
  int bAddUrl(const text& t);

  // Cursor to the first URL; returns it (null without a buffer).
  char* pMoveFirst();
  // The URL at the cursor, moving past it; null, not moving, at the end.
  char* pGetNext();

 private:
  int Add(const char* s, size_t n);

  char* start_ = nullptr;   // the buffer, or null
  char* end_ = nullptr;     // its last byte
  char* cursor_ = nullptr;  // write position while adding, then read position
};
