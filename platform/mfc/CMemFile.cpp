#include "platform/mfc/CMemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/mfc/CException.h"

CMemFile::CMemFile(UINT grow_bytes) : grow_bytes_(grow_bytes ? grow_bytes : 1024) {}

CMemFile::CMemFile(std::string_view bytes) : grow_bytes_(1024), data_(bytes) {}

BOOL CMemFile::Open(const char*, UINT, CFileException* error) {
  if (error) *error = CFileException(CFileException::genericException, EINVAL);
  return FALSE;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  if (pos_ >= data_.size()) return 0;
  size_t n = std::min<size_t>(count, data_.size() - pos_);
  memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  size_t end = pos_ + count;
  if (end > data_.capacity()) {
    size_t steps = (end + grow_bytes_ - 1) / grow_bytes_;
    data_.reserve(steps * grow_bytes_);
  }
  if (end > data_.size()) data_.resize(end);
  memcpy(data_.data() + pos_, buffer, count);
  pos_ = end;
}

uint64_t CMemFile::Seek(int64_t offset, UINT from) {
  int64_t base = from == end       ? static_cast<int64_t>(data_.size())
                 : from == current ? static_cast<int64_t>(pos_)
                                   : 0;
  int64_t pos = base + offset;
  if (pos < 0) throw CFileException(CFileException::badSeek, EINVAL);
  pos_ = static_cast<size_t>(pos);
  return pos_;
}

std::string CMemFile::Detach() {
  std::string out = std::move(data_);
  data_.clear();
  pos_ = 0;
  return out;
}
