// The POSIX Env: with xstdio, the only place where the engine calls the
// operating system. Descriptors live in platform/files/fd.h's owner, and EINTR and
// short transfers are retried there; a durable replacement ends in
// platform/files/fs.h's routine.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "index/file/env.h"
#include "platform/files/fd.h"
#include "platform/files/fs.h"

namespace lumora::idx {

namespace {

class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(UniqueFd fd) : fd_(std::move(fd)) {}
  bool Append(const char* data, size_t n) override {
    return WriteFull(fd_.get(), data, n) == static_cast<ssize_t>(n);
  }
  bool AppendFileContents(const std::string& source, uint64_t size) override {
    UniqueFd in = OpenFd(source, O_RDONLY);
    // A source that shrank is a short copy, and a failure.
    return in && CopyFull(in.get(), fd_.get(), size) == size;
  }
  bool Sync() override { return ::fdatasync(fd_.get()) == 0; }
  void StartWriteback() override {
    (void)::sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  bool Close() override { return fd_.Close(); }

 private:
  UniqueFd fd_;
};

void ToFileId(const struct stat& st, FileId* id) {
  id->device = st.st_dev;
  id->inode = st.st_ino;
  id->mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  id->ctime_ns = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  id->size = static_cast<uint64_t>(st.st_size);
}

class PosixRandomAccessFile : public RandomAccessFile {
 public:
  explicit PosixRandomAccessFile(UniqueFd fd) : fd_(std::move(fd)) {}
  ~PosixRandomAccessFile() override {
    // A failed munmap leaks the range, which is harmless.
    if (map_ != nullptr) ::munmap(const_cast<char*>(map_), map_size_);
  }
  bool Read(uint64_t offset, size_t n, char* dst, size_t* got) const override {
    errno = 0;  // a short count with errno still 0 is the end of the file
    ssize_t r = PreadFull(fd_.get(), dst, n, static_cast<off_t>(offset));
    *got = r > 0 ? static_cast<size_t>(r) : 0;
    return r >= 0 && (*got == n || errno == 0);
  }
  const char* Map(uint64_t size) override {
    if (map_ != nullptr) return size <= map_size_ ? map_ : nullptr;
    void* m = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_.get(), 0);
    if (m == MAP_FAILED) return nullptr;
    map_ = static_cast<const char*>(m);
    map_size_ = size;
    return map_;
  }

 private:
  UniqueFd fd_;
  const char* map_ = nullptr;
  size_t map_size_ = 0;
};

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;  // closing it releases the flock
};

class PosixEnv : public Env {
 public:
  std::unique_ptr<RandomAccessFile> NewRandomAccessFile(const std::string& path,
                                                        FileId* id) override {
    UniqueFd fd = OpenFd(path, O_RDONLY);
    if (!fd) return nullptr;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return nullptr;
    ToFileId(st, id);
    return std::make_unique<PosixRandomAccessFile>(std::move(fd));
  }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override {
    UniqueFd fd = OpenFd(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!fd) return nullptr;
    return std::make_unique<PosixWritableFile>(std::move(fd));
  }
  bool RenameFile(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  bool RemoveFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  }
  bool SyncDir(const std::string& dir) override { return SyncFolder(dir); }
  bool GetFileId(const std::string& path, FileId* id) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    ToFileId(st, id);
    return true;
  }
  bool IsDirectory(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::unique_ptr<FileLock> LockFile(const std::string& path, int attempts, int retry_ms) override {
    UniqueFd fd = OpenFd(path, O_RDWR | O_CREAT, 0600);
    if (!fd) return nullptr;
    for (int i = 0; i < attempts; ++i) {
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
        return std::make_unique<PosixFileLock>(std::move(fd));
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(retry_ms));
    }
    int err = errno;
    fd.reset();
    errno = err == EWOULDBLOCK ? EAGAIN : err;
    return nullptr;
  }
};

// The steps of a WFile's replacement, through the current Env and the
// file's own WritableFile, so that a test's Env sees and can fail each.
class EnvReplaceSteps : public ReplaceSteps {
 public:
  explicit EnvReplaceSteps(WritableFile* file) : file_(file) {}
  bool SyncTemp() override { return file_->Sync(); }
  bool CloseTemp() override { return file_->Close(); }
  bool Rename(const std::string& from, const std::string& to) override {
    return Env::Current()->RenameFile(from, to);
  }
  bool Remove(const std::string& path) override { return Env::Current()->RemoveFile(path); }
  bool SyncFolder(const std::string& dir) override { return Env::Current()->SyncDir(dir); }

 private:
  WritableFile* file_;
};

std::atomic<Env*> g_env{nullptr};
thread_local SyncGroup* t_group = nullptr;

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

std::string DirName(const std::string& path) { return FolderOf(path); }

SyncGroup::SyncGroup() : outer_(t_group) { t_group = this; }

SyncGroup::~SyncGroup() {
  if (open_) t_group = outer_;
  Discard(0);
}

SyncGroup* SyncGroup::Current() { return t_group; }

bool SyncGroup::Holds(const std::string& tmp) const {
  for (const Entry& e : entries_)
    if (e.tmp == tmp) return true;
  return false;
}

void SyncGroup::Discard(size_t from) {
  for (size_t i = from; i < entries_.size(); ++i) {
    entries_[i].file->Close();
    Env::Current()->RemoveFile(entries_[i].tmp);
  }
  entries_.clear();
}

bool SyncGroup::Finish() {
  if (open_) t_group = outer_;
  open_ = false;
  return Place();
}

bool SyncGroup::Place() {
  // Every sync first: the first one's journal commit takes the others'
  // block allocations along, their bytes being on their way already.
  for (Entry& e : entries_) {
    if (!e.file->Sync()) {
      Discard(0);
      return false;
    }
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    const bool closed = e.file->Close();
    if (!closed || !Env::Current()->RenameFile(e.tmp, e.path)) {
      Env::Current()->RemoveFile(e.tmp);
      Discard(i + 1);
      return false;
    }
  }
  entries_.clear();
  return true;
}

std::unique_ptr<WFile> WFile::Create(const std::string& path, bool atomic, bool sync) {
  std::unique_ptr<WFile> f(new WFile);
  f->path_ = path;
  f->tmp_ = atomic ? path + ".tmp" : path;
  // A second writer of a file whose first version still waits in the group
  // would truncate it under the group.
  SyncGroup* group = SyncGroup::Current();
  if (group != nullptr && group->Holds(f->tmp_)) return nullptr;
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
  SyncGroup* group = SyncGroup::Current();
  if (atomic_ && sync_ && !error_ && group != nullptr) {
    file_->StartWriteback();
    group->entries_.push_back({std::move(file_), tmp_, path_});
    // Held files keep their descriptors: a large step places them in parts.
    return group->entries_.size() < SyncGroup::kMaxHeld || group->Place();
  }
  if (atomic_) {
    // The folder is synced by the caller, once for all files of a step,
    // before the dataset switch makes them visible.
    EnvReplaceSteps steps(file_.get());
    return FinishReplace(&steps, tmp_, path_, !error_, {.sync_file = sync_, .sync_folder = false});
  }
  bool ok = !error_;
  if (ok && sync_ && !file_->Sync()) ok = false;
  if (!file_->Close()) ok = false;
  return ok;
}

}  // namespace lumora::idx
