// AppendLocked over POSIX: O_APPEND places every write at the end of the
// file even when another process appended in between; flock keeps a whole
// entry together. The fd's owner and the write loop are the platform's.
#include "platform/files/locked_append.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "platform/files/fd.h"

namespace lumora {

namespace {

std::string Describe(const char* step, int err) {
  return std::string(step) + ": " + std::strerror(err);
}

}  // namespace

bool AppendLocked(const std::string& path, std::string_view data, std::string* error) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) {
    *error = Describe("open", errno);
    return false;
  }
  int rc;
  do {
    rc = ::flock(fd.get(), LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    *error = Describe("lock", errno);
    return false;
  }
  // Closing the fd drops the lock.
  if (WriteFull(fd.get(), data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
    *error = Describe("write", errno);
    return false;
  }
  return true;
}

}  // namespace lumora
