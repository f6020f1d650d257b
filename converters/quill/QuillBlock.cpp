// The converter channel's named objects.
#include "converters/quill/QuillBlock.h"

#include "platform/kernel/shared_memory.h"
#include "platform/kernel/sync.h"

namespace quill {

QuillObjects::~QuillObjects() { Close(); }

bool QuillObjects::Open() {
  Close();
  cmd_ = CreateEvent(nullptr, FALSE, FALSE, kCmdEventName);
  rsp_ = CreateEvent(nullptr, FALSE, FALSE, kRspEventName);
  mapping_ =
      CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, kBlockName);
  owner_mapping_ =
      CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kOwnerSize, kOwnerName);
  if (cmd_ != nullptr && rsp_ != nullptr && mapping_ != nullptr && owner_mapping_ != nullptr) {
    view_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, kBlockSize));
    owner_view_ =
        static_cast<uint8_t*>(MapViewOfFile(owner_mapping_, FILE_MAP_ALL_ACCESS, 0, 0, kOwnerSize));
  }
  if (view_ == nullptr || owner_view_ == nullptr) {
    Close();
    return false;
  }
  return true;
}

void QuillObjects::Close() {
  for (uint8_t** view : {&view_, &owner_view_}) {
    if (*view != nullptr) UnmapViewOfFile(*view);
    *view = nullptr;
  }
  for (HANDLE* h : {&cmd_, &rsp_, &mapping_, &owner_mapping_}) {
    if (*h != nullptr) CloseHandle(*h);
    *h = nullptr;
  }
}

}  // namespace quill
