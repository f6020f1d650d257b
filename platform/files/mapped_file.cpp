#include "platform/files/mapped_file.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace lumora {

namespace {

// A copy in progress that a SIGBUS may interrupt.
struct CopyGuard {
  sigjmp_buf jump;
  const char* begin;
  const char* end;
};

thread_local CopyGuard* volatile t_guard = nullptr;
struct sigaction g_previous_sigbus;

void OnSigbus(int sig, siginfo_t* info, void* context) {
  CopyGuard* guard = t_guard;
  const auto* addr = static_cast<const char*>(info->si_addr);
  if (guard != nullptr && addr >= guard->begin && addr < guard->end) siglongjmp(guard->jump, 1);
  if (g_previous_sigbus.sa_flags & SA_SIGINFO) {
    g_previous_sigbus.sa_sigaction(sig, info, context);
  } else if (g_previous_sigbus.sa_handler != SIG_DFL && g_previous_sigbus.sa_handler != SIG_IGN) {
    g_previous_sigbus.sa_handler(sig);
  } else {
    // Not ours: on return the fault repeats and ends the process as before.
    signal(SIGBUS, SIG_DFL);
  }
}

void InstallSigbusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnSigbus;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous_sigbus);
  });
}

UniqueFd OpenForReading(const std::string& path, std::string* error, int options = 0) {
  UniqueFd fd(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | ((options & kOpenNoFollow) ? O_NOFOLLOW : 0)));
  if (!fd && error != nullptr) *error = path + ": " + std::strerror(errno);
  return fd;
}

}  // namespace

bool GuardedCopy(void* dst, const char* src, size_t n) {
  InstallSigbusHandler();
  CopyGuard guard;
  guard.begin = src;
  guard.end = src + n;
  if (sigsetjmp(guard.jump, 1) != 0) {
    t_guard = nullptr;
    return false;
  }
  t_guard = &guard;
  std::memcpy(dst, src, n);
  t_guard = nullptr;
  return true;
}

std::optional<FileReader> FileReader::Open(const std::string& path, std::string* error,
                                           int options) {
  UniqueFd fd = OpenForReading(path, error, options);
  if (!fd) return std::nullopt;
  return FileReader(std::move(fd));
}

ssize_t FileReader::Read(uint64_t offset, size_t n, void* dst) const {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  return PreadFull(fd_.get(), dst, n, static_cast<off_t>(offset));
}

std::optional<uint64_t> FileReader::Size() const {
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<MappedFile> MappedFile::Open(const std::string& path, std::string* error) {
  UniqueFd fd = OpenForReading(path, error);
  if (!fd) return std::nullopt;
  FileReader file(std::move(fd));
  std::optional<uint64_t> size = file.Size();
  if (!size || *size > SIZE_MAX) {
    if (error != nullptr) *error = path + ": cannot be mapped";
    return std::nullopt;
  }
  void* base = nullptr;
  if (*size > 0) {
    base = ::mmap(nullptr, static_cast<size_t>(*size), PROT_READ, MAP_SHARED, file.fd(), 0);
    if (base == MAP_FAILED) {
      if (error != nullptr) *error = path + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  InstallSigbusHandler();
  return MappedFile(std::move(file), base, *size);
}

MappedFile::MappedFile(MappedFile&& o) noexcept
    : file_(std::move(o.file_)),
      base_(std::exchange(o.base_, nullptr)),
      size_(std::exchange(o.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& o) noexcept {
  if (this != &o) {
    if (base_ != nullptr) ::munmap(base_, static_cast<size_t>(size_));
    file_ = std::move(o.file_);
    base_ = std::exchange(o.base_, nullptr);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (base_ != nullptr) ::munmap(base_, static_cast<size_t>(size_));
}

bool MappedFile::Read(uint64_t offset, size_t n, void* dst) const {
  std::optional<uint64_t> now = file_.Size();
  if (!now || offset > *now || n > *now - offset) return false;
  if (n == 0) return true;
  if (offset + n <= size_ && GuardedCopy(dst, static_cast<const char*>(base_) + offset, n)) {
    return true;
  }
  // Grown past the mapping, or shrunk during the copy: pread tells the truth.
  return file_.Read(offset, n, dst) == static_cast<ssize_t>(n);
}

}  // namespace lumora
