#include "platform/kernel/shared_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/kernel/kernel_object.h"

namespace {

using lumora::kobj::Kind;
using lumora::kobj::SharedBlock;

class MappingObject final : public lumora::kobj::Object {
 public:
  explicit MappingObject(std::shared_ptr<SharedBlock> block) : block_(std::move(block)) {}
  Kind kind() const override { return Kind::kMapping; }
  const std::shared_ptr<SharedBlock>& block() const { return block_; }

 private:
  std::shared_ptr<SharedBlock> block_;
};

struct View {
  size_t length;
  std::shared_ptr<SharedBlock> block;  // a view keeps its block open
};

std::mutex& ViewMutex() {
  static auto* mu = new std::mutex;
  return *mu;
}
// Guarded by ViewMutex().
std::map<const void*, View>& Views() {
  static auto* views = new std::map<const void*, View>;
  return *views;
}

void InitNothing(void*, void*) {}

HANDLE OpenMapping(const char* name, bool create, uint64_t size) {
  bool existed = false;
  auto block =
      SharedBlock::Open(name, Kind::kMapping, create, size, InitNothing, nullptr, &existed);
  if (!block) return nullptr;
  HANDLE h = lumora::kobj::Register(std::make_unique<MappingObject>(std::move(block)));
  SetLastError(existed && create ? ERROR_ALREADY_EXISTS : 0);
  return h;
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file, void*, DWORD protect, DWORD size_high, DWORD size_low,
                         const char* name) {
  uint64_t size = (uint64_t{size_high} << 32) | size_low;
  if (file != INVALID_HANDLE_VALUE || size == 0 ||
      (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenMapping(name, true, size);
}

HANDLE OpenFileMapping(DWORD, BOOL, const char* name) {
  if (name == nullptr || name[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenMapping(name, false, 0);
}

void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                    size_t bytes) {
  lumora::kobj::Object* o = lumora::kobj::Lookup(mapping);
  if (o == nullptr || o->kind() != Kind::kMapping) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const auto& block = static_cast<MappingObject*>(o)->block();
  uint64_t offset = (uint64_t{offset_high} << 32) | offset_low;
  uint64_t size = block->payload_size();
  if (offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0 || offset >= size ||
      bytes > size - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes == 0) bytes = static_cast<size_t>(size - offset);
  // FILE_MAP_COPY alone asks for copy-on-write; within FILE_MAP_ALL_ACCESS
  // its bit means no such thing.
  bool copy = access == FILE_MAP_COPY;
  int prot = PROT_READ | ((access & FILE_MAP_WRITE) || copy ? PROT_WRITE : 0);
  int flags = copy ? MAP_PRIVATE : MAP_SHARED;
  void* p = mmap(nullptr, bytes, prot, flags, block->fd(),
                 static_cast<off_t>(lumora::kobj::kPayloadOffset + offset));
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(ViewMutex());
  Views()[p] = View{bytes, block};
  SetLastError(0);
  return p;
}

BOOL UnmapViewOfFile(const void* base) {
  View view;
  {
    std::lock_guard<std::mutex> lock(ViewMutex());
    auto it = Views().find(base);
    if (it == Views().end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    view = std::move(it->second);
    Views().erase(it);
  }
  munmap(const_cast<void*>(base), view.length);
  return TRUE;
}
