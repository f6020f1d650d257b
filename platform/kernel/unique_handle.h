// Owners of kernel-object handles and of mapped views: a HANDLE of
// sync.h or shared_memory.h closes with CloseHandle, a view of
// MapViewOfFile unmaps with UnmapViewOfFile, each exactly once, when its
// owner goes. A null handle or view owns nothing.
//
// A view keeps its block alive without the mapping's handle, so an owner
// may close the handle as soon as the view is made (MapView).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/kernel/shared_memory.h"
#include "platform/kernel/sync.h"
#include "platform/win_types.h"

namespace lumora {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (HANDLE old = std::exchange(h_, h); old != nullptr) CloseHandle(old);
  }

 private:
  HANDLE h_ = nullptr;
};

class UniqueView {
 public:
  UniqueView() = default;
  explicit UniqueView(void* base) : base_(static_cast<uint8_t*>(base)) {}
  UniqueView(UniqueView&& o) noexcept : base_(o.release()) {}
  UniqueView& operator=(UniqueView&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueView(const UniqueView&) = delete;
  UniqueView& operator=(const UniqueView&) = delete;
  ~UniqueView() { reset(); }

  uint8_t* get() const { return base_; }
  explicit operator bool() const { return base_ != nullptr; }
  uint8_t* release() { return std::exchange(base_, nullptr); }
  void reset(void* base = nullptr) {
    if (uint8_t* old = std::exchange(base_, static_cast<uint8_t*>(base)); old != nullptr) {
      UnmapViewOfFile(old);
    }
  }

 private:
  uint8_t* base_ = nullptr;
};

// The first `bytes` of the block of `mapping` (null: none, with the last
// error set), with `access` as for MapViewOfFile.
inline UniqueView MapView(HANDLE mapping, DWORD access, size_t bytes) {
  if (mapping == nullptr) return UniqueView();
  return UniqueView(MapViewOfFile(mapping, access, 0, 0, bytes));
}

// A view of the named block `name`, opened and mapped for `access`; the
// handle is closed once the view holds the block. Null when there is no
// such block or it cannot be mapped.
inline UniqueView MapNamedBlock(const char* name, DWORD access, size_t bytes) {
  UniqueHandle mapping(OpenFileMapping(access, FALSE, name));
  return MapView(mapping.get(), access, bytes);
}

}  // namespace lumora
