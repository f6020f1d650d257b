// A file whose first bytes are mapped for writing and shared with the
// file: what is stored there is the file's content at once, for every
// reader of the file, without a system call, and stays when the process
// dies; nothing is synced, so a power loss may take it. For a small record
// rewritten so often that a system call each time would cost more than the
// work it guards.
//
// The mapped part has its blocks allocated before it is mapped, so that a
// store into it never meets a full disk (which would raise SIGBUS). Stores
// past it are written through the file, which grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/files/fd.h"

namespace lumora {

class PLATFORM_EXPORT SharedFileView {
 public:
  // Opens or creates `path` and maps its first `size` bytes (size > 0);
  // the file is made at least that long. Bytes the file held stay.
  // nullopt (and *error) on failure.
  static std::optional<SharedFileView> Open(const std::string& path, size_t size,
                                            std::string* error = nullptr);

  SharedFileView(SharedFileView&& o) noexcept;
  SharedFileView& operator=(SharedFileView&& o) noexcept;
  SharedFileView(const SharedFileView&) = delete;
  SharedFileView& operator=(const SharedFileView&) = delete;
  ~SharedFileView();

  // Stores n bytes at `offset`: in the mapping where they fall in it, with
  // a write past it. False when that write fails (errno kept).
  bool Store(uint64_t offset, const void* data, size_t n);
  size_t mapped_size() const { return size_; }

 private:
  SharedFileView(UniqueFd fd, char* base, size_t size)
      : fd_(std::move(fd)), base_(base), size_(size) {}

  UniqueFd fd_;
  char* base_ = nullptr;
  size_t size_ = 0;
};

}  // namespace lumora
