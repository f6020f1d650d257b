// CSource: a byte source that the HTML token reader pulls from. The
// remaining length counts the bytes not yet read; a source is at its end
// when its stream says so or nothing remains.
#pragma once

#include <cstdint>

class CSource {
 public:
  virtual ~CSource() = default;
  virtual int32_t RemainingLength() const = 0;
  // Up to `count` bytes into `buffer`; the number read (0 for a null
  // buffer or a count below 1).
  virtual int Read(void* buffer, int count) = 0;
  virtual int Close() = 0;
  virtual bool AtEnd() const = 0;
  // One byte; false at the end.
  virtual bool GetChar(char& c) = 0;
};
