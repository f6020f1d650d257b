// The engine's file layer. Every open, read, mapping and close of a file the
// engine reads, and every write, sync, rename, removal and lock, goes through
// the current Env, which tests replace to inject I/O errors, lost writes or
// a crash at the n-th operation. xstdio's streams read through it.
//
// Durability rule: a file that readers of another process may have mapped is
// never truncated or rewritten in place. Writers create "<path>.tmp", fsync
// it and rename it over the path; the caller fsyncs the folder before the
// dataset switch that makes the new files visible.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumora::idx {

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Each returns false on failure; a short write is a failure.
  virtual bool Append(const char* data, size_t n) = 0;
  // Appends the first `size` bytes of `source`; a failed or short copy
  // fails.
  virtual bool AppendFileContents(const std::string& source, uint64_t size) = 0;
  virtual bool Sync() = 0;
  // Starts writing the file's bytes to the disk without waiting, so that a
  // later Sync finds them written; only a hint (nothing is promised).
  virtual void StartWriteback() {}
  virtual bool Close() = 0;
};

// Identity of a file: a changed identity means another generation.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  uint64_t size = 0;
  bool operator==(const FileId&) const = default;
};

// A file open for reading. Read may be called from several threads at once.
class RandomAccessFile {
 public:
  // Closes the file; a close that fails loses nothing of a read-only file,
  // so it is not reported.
  virtual ~RandomAccessFile() = default;
  // Reads up to n bytes at `offset` into dst: false on a read error, else
  // true with *got below n only at the end of the file.
  virtual bool Read(uint64_t offset, size_t n, char* dst, size_t* got) const = 0;
  // The first `size` (> 0) bytes mapped read-only for as long as this file
  // lives; null when they cannot be (the caller reads them instead).
  virtual const char* Map(uint64_t size) = 0;
};

class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Env {
 public:
  virtual ~Env() = default;

  // The process's current Env (the POSIX one unless a test set another).
  static Env* Current();
  // REQUIRES: no engine operation is running. Null restores the default.
  static void SetCurrent(Env* env);
  static Env* Posix();

  // Opens `path` for reading and gives its identity; null when it cannot
  // be opened (errno says why).
  virtual std::unique_ptr<RandomAccessFile> NewRandomAccessFile(const std::string& path,
                                                                FileId* id) = 0;
  // Creates or truncates `path` for writing; null on failure.
  virtual std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) = 0;
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  // True when the file is gone afterwards (also when it was never there).
  virtual bool RemoveFile(const std::string& path) = 0;
  virtual bool SyncDir(const std::string& dir) = 0;
  virtual bool GetFileId(const std::string& path, FileId* id) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  // An exclusive lock on `path` (created when missing) that dies with the
  // process. Retries every `retry_ms` at most `attempts` times; null when
  // refused that long or on error.
  virtual std::unique_ptr<FileLock> LockFile(const std::string& path, int attempts,
                                             int retry_ms) = 0;
};

// A buffered writer over a WritableFile, standing in for the C runtime's
// FILE stream: bytes are counted, errors stick until Close reports them.
// With `atomic`, the bytes go to "<path>.tmp", and a successful Close syncs
// it and renames it over `path` (platform/files/fs.h's FinishReplace, its steps
// made through the current Env); a failed Close removes the temporary file.
class WFile {
 public:
  static std::unique_ptr<WFile> Create(const std::string& path, bool atomic = true,
                                       bool sync = true);
  ~WFile();

  void Put(char c) {
    if (buf_.size() >= kBufferSize) Drain();
    buf_.push_back(c);
    ++pos_;
  }
  void Write(const char* p, size_t n);
  void Write(const std::string& s) { Write(s.data(), s.size()); }
  // Copies a whole file to the current position (the content must be
  // written before anything else is).
  void CopyFrom(const std::string& source, uint64_t size);
  uint64_t Tell() const { return pos_; }
  bool error() const { return error_; }
  const std::string& path() const { return path_; }
  // Flushes, syncs, closes and renames into place; false on any failure.
  bool Close();

 private:
  static constexpr size_t kBufferSize = 1 << 16;
  WFile() = default;
  void Drain();

  std::unique_ptr<WritableFile> file_;
  std::string path_, tmp_;
  std::string buf_;
  uint64_t pos_ = 0;
  bool atomic_ = true, sync_ = true, error_ = false, closed_ = false;
};

// Gathers the syncs of the files that one writer step replaces, so that the
// disk writes them together instead of one journal commit per file. While a
// group is open on this thread, a WFile's atomic, synced Close of an
// unfailed file only starts its write-back and hands the temporary file
// over; Finish syncs every one of them, then closes and renames each into
// place. Each file is still synced before its rename, and the caller still
// syncs the folder before the files become visible.
class SyncGroup {
 public:
  SyncGroup();
  // An unfinished group (a fault) removes the temporary files it holds.
  ~SyncGroup();
  SyncGroup(const SyncGroup&) = delete;
  SyncGroup& operator=(const SyncGroup&) = delete;

  // Ends the group; false when a sync, close or rename failed (the files
  // not yet renamed are removed).
  bool Finish();

  // Files held open at most; past it the group syncs and places them.
  static constexpr size_t kMaxHeld = 256;

 private:
  friend class WFile;
  struct Entry {
    std::unique_ptr<WritableFile> file;
    std::string tmp, path;
  };
  static SyncGroup* Current();
  bool Holds(const std::string& tmp) const;
  // Syncs, then closes and renames every file held so far.
  bool Place();
  void Discard(size_t from);

  std::vector<Entry> entries_;
  SyncGroup* outer_;
  bool open_ = true;
};

// The folder part of a path ("." when there is none).
std::string DirName(const std::string& path);

}  // namespace lumora::idx
