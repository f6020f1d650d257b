// The owner of a C stream (FILE*), for code that reads or writes through
// the C library's buffered calls. The stream is closed exactly once: by
// Close, which reports whether the buffered bytes reached the file, or by
// the destructor, which cannot.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "platform/export.h"

namespace lumora {

class PLATFORM_EXPORT UniqueFile {
 public:
  UniqueFile() = default;
  explicit UniqueFile(FILE* stream) : stream_(stream) {}
  UniqueFile(UniqueFile&& o) noexcept : stream_(std::exchange(o.stream_, nullptr)) {}
  UniqueFile& operator=(UniqueFile&& o) noexcept {
    if (this != &o) {
      Close();
      stream_ = std::exchange(o.stream_, nullptr);
    }
    return *this;
  }
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;
  ~UniqueFile() { Close(); }

  FILE* get() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }
  // Flushes and closes now; false when a buffered write or the close
  // failed. The stream is gone either way; true when there was none.
  bool Close();

 private:
  FILE* stream_ = nullptr;
};

// fopen(3) with the descriptor closed on exec; empty on failure (errno
// kept). `mode` is fopen's ("r", "rb", "w", ...).
PLATFORM_EXPORT UniqueFile OpenFile(const std::string& path, const char* mode);

// `path` for writing from its start ("wb"), made or emptied, readable and
// writable by this user only: mode 0600, to which an existing file's mode
// is set too. Empty on failure (errno kept).
PLATFORM_EXPORT UniqueFile CreatePrivateFile(const std::string& path);

}  // namespace lumora
