// What a kernel-object HANDLE points to, and the shared blocks that named
// objects live in. Internal to the platform layer.
//
// A named object is a file in the runtime folder (0700), named
// "kobj-<installation>-u<uid>-<escaped name>" (InstallationRuntimePath),
// mode 0600, owned by the user, mapped shared by every process that opens
// it. One runtime folder may serve several installations of the user
// ($XDG_RUNTIME_DIR): a name is the installation's own, so that each runs
// its programs as if alone, except a name under "Global\\", which every
// installation shares as it shares the desktop ("kobj-u<uid>-<escaped
// name>"). "Local\\" names the installation's own namespace, as no prefix
// does. Unnamed objects use an anonymous memory
// file and are private to the process. File layout:
//
//   [0, 64)      BlockHeader: ready flag, kind, count of processes' opens,
//                payload size
//   [64, 4096)   the kind's state (a robust process-shared pthread mutex, or
//                an event's or semaphore's futex words)
//   [4096, ...)  the payload of a file mapping
//
// The header is the state of live process-shared objects, not a stored
// format: it is only ever read by this build. Opening and closing take an
// flock on the file, so that the open count is exact and the file is
// unlinked when the last process closes it; an opener that locked a file
// already unlinked tries again. A process that dies holding opens leaves the
// file behind until the runtime folder is cleared; a mutex it held is
// recovered by the next waiter (WAIT_ABANDONED).
//
// Each process maps a given object once (cached by device and inode); all
// handles to it share that mapping. A forked child that opens the object
// maps it anew; closing blocks inherited over fork() does not count.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/fd.h"
#include "platform/win_types.h"

namespace lumora::kobj {

enum class Kind : uint32_t { kMutex = 1, kEvent = 2, kSemaphore = 3, kMapping = 4 };

constexpr size_t kStateOffset = 64;
constexpr size_t kPayloadOffset = 4096;

class SharedBlock {
 public:
  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  // Opens the object `name` (null or empty: a new unnamed one). With
  // `create`, a missing object is made with `payload_size` and init(state)
  // run on its fresh state, and *existed tells whether it was there. Returns
  // null with the last error set: ERROR_FILE_NOT_FOUND, ERROR_INVALID_HANDLE
  // for a name held by another kind, ERROR_ACCESS_DENIED for a file that is
  // not the user's own.
  static std::shared_ptr<SharedBlock> Open(const char* name, Kind kind, bool create,
                                           uint64_t payload_size, void (*init)(void*, void*),
                                           void* init_arg, bool* existed);

  void* state() const { return static_cast<char*>(base_) + kStateOffset; }
  Kind kind() const { return kind_; }
  uint64_t payload_size() const { return payload_size_; }
  int fd() const { return fd_.get(); }

  // Acquisitions of a mutex by this process's threads not yet released; a
  // block whose count is not 0 is never unmapped, so that the robust-list
  // entry of the holding thread stays valid.
  std::atomic<int> held{0};

 private:
  SharedBlock() = default;

  UniqueFd fd_;
  std::string path_;  // empty for an unnamed object
  void* base_ = nullptr;
  Kind kind_ = Kind::kMutex;
  uint64_t payload_size_ = 0;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  pid_t pid_ = 0;  // the process that opened it
};

// The path a name maps to, or "" when the name is unusable.
std::string ObjectPath(const char* name);

// Keeps `block` mapped until the process ends (see SharedBlock::held).
void KeepMapped(std::shared_ptr<SharedBlock> block);

// What a HANDLE points to.
class Object {
 public:
  virtual ~Object() = default;
  virtual Kind kind() const = 0;
};

// Hands out and takes back handles; a handle not handed out is refused.
HANDLE Register(std::unique_ptr<Object> object);
Object* Lookup(HANDLE h);
bool Unregister(HANDLE h);

}  // namespace lumora::kobj
