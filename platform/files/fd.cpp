#include "platform/files/fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lumora {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);  // close is not retried on EINTR: the fd is gone on Linux
  fd_ = fd;
}

bool UniqueFd::Close() {
  if (fd_ < 0) return true;
  return ::close(std::exchange(fd_, -1)) == 0;  // not retried: see reset
}

UniqueFd OpenFd(const std::string& path, int flags, mode_t mode) {
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return UniqueFd(fd);
  }
}

UniqueFd OpenReadOnly(const std::string& path, int options) {
  int flags = O_RDONLY | O_NOCTTY;
  if ((options & kOpenNoFollow) != 0) flags |= O_NOFOLLOW;
  if ((options & kOpenNonBlocking) != 0) flags |= O_NONBLOCK;
  return OpenFd(path, flags);
}

int64_t SeekFd(int fd, int64_t offset, SeekFrom from) {
  const int whence = from == SeekFrom::kStart     ? SEEK_SET
                     : from == SeekFrom::kCurrent ? SEEK_CUR
                                                  : SEEK_END;
  return static_cast<int64_t>(::lseek(fd, static_cast<off_t>(offset), whence));
}

std::optional<FdStatus> StatFd(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  auto time_of = [](const struct timespec& t) {
    return FileTime{static_cast<int64_t>(t.tv_sec), static_cast<int64_t>(t.tv_nsec)};
  };
  return FdStatus{static_cast<uint64_t>(st.st_size), time_of(st.st_mtim), time_of(st.st_ctim),
                  time_of(st.st_atim)};
}

bool IsRegularFd(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReopenPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string PathOfFd(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);  // cut short: ask again with more room
  }
}

namespace {

// Runs op(buf + done, n - done, done) until n bytes moved, op returns 0, or
// it fails with something other than EINTR.
template <typename Op>
ssize_t Transfer(size_t n, Op op) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = op(done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

ssize_t ReadSome(int fd, void* buf, size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, buf, n);
    if (r >= 0 || errno != EINTR) return r;
  }
}

ssize_t ReadFull(int fd, void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  return Transfer(n, [&](size_t done) { return ::read(fd, p + done, n - done); });
}

ssize_t PreadFull(int fd, void* buf, size_t n, off_t offset) {
  auto* p = static_cast<char*>(buf);
  return Transfer(n, [&](size_t done) {
    return ::pread(fd, p + done, n - done, offset + static_cast<off_t>(done));
  });
}

ssize_t WriteFull(int fd, const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  return Transfer(n, [&](size_t done) { return ::write(fd, p + done, n - done); });
}

ssize_t PwriteFull(int fd, const void* buf, size_t n, off_t offset) {
  const auto* p = static_cast<const char*>(buf);
  return Transfer(n, [&](size_t done) {
    return ::pwrite(fd, p + done, n - done, offset + static_cast<off_t>(done));
  });
}

ssize_t SendFull(int fd, const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  return Transfer(n, [&](size_t done) { return ::send(fd, p + done, n - done, MSG_NOSIGNAL); });
}

uint64_t CopyFull(int in, int out, uint64_t n) {
  uint64_t done = 0;
  bool in_kernel = true;
  char buf[65536];
  while (done < n) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n - done, 1u << 30));
    ssize_t r;
    if (in_kernel) {
      r = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
      if (r < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        in_kernel = false;
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
    } else {
      r = ReadSome(in, buf, std::min(want, sizeof buf));
      if (r > 0 && WriteFull(out, buf, static_cast<size_t>(r)) != r) r = -1;
    }
    if (r <= 0) break;
    done += static_cast<uint64_t>(r);
  }
  return done;
}

}  // namespace lumora
