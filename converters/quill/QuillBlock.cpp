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
  if (cmd_ != nullptr && rsp_ != nullptr && mapping_ != nullptr) {
    view_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, kBlockSize));
  }
  if (view_ == nullptr) {
    Close();
    return false;
  }
  return true;
}

void QuillObjects::Close() {
  if (view_ != nullptr) UnmapViewOfFile(view_);
  view_ = nullptr;
  for (HANDLE* h : {&cmd_, &rsp_, &mapping_}) {
    if (*h != nullptr) CloseHandle(*h);
    *h = nullptr;
  }
}

}  // namespace quill
