// Reading files that another process may change under us: a positioned
// reader (pread) and a read-only mapping that survives the file shrinking.
//
// Touching a mapped page past the end of a file that shrank raises SIGBUS,
// which would end the process. So a MappedFile never hands out pointers into
// its mapping: every Read checks the range against the file's size now
// (fstat) and serves it from the mapping, or with pread where the file has
// grown past the mapping. The shrink that can still come between the size
// check and the copy is caught: the copy runs under a per-thread guard, and
// the layer's SIGBUS handler, installed once, jumps out of a guarded copy
// whose range the fault lies in (the read then retries with pread, which
// reports the new end). A SIGBUS outside a guarded copy goes to the handler
// that was there before, or ends the process as it would have.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/files/fd.h"

namespace lumora {

class PLATFORM_EXPORT FileReader {
 public:
  // `options` as OpenReadOnly's: kOpenNoFollow refuses a final link.
  static std::optional<FileReader> Open(const std::string& path, std::string* error = nullptr,
                                        int options = 0);
  // Reads the file `fd` holds open (one OpenFileWithin opened, say).
  explicit FileReader(UniqueFd fd) : fd_(std::move(fd)) {}

  // Up to n bytes at offset: the count (short only at the end of the file)
  // or -1 on failure.
  ssize_t Read(uint64_t offset, size_t n, void* dst) const;
  // The file's size now, or nullopt.
  std::optional<uint64_t> Size() const;
  int fd() const { return fd_.get(); }

 private:
  friend class MappedFile;
  UniqueFd fd_;
};

class PLATFORM_EXPORT MappedFile {
 public:
  static std::optional<MappedFile> Open(const std::string& path, std::string* error = nullptr);

  MappedFile(MappedFile&& o) noexcept;
  MappedFile& operator=(MappedFile&& o) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Copies exactly [offset, offset + n) into dst. False when any of it lies
  // past the file's end as it is now, or on a read failure.
  bool Read(uint64_t offset, size_t n, void* dst) const;
  // The size the file had when mapped.
  uint64_t mapped_size() const { return size_; }
  std::optional<uint64_t> Size() const { return file_.Size(); }

 private:
  MappedFile(FileReader file, void* base, uint64_t size)
      : file_(std::move(file)), base_(base), size_(size) {}

  FileReader file_;
  void* base_ = nullptr;  // null for an empty file
  uint64_t size_ = 0;
};

// Copies n bytes from mapped memory under the SIGBUS guard; false when the
// pages went away under the copy. Internal; exposed for tests.
bool GuardedCopy(void* dst, const char* src, size_t n);

}  // namespace lumora
