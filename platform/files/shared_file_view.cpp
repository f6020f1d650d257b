#include "platform/files/shared_file_view.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace lumora {

std::optional<SharedFileView> SharedFileView::Open(const std::string& path, size_t size,
                                                   std::string* error) {
  auto fail = [&](int code) {
    if (error != nullptr) *error = path + ": " + std::strerror(code);
    return std::nullopt;
  };
  if (size == 0) return fail(EINVAL);
  UniqueFd fd = OpenFd(path, O_RDWR | O_CREAT, 0600);
  if (!fd) return fail(errno);
  // Allocates what is missing and keeps what is there; where the file
  // system cannot allocate ahead, the C library writes the blocks.
  int rc;
  do {
    rc = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(size));
  } while (rc == EINTR);
  if (rc != 0) return fail(rc);
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (base == MAP_FAILED) return fail(errno);
  return SharedFileView(std::move(fd), static_cast<char*>(base), size);
}

SharedFileView::SharedFileView(SharedFileView&& o) noexcept
    : fd_(std::move(o.fd_)),
      base_(std::exchange(o.base_, nullptr)),
      size_(std::exchange(o.size_, 0)) {}

SharedFileView& SharedFileView::operator=(SharedFileView&& o) noexcept {
  if (this != &o) {
    if (base_ != nullptr) ::munmap(base_, size_);
    fd_ = std::move(o.fd_);
    base_ = std::exchange(o.base_, nullptr);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

SharedFileView::~SharedFileView() {
  if (base_ != nullptr) ::munmap(base_, size_);
}

bool SharedFileView::Store(uint64_t offset, const void* data, size_t n) {
  const auto* p = static_cast<const char*>(data);
  if (offset < size_) {
    const size_t in_view = std::min<uint64_t>(n, size_ - offset);
    std::memcpy(base_ + offset, p, in_view);
    p += in_view;
    n -= in_view;
    offset += in_view;
  }
  if (n == 0) return true;
  if (offset > static_cast<uint64_t>(INT64_MAX) - n) {
    errno = EFBIG;
    return false;
  }
  return PwriteFull(fd_.get(), p, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
}

}  // namespace lumora
