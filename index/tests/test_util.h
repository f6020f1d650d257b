// Helpers of the index tests: folders, bytes, small indexes, and a file
// layer that fails or crashes at a chosen operation.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "index/core/batch.h"
#include "index/file/env.h"
#include "index/readers/isr.h"
#include "index/tests/fault_env.h"

namespace lumora::idx {
struct Qe4Instance;
}  // namespace lumora::idx

namespace lumora::idx::testing {

// A new empty folder under the test's root.
std::string NewDir(const std::string& name);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string Hex(const std::string& bytes);  // "02 61 62"

// Owned readers from raw ones, as the reader constructors take them.
inline std::vector<IsrPtr> Own(const std::vector<Isr*>& raw) {
  std::vector<IsrPtr> out;
  out.reserve(raw.size());
  for (Isr* r : raw) out.emplace_back(r);
  return out;
}

// The readers handed over raw, for tests that close each themselves.
inline std::vector<Isr*> Raw(std::vector<IsrPtr> owned) {
  std::vector<Isr*> out;
  out.reserve(owned.size());
  for (IsrPtr& r : owned) out.push_back(r.release());
  return out;
}

// Drains the reader's current word; closes nothing.
std::vector<uint32_t> Drain(Isr* r);
// The locations of `word` in `inst`, its reader closed after (a failed
// close fails the test).
std::vector<uint32_t> LookupIn(Qe4Instance* inst, const std::string& word);

// A batch of one document per entry of `docs` (first location, end, day,
// data) with the given words (relative locations).
Qe4BatchRef MakeBatch(const std::map<std::string, std::vector<uint32_t>>& words,
                      uint32_t location_count, const std::vector<Qe4DocRecord>& docs = {});

// Runs `fn` and returns the engine fault it raised, or -1 when none.
template <typename Fn>
int FaultOf(Fn fn);

// Counts the write-side operations of the engine and fails (or crashes the
// process with SIGKILL) at the n-th one.
class FaultEnv : public ForwardingEnv {
 public:
  enum Action { kNone, kFail, kKill };
  void Arm(Action action, int at) {
    action_ = action;
    at_ = at;
    count_ = 0;
  }
  int count() const { return count_; }
  // True when this operation is the armed one (and then fails or kills).
  bool Hit();

  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool SyncDir(const std::string& dir) override;

 private:
  Action action_ = kNone;
  int at_ = 0;
  int count_ = 0;
};

// The POSIX file layer with one pause: the thread that makes the chosen
// operation (write side, or the look-up of a file's identity) is held
// before making it until Release, so that a test acts while, say, a commit
// stands between two of its steps. Operations of other threads go on.
class PausingEnv : public ForwardingEnv {
 public:
  enum Kind { kCreate, kRename, kRemove, kSyncDir, kFileId };
  struct Op {
    Kind kind;
    std::string path;  // a rename's target
  };
  // The first operation for which `at` is true is held; `at` sees every
  // operation up to it, one at a time.
  void Arm(std::function<bool(const Op&)> at);
  // True while a thread is held, or after one was.
  bool Held();
  // True once a thread is held (waited for as a test waits).
  bool WaitHeld();
  // Lets the held thread (and any later one) go on; disarms.
  void Release();

  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool SyncDir(const std::string& dir) override;
  bool GetFileId(const std::string& path, FileId* id) override;

 private:
  void Step(Kind kind, const std::string& path);

  std::mutex mu_;
  std::condition_variable cv_;
  std::function<bool(const Op&)> at_;  // guarded by mu_
  bool held_ = false;                  // guarded by mu_
  bool released_ = false;              // guarded by mu_
};

}  // namespace lumora::idx::testing

#include "index/AIdxException.h"

namespace lumora::idx::testing {
template <typename Fn>
int FaultOf(Fn fn) {
  try {
    fn();
  } catch (AIdxException* e) {
    return e->m_fault;
  }
  return -1;
}
}  // namespace lumora::idx::testing
