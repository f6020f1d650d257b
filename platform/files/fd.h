// File descriptors: the RAII owner every fd of the platform layer lives in,
// and the one place where EINTR and short transfers are retried.
//
// The transfer helpers return the number of bytes moved; a count below the
// one asked for means end of file (reads) or a failure whose errno is kept.
// They return -1 only when nothing was moved and the call failed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/export.h"

namespace lumora {

class PLATFORM_EXPORT UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);
  // Closes now; false when close reported an error (a write-back failure
  // of a file shows there). The descriptor is gone either way.
  bool Close();

 private:
  int fd_ = -1;
};

// open(2) retried on EINTR, always with O_CLOEXEC; invalid on failure
// (errno kept).
PLATFORM_EXPORT UniqueFd OpenFd(const std::string& path, int flags, mode_t mode = 0);

// Options of OpenReadOnly.
inline constexpr int kOpenNoFollow = 1;     // a final symbolic link is refused
inline constexpr int kOpenNonBlocking = 2;  // a FIFO or device never holds up the open
// open(2) for reading only, retried on EINTR, never as a controlling
// terminal; invalid on failure (errno kept).
PLATFORM_EXPORT UniqueFd OpenReadOnly(const std::string& path, int options = 0);

enum class SeekFrom { kStart, kCurrent, kEnd };
// lseek(2): the new offset from the start, or -1 on failure (errno kept).
PLATFORM_EXPORT int64_t SeekFd(int fd, int64_t offset, SeekFrom from);

// A time as the file system keeps it, since 1970 (UTC).
struct FileTime {
  int64_t seconds;
  int64_t nanoseconds;
};
struct FdStatus {
  uint64_t size;
  FileTime modified;
  FileTime changed;
  FileTime accessed;
};
// fstat(2) of an open file; nullopt on failure (errno kept).
PLATFORM_EXPORT std::optional<FdStatus> StatFd(int fd);
// Whether the open file is a regular file (fstat).
PLATFORM_EXPORT bool IsRegularFd(int fd);
// The path the kernel holds for an open file (/proc/self/fd): absolute,
// with no link in it, where the file is now; "" when it cannot be read.
PLATFORM_EXPORT std::string PathOfFd(int fd);
// A path that opens the open file `fd` again (/proc/self/fd), whatever its
// name is or has become; for a library that opens only by name.
PLATFORM_EXPORT std::string ReopenPath(int fd);

// One read of up to n bytes, retried on EINTR: the count, 0 at end of file,
// -1 on failure.
PLATFORM_EXPORT ssize_t ReadSome(int fd, void* buf, size_t n);
// Read until n bytes, end of file or a failure.
PLATFORM_EXPORT ssize_t ReadFull(int fd, void* buf, size_t n);
// Positioned read until n bytes, end of file or a failure.
PLATFORM_EXPORT ssize_t PreadFull(int fd, void* buf, size_t n, off_t offset);
// Write all n bytes unless a failure stops it. Sockets are written with
// MSG_NOSIGNAL so that a closed peer is an EPIPE failure, not a signal.
PLATFORM_EXPORT ssize_t WriteFull(int fd, const void* buf, size_t n);
// Positioned write of all n bytes unless a failure stops it.
PLATFORM_EXPORT ssize_t PwriteFull(int fd, const void* buf, size_t n, off_t offset);
PLATFORM_EXPORT ssize_t SendFull(int fd, const void* buf, size_t n);
// Copies n bytes from the current offset of `in` to that of `out` (in the
// kernel where the file systems allow, else through a buffer): the count,
// below n at the end of `in` or on a failure whose errno is kept.
PLATFORM_EXPORT uint64_t CopyFull(int in, int out, uint64_t n);

}  // namespace lumora
