// CMemFile: a CFile over bytes in memory. Writing grows the block in steps
// of the grow size (at least one step); reading serves the bytes from the
// current position. A file made over given bytes starts at position 0.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/mfc/CFile.h"

class PLATFORM_EXPORT CMemFile : public CFile {
 public:
  explicit CMemFile(UINT grow_bytes = 1024);
  // A file holding a copy of bytes, positioned at its start.
  explicit CMemFile(std::string_view bytes);

  BOOL Open(const char* path, UINT flags, CFileException* error = nullptr) override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  void Flush() override {}
  void Close() override {}
  uint64_t Seek(int64_t offset, UINT from) override;
  uint64_t GetLength() const override { return data_.size(); }
  uint64_t GetPosition() const override { return pos_; }

  // The bytes written so far; Detach hands them over and empties the file.
  const std::string& data() const { return data_; }
  std::string Detach();

 private:
  UINT grow_bytes_;
  std::string data_;
  size_t pos_ = 0;
};
