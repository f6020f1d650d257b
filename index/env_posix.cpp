// The POSIX Env: the only place, with xstdio, where the engine calls the
// operating system. EINTR and short transfers are retried here.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "index/env.h"

namespace lumora::idx {

namespace {

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Append(const char* data, size_t n) override { return WriteAll(fd_, data, n); }
  bool AppendFileContents(const std::string& source, uint64_t size) override {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    bool ok = true;
    off_t left = static_cast<off_t>(size);
    bool use_copy_range = true;
    while (ok && left > 0) {
      ssize_t n = -1;
      if (use_copy_range) {
        n = ::copy_file_range(in, nullptr, fd_, nullptr, static_cast<size_t>(left), 0);
        if (n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
          use_copy_range = false;
          continue;
        }
      } else {
        char buf[65536];
        n = ::read(in, buf, sizeof buf);
        if (n > 0 && !WriteAll(fd_, buf, static_cast<size_t>(n))) n = -1;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok = false;  // a source that shrank is a short copy
      else
        left -= n;
    }
    ::close(in);
    return ok;
  }
  bool Sync() override { return ::fdatasync(fd_) == 0; }
  bool Close() override {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }  // closing releases the flock

 private:
  int fd_;
};

class PosixEnv : public Env {
 public:
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixWritableFile>(fd);
  }
  bool RenameFile(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  bool RemoveFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  }
  bool SyncDir(const std::string& dir) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
  }
  bool GetFileId(const std::string& path, FileId* id) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    id->device = st.st_dev;
    id->inode = st.st_ino;
    id->mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    id->ctime_ns = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    id->size = static_cast<uint64_t>(st.st_size);
    return true;
  }
  bool IsDirectory(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::unique_ptr<FileLock> LockFile(const std::string& path, int attempts, int retry_ms) override {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    for (int i = 0; i < attempts; ++i) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<PosixFileLock>(fd);
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(retry_ms));
    }
    int err = errno;
    ::close(fd);
    errno = err == EWOULDBLOCK ? EAGAIN : err;
    return nullptr;
  }
};

std::atomic<Env*> g_env{nullptr};

}  // namespace

Env* Env::Posix() {
  static PosixEnv env;
  return &env;
}

Env* Env::Current() {
  Env* e = g_env.load();
  return e != nullptr ? e : Posix();
}

void Env::SetCurrent(Env* env) { g_env.store(env); }

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::unique_ptr<WFile> WFile::Create(const std::string& path, bool atomic, bool sync) {
  std::unique_ptr<WFile> f(new WFile);
  f->path_ = path;
  f->tmp_ = atomic ? path + ".tmp" : path;
  f->atomic_ = atomic;
  f->sync_ = sync;
  f->file_ = Env::Current()->NewWritableFile(f->tmp_);
  if (!f->file_) return nullptr;
  f->buf_.reserve(kBufferSize);
  return f;
}

WFile::~WFile() {
  if (!closed_ && file_) {
    file_->Close();
    if (atomic_) Env::Current()->RemoveFile(tmp_);
  }
}

void WFile::Drain() {
  if (!buf_.empty() && !error_ && !file_->Append(buf_.data(), buf_.size())) error_ = true;
  buf_.clear();
}

void WFile::Write(const char* p, size_t n) {
  if (buf_.size() + n > kBufferSize) Drain();
  if (n >= kBufferSize) {
    if (!error_ && !file_->Append(p, n)) error_ = true;
  } else {
    buf_.append(p, n);
  }
  pos_ += n;
}

void WFile::CopyFrom(const std::string& source, uint64_t size) {
  Drain();
  if (!error_ && !file_->AppendFileContents(source, size)) error_ = true;
  pos_ += size;
}

bool WFile::Close() {
  Drain();
  closed_ = true;
  bool ok = !error_;
  if (ok && sync_ && !file_->Sync()) ok = false;
  if (!file_->Close()) ok = false;
  if (ok && atomic_ && !Env::Current()->RenameFile(tmp_, path_)) ok = false;
  if (!ok && atomic_) Env::Current()->RemoveFile(tmp_);
  return ok;
}

}  // namespace lumora::idx
