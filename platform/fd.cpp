#include "platform/fd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace lumora {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);  // close is not retried on EINTR: the fd is gone on Linux
  fd_ = fd;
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

ssize_t SendFull(int fd, const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  return Transfer(n, [&](size_t done) { return ::send(fd, p + done, n - done, MSG_NOSIGNAL); });
}

}  // namespace lumora
