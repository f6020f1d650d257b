// A file layer that simulates a machine crash: at the n-th write-side
// operation the "machine stops" (that operation and every later one fail),
// and Crash() then puts the folder back as a disk would hold it, dropping
// every write that was not made durable:
//   - a file's bytes beyond its last successful Sync are lost;
//   - a file created, or a rename made, since the last SyncDir of its folder
//     is undone (the created file vanishes; the renamed file goes back to its
//     old name and the target gets its former content back).
// Removals are kept. Reads are untouched.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index/file/env.h"

namespace lumora::idx::testing {

// A file layer for tests that passes every operation to the POSIX one;
// a test's layer overrides only what it watches.
class ForwardingEnv : public Env {
 public:
  std::unique_ptr<RandomAccessFile> NewRandomAccessFile(const std::string& path,
                                                        FileId* id) override {
    return Env::Posix()->NewRandomAccessFile(path, id);
  }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override {
    return Env::Posix()->NewWritableFile(path);
  }
  bool RenameFile(const std::string& from, const std::string& to) override {
    return Env::Posix()->RenameFile(from, to);
  }
  bool RemoveFile(const std::string& path) override { return Env::Posix()->RemoveFile(path); }
  bool SyncDir(const std::string& dir) override { return Env::Posix()->SyncDir(dir); }
  bool GetFileId(const std::string& path, FileId* id) override {
    return Env::Posix()->GetFileId(path, id);
  }
  bool IsDirectory(const std::string& path) override { return Env::Posix()->IsDirectory(path); }
  std::unique_ptr<FileLock> LockFile(const std::string& path, int attempts, int retry_ms) override {
    return Env::Posix()->LockFile(path, attempts, retry_ms);
  }
};

class LostWriteEnv : public ForwardingEnv {
 public:
  // Stops the machine at the n-th write-side operation (0: never); count()
  // gives the operations made since.
  void Arm(int at) {
    at_ = at;
    count_ = 0;
    stopped_ = false;
  }
  int count() const { return count_; }
  bool stopped() const { return stopped_; }
  // Drops every write that is not durable. REQUIRES: no engine handle open.
  void Crash();

  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool SyncDir(const std::string& dir) override;

  // Called by its files. False when the machine has stopped (or stops now).
  bool Step();
  void Synced(const std::string& path, uint64_t size);
  void Written(const std::string& path, uint64_t size);

 private:
  struct FileState {
    uint64_t size = 0;    // bytes written so far
    uint64_t synced = 0;  // bytes made durable by Sync
  };
  // A change of a folder's entries that its SyncDir has not yet made durable.
  struct Pending {
    bool rename = false;
    std::string from, to;               // a create has only `to`
    std::optional<std::string> former;  // the content `to` had before
  };

  int at_ = 0;
  int count_ = 0;
  bool stopped_ = false;
  std::map<std::string, FileState> files_;  // by current path
  std::vector<Pending> pending_;            // oldest first
};

// A file layer that fails the n-th read-side operation of one kind, and
// counts the files the engine holds open through it. Write-side operations
// go to the POSIX Env untouched.
class ReadFaultEnv : public ForwardingEnv {
 public:
  enum Kind {
    kOpen,   // NewRandomAccessFile gives null (EIO)
    kRead,   // Read fails (EIO)
    kMap,    // Map gives null
    kClose,  // closing the file fails (the descriptor goes all the same)
  };
  // Fails the `at`-th operation of `kind` (0: none), and with `sticky`
  // every later one too (a disk gone bad). Without `map`, no file is
  // mapped, so that every read is a Read.
  void Arm(Kind kind, int at, bool map = true, bool sticky = false) {
    kind_ = kind;
    at_ = at;
    map_ = map;
    sticky_ = sticky;
    count_ = 0;
    hit_ = false;
  }
  // Operations of the armed kind since Arm; whether the armed one came.
  int count() const { return count_; }
  bool hit() const { return hit_; }
  // Files open through this Env now.
  int open_files() const { return open_; }

  std::unique_ptr<RandomAccessFile> NewRandomAccessFile(const std::string& path,
                                                        FileId* id) override;

  // Called by its files: true when this operation of `kind` is the armed one.
  bool Hit(Kind kind);
  bool maps() const { return map_; }
  void Closed() { --open_; }

 private:
  std::atomic<Kind> kind_{kOpen};
  std::atomic<int> at_{0};
  std::atomic<bool> map_{true};
  std::atomic<bool> sticky_{false};
  std::atomic<int> count_{0};
  std::atomic<bool> hit_{false};
  std::atomic<int> open_{0};
};

}  // namespace lumora::idx::testing
