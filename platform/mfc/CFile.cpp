#include "platform/mfc/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/mfc/CException.h"

CFile::CFile() = default;

CFile::CFile(const char* path, UINT flags) {
  CFileException error;
  if (!Open(path, flags, &error)) throw error;
}

CFile::~CFile() {
  if (fd_ >= 0) ::close(fd_);
}

BOOL CFile::Open(const char* path, UINT flags, CFileException* error) {
  if (fd_ >= 0) Close();
  path_ = path;
  int oflags = O_CLOEXEC;
  if (flags & modeReadWrite)
    oflags |= O_RDWR;
  else if (flags & modeWrite)
    oflags |= O_WRONLY;
  else
    oflags |= O_RDONLY;
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  int fd;
  do {
    fd = ::open(path, oflags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    if (error) *error = CFileException(CFileException::ErrnoToCause(err), err, path);
    return FALSE;
  }
  fd_ = fd;
  return TRUE;
}

void CFile::ThrowErrno(int err) const {
  throw CFileException(CFileException::ErrnoToCause(err), err, path_);
}

UINT CFile::Read(void* buffer, UINT count) {
  if (fd_ < 0) ThrowErrno(EBADF);
  auto* p = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (fd_ < 0) ThrowErrno(EBADF);
  const auto* p = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    done += static_cast<UINT>(n);
  }
}

void CFile::Flush() {
  if (fd_ >= 0 && ::fsync(fd_) != 0 && errno != EINVAL) ThrowErrno(errno);
}

void CFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

uint64_t CFile::Seek(int64_t offset, UINT from) {
  if (fd_ < 0) ThrowErrno(EBADF);
  int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
  off_t pos = ::lseek(fd_, offset, whence);
  if (pos < 0) ThrowErrno(errno);
  return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetLength() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) ThrowErrno(fd_ < 0 ? EBADF : errno);
  return static_cast<uint64_t>(st.st_size);
}

uint64_t CFile::GetPosition() const {
  if (fd_ < 0) ThrowErrno(EBADF);
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) ThrowErrno(errno);
  return static_cast<uint64_t>(pos);
}
