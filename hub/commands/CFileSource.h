// CFileSource: a CSource over a file read with the C library. The
// remaining length starts at the file's length (at most 2^31 - 1) and falls
// by every byte read.
#pragma once

#include <cstdint>
#include <cstdio>

#include "hub/commands/CSource.h"

class CFileSource : public CSource {
 public:
  CFileSource() = default;
  CFileSource(const CFileSource&) = delete;
  CFileSource& operator=(const CFileSource&) = delete;
  ~CFileSource() override;

  // False when the file cannot be opened (a source already open is closed
  // first).
  bool Open(const char* path);

  int32_t RemainingLength() const override { return remaining_; }
  int Read(void* buffer, int count) override;
  int Close() override;
  bool AtEnd() const override;
  bool GetChar(char& c) override;

 private:
  int32_t remaining_ = 0;
  FILE* stream_ = nullptr;
};
