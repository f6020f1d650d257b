// A byte source over a file; see CFileSource.h.
#include "hub/commands/CFileSource.h"

#include <cstdint>

CFileSource::~CFileSource() { Close(); }

bool CFileSource::Open(const char* path) {
  Close();
  if (path == nullptr || *path == '\0') return false;
  stream_ = fopen(path, "r");
  if (stream_ == nullptr) return false;
  long length = -1;
  if (fseek(stream_, 0, SEEK_END) == 0) length = ftell(stream_);
  if (length < 0 || fseek(stream_, 0, SEEK_SET) != 0) {
    Close();
    return false;
  }
  remaining_ = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
  return true;
}

int CFileSource::Read(void* buffer, int count) {
  if (stream_ == nullptr || buffer == nullptr || count < 1) return 0;
  const size_t got = fread(buffer, 1, static_cast<size_t>(count), stream_);
  remaining_ -= static_cast<int32_t>(got);
  return static_cast<int>(got);
}

int CFileSource::Close() {
  remaining_ = 0;
  if (stream_ == nullptr) return 0;
  const int rc = fclose(stream_);
  stream_ = nullptr;
  return rc;
}

bool CFileSource::AtEnd() const { return stream_ == nullptr || feof(stream_) || remaining_ < 1; }

bool CFileSource::GetChar(char& c) {
  if (stream_ == nullptr) return false;
  const int byte = fgetc(stream_);
  if (byte == EOF) return false;
  --remaining_;
  c = static_cast<char>(byte);
  return true;
}
