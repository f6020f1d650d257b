// The converter channel: the named objects that the indexer and the text
// converter share, and the layout of the command block.
//
// Objects (per-user kernel objects of the platform layer; whichever side
// comes first creates them, the other opens the same ones):
//   "TivQuillEventCmd"  auto-reset event: the indexer has put a command in
//                       the block
//   "TivQuillEventRsp"  auto-reset event: the converter has put its answer
//   "TivQuillShrMem"    65,536-byte block, mapped whole, read and write
//   "TivQuillOwner"     4,096-byte block; u32 at 0: the process id of the
//                       indexer whose converter serves the channel, written
//                       by that indexer before it starts the converter (0:
//                       none named). A converter started by another process
//                       serves no command while the word names another.
//
// Command block (QuillBlock), little-endian u32 words at byte offsets:
//
//   off  OPEN (0)        GET_ATTR (2)      READ (3)            CLOSE/QUIT
//   0    command         command           command             command
//   4    in: agent type  out: status       in: text offset n   -
//   8    out: status     out: attr count   out: status         -
//   12   out: doc time   out: bytes used   out: bytes written  -
//   16   in: handle      out: attr record  out: text at 16 + n -
//        (u32 size at 16, size bytes from 20, size <= 65,516)
//
// The block belongs to the indexer from writing a command until it signals
// "TivQuillEventCmd", and to the converter until it signals
// "TivQuillEventRsp"; neither side touches it out of turn. Every number
// read from the block is checked before use: each side may be broken.
//
// These numbers are shared by two programs and should not be changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/coding.h"
#include "platform/kernel/shared_memory.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/unique_handle.h"
#include "platform/win_types.h"

namespace quill {

inline constexpr char kCmdEventName[] = "TivQuillEventCmd";
inline constexpr char kRspEventName[] = "TivQuillEventRsp";
inline constexpr char kBlockName[] = "TivQuillShrMem";
inline constexpr char kOwnerName[] = "TivQuillOwner";

inline constexpr uint32_t kBlockSize = 0x10000;
inline constexpr uint32_t kCommandOffset = 0;
inline constexpr uint32_t kWord1Offset = 4;
inline constexpr uint32_t kWord2Offset = 8;
inline constexpr uint32_t kWord3Offset = 12;
inline constexpr uint32_t kDataOffset = 16;
inline constexpr uint32_t kDataSize = kBlockSize - kDataOffset;  // 65,520
inline constexpr uint32_t kOwnerSize = 0x1000;
inline constexpr uint32_t kOwnerOffset = 0;
// Largest handle data after its size word.
inline constexpr uint32_t kMaxHandleData = kDataSize - 4;  // 65,516

// QuillCommand. There is no command 1.
enum QuillCommand : uint32_t {
  kQuillOpen = 0,
  kQuillGetAttr = 2,
  kQuillRead = 3,
  kQuillClose = 4,
  kQuillQuit = 5,
};

// Statuses.
inline constexpr uint32_t kStatusOk = 0;
inline constexpr uint32_t kOpenNoAgent = 9;  // no such enabled agent, or it refused the object
inline constexpr uint32_t kReadLastBlock = 31;
inline constexpr uint32_t kReadBadOffset = ERROR_INVALID_PARAMETER;
inline constexpr uint32_t kNoDocument = ERROR_INVALID_HANDLE;

inline uint32_t GetWord(const uint8_t* block, uint32_t offset) {
  return lumora::DecodeFixed32(reinterpret_cast<const char*>(block + offset));
}
inline void PutWord(uint8_t* block, uint32_t offset, uint32_t value) {
  lumora::EncodeFixed32(reinterpret_cast<char*>(block + offset), value);
}

// The channel objects by name and the blocks' views: the one way both sides
// (and tests beside them) reach the channel. Header-only, so that the
// indexer opens it without linking the converter's code.
class QuillObjects {
 public:
  // How Open finds the objects.
  enum class Mode {
    kCreate,    // created, or opened when the other side made them first
    kExisting,  // opened only: false when the other side has not made them
  };

  // Creates or opens the objects and maps the blocks. False (and nothing
  // kept) when any of them fails.
  bool Open(Mode mode = Mode::kCreate) {
    Close();
    if (mode == Mode::kCreate) {
      cmd_.reset(CreateEvent(nullptr, FALSE, FALSE, kCmdEventName));
      rsp_.reset(CreateEvent(nullptr, FALSE, FALSE, kRspEventName));
      mapping_.reset(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize,
                                       kBlockName));
      owner_mapping_.reset(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                             kOwnerSize, kOwnerName));
    } else {
      cmd_.reset(OpenEvent(EVENT_ALL_ACCESS, FALSE, kCmdEventName));
      rsp_.reset(OpenEvent(EVENT_ALL_ACCESS, FALSE, kRspEventName));
      mapping_.reset(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kBlockName));
      owner_mapping_.reset(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kOwnerName));
    }
    view_ = lumora::MapView(mapping_.get(), FILE_MAP_ALL_ACCESS, kBlockSize);
    owner_view_ = lumora::MapView(owner_mapping_.get(), FILE_MAP_ALL_ACCESS, kOwnerSize);
    if (!cmd_ || !rsp_ || !view_ || !owner_view_) {
      Close();
      return false;
    }
    return true;
  }
  void Close() {
    view_.reset();
    owner_view_.reset();
    for (lumora::UniqueHandle* h : {&cmd_, &rsp_, &mapping_, &owner_mapping_}) h->reset();
  }

  HANDLE cmd() const { return cmd_.get(); }
  HANDLE rsp() const { return rsp_.get(); }
  // The command block's view, null while closed.
  uint8_t* block() const { return view_.get(); }
  // The owner block's view, null while closed.
  uint8_t* owner() const { return owner_view_.get(); }

 private:
  lumora::UniqueHandle cmd_;
  lumora::UniqueHandle rsp_;
  lumora::UniqueHandle mapping_;
  lumora::UniqueHandle owner_mapping_;
  lumora::UniqueView view_;
  lumora::UniqueView owner_view_;
};

}  // namespace quill
