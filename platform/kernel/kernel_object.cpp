#include "platform/kernel/kernel_object.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/paths.h"
#include "platform/kernel/last_error.h"

namespace lumora::kobj {

namespace {

constexpr uint32_t kReady = 0x4B4F424A;  // "KOBJ": the header is initialised
constexpr uint64_t kMaxPayload = uint64_t{1} << 30;
constexpr size_t kMaxEscapedName = 200;

struct BlockHeader {
  uint32_t ready;
  uint32_t kind;
  uint32_t opens;  // guarded by the file's flock
  uint32_t reserved;
  uint64_t payload_size;
};
static_assert(sizeof(BlockHeader) <= kStateOffset);

struct Failure {
  LONG code;
};

// The process's mapped blocks by file identity. Guarded by CacheMutex().
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedBlock>>& Cache() {
  static auto* cache = new std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedBlock>>;
  return *cache;
}
std::mutex& CacheMutex() {
  static auto* mu = new std::mutex;
  return *mu;
}

// Blocks kept mapped for good because a thread of this process still holds
// the mutex in them.
std::vector<std::shared_ptr<SharedBlock>>& Kept() {
  static auto* kept = new std::vector<std::shared_ptr<SharedBlock>>;
  return *kept;
}

uint64_t Fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

class FlockGuard {
 public:
  explicit FlockGuard(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) throw Failure{ERROR_ACCESS_DENIED};
    }
  }
  ~FlockGuard() { ::flock(fd_, LOCK_UN); }

 private:
  int fd_;
};

}  // namespace

std::string ObjectPath(const char* name) {
  std::string_view n(name);
  bool global = false;
  for (std::string_view prefix : {"Global\\", "Local\\"}) {
    if (n.substr(0, prefix.size()) == prefix) {
      n.remove_prefix(prefix.size());
      global = prefix[0] == 'G';
    }
  }
  if (n.empty()) return "";
  std::string escaped;
  for (unsigned char c : n) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-' || c == '.') {
      escaped.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      escaped += hex;
    }
  }
  if (escaped.size() > kMaxEscapedName) {
    char hash[20];
    std::snprintf(hash, sizeof(hash), "~%016llx", static_cast<unsigned long long>(Fnv1a(n)));
    escaped = escaped.substr(0, kMaxEscapedName - 20) + hash;
  }
  const std::string user = "-u" + std::to_string(::geteuid()) + "-";
  return (global ? RuntimeDir() + "/kobj" : InstallationRuntimePath("kobj")) + user + escaped;
}

std::shared_ptr<SharedBlock> SharedBlock::Open(const char* name, Kind kind, bool create,
                                               uint64_t payload_size, void (*init)(void*, void*),
                                               void* init_arg, bool* existed) {
  *existed = false;
  // A block found in the cache but refused goes only after the file lock is
  // released: were it the last reference, its destructor takes that lock.
  std::shared_ptr<SharedBlock> refused;
  if (payload_size > kMaxPayload) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    std::string path = (name != nullptr && name[0] != '\0') ? ObjectPath(name) : "";
    bool named = !path.empty();
    for (;;) {
      UniqueFd fd;
      if (named) {
        int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
        fd.reset(::open(path.c_str(), flags, 0600));
        if (!fd) throw Failure{errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED};
      } else {
        fd.reset(::memfd_create("lumora-kobj", MFD_CLOEXEC));
        if (!fd) throw Failure{ERROR_NOT_ENOUGH_MEMORY};
      }
      FlockGuard lock(fd.get());
      struct stat st;
      if (::fstat(fd.get(), &st) != 0) throw Failure{ERROR_ACCESS_DENIED};
      if (named) {
        struct stat by_path;
        if (::stat(path.c_str(), &by_path) != 0 || by_path.st_ino != st.st_ino ||
            by_path.st_dev != st.st_dev) {
          continue;  // unlinked by its last closer meanwhile: look again
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
          throw Failure{ERROR_ACCESS_DENIED};
      }
      bool fresh = st.st_size == 0;
      if (fresh && !create) throw Failure{ERROR_FILE_NOT_FOUND};  // still being made
      if (!fresh && static_cast<size_t>(st.st_size) < kPayloadOffset)
        throw Failure{ERROR_INVALID_HANDLE};

      std::lock_guard<std::mutex> cache_lock(CacheMutex());
      auto it = Cache().find({st.st_dev, st.st_ino});
      if (it != Cache().end()) {
        auto cached = it->second.lock();
        if (cached && cached->pid_ == ::getpid()) {
          if (cached->kind_ != kind) {
            refused = std::move(cached);
            throw Failure{ERROR_INVALID_HANDLE};
          }
          *existed = true;
          return cached;
        }
      }
      if (fresh && ::ftruncate(fd.get(), static_cast<off_t>(kPayloadOffset + payload_size)) != 0)
        throw Failure{ERROR_NOT_ENOUGH_MEMORY};
      void* base = ::mmap(nullptr, kPayloadOffset, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
      if (base == MAP_FAILED) throw Failure{ERROR_NOT_ENOUGH_MEMORY};
      auto* header = static_cast<BlockHeader*>(base);
      std::atomic_ref<uint32_t> ready(header->ready);
      if (!fresh && ready.load() == kReady && header->kind != static_cast<uint32_t>(kind)) {
        ::munmap(base, kPayloadOffset);
        throw Failure{ERROR_INVALID_HANDLE};
      }
      if (ready.load() != kReady) {
        // New, or left half-made by a creator that died holding the lock.
        if (!create) {
          ::munmap(base, kPayloadOffset);
          throw Failure{ERROR_FILE_NOT_FOUND};
        }
        if (!fresh &&
            ::ftruncate(fd.get(), static_cast<off_t>(kPayloadOffset + payload_size)) != 0) {
          ::munmap(base, kPayloadOffset);
          throw Failure{ERROR_NOT_ENOUGH_MEMORY};
        }
        std::memset(base, 0, kPayloadOffset);
        header->kind = static_cast<uint32_t>(kind);
        header->payload_size = payload_size;
        init(static_cast<char*>(base) + kStateOffset, init_arg);
        ready.store(kReady);
        fresh = true;
      }
      if (!fresh && header->payload_size > static_cast<uint64_t>(st.st_size) - kPayloadOffset) {
        ::munmap(base, kPayloadOffset);
        throw Failure{ERROR_INVALID_HANDLE};
      }
      ++header->opens;
      std::shared_ptr<SharedBlock> block(new SharedBlock);
      block->path_ = path;
      block->base_ = base;
      block->kind_ = kind;
      block->payload_size_ = header->payload_size;
      block->dev_ = st.st_dev;
      block->ino_ = st.st_ino;
      block->pid_ = ::getpid();
      block->fd_ = std::move(fd);
      Cache()[{st.st_dev, st.st_ino}] = block;
      *existed = !fresh;
      return block;
    }
  } catch (const Failure& f) {
    SetLastError(static_cast<DWORD>(f.code));
    return nullptr;
  } catch (const std::exception&) {
    SetLastError(ERROR_ACCESS_DENIED);  // no runtime folder
    return nullptr;
  }
}

SharedBlock::~SharedBlock() {
  {
    std::lock_guard<std::mutex> cache_lock(CacheMutex());
    auto it = Cache().find({dev_, ino_});
    if (it != Cache().end() && it->second.expired()) Cache().erase(it);
  }
  // A copy inherited over fork() never counted as an open of this process.
  if (fd_ && base_ != nullptr && pid_ == ::getpid()) {
    ::flock(fd_.get(), LOCK_EX);
    auto* header = static_cast<BlockHeader*>(base_);
    if (header->opens > 0) --header->opens;
    if (header->opens == 0 && !path_.empty()) {
      struct stat by_path;
      if (::stat(path_.c_str(), &by_path) == 0 && by_path.st_ino == ino_ && by_path.st_dev == dev_)
        ::unlink(path_.c_str());
    }
    ::flock(fd_.get(), LOCK_UN);
  }
  if (base_ != nullptr) ::munmap(base_, kPayloadOffset);
}

namespace {

std::mutex& HandleMutex() {
  static auto* mu = new std::mutex;
  return *mu;
}
// Guarded by HandleMutex().
std::unordered_map<HANDLE, std::unique_ptr<Object>>& Handles() {
  static auto* handles = new std::unordered_map<HANDLE, std::unique_ptr<Object>>;
  return *handles;
}

}  // namespace

HANDLE Register(std::unique_ptr<Object> object) {
  HANDLE h = object.get();
  std::lock_guard<std::mutex> lock(HandleMutex());
  Handles()[h] = std::move(object);
  return h;
}

Object* Lookup(HANDLE h) {
  std::lock_guard<std::mutex> lock(HandleMutex());
  auto it = Handles().find(h);
  return it == Handles().end() ? nullptr : it->second.get();
}

bool Unregister(HANDLE h) {
  std::unique_ptr<Object> object;
  {
    std::lock_guard<std::mutex> lock(HandleMutex());
    auto it = Handles().find(h);
    if (it == Handles().end()) return false;
    object = std::move(it->second);
    Handles().erase(it);
  }
  return true;  // the object goes here, outside the lock
}

void KeepMapped(std::shared_ptr<SharedBlock> block) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  Kept().push_back(std::move(block));
}

}  // namespace lumora::kobj
