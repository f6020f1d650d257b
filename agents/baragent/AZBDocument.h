// AZBDocument: one page that the toolbar program handed over, queued from
// IndexZBDocument until the indexer reports its outcome (slot 11) or the
// agent terminates. Its text arrives from the toolbar program block by
// block as the indexer reads.
//
// Invariants: received <= textSize <= kMaxTextSize, and the text buffer
// (whole blocks, always more than textSize bytes) holds the received bytes
// at [0, received). A fetch asks for at most the block size and at most
// the room left before textSize, so no block lands outside the buffer.
// Once the text is complete (the toolbar program said so, or it stopped
// delivering), a reader that has read every received byte gets
// kRioEndOfData.
//
// Two handles name the same page only when their size words and all their
// data bytes are equal.
//
// The queue: every live page, in the order of arrival, under one lock
// (queue_mu in the .cpp). Finding, adding and removing pages take it;
// reading and seeking one page do not: the indexer reads a page from one
// thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/agent_contract.h"

namespace zba {

// Fetches at most `maximum` bytes of the page's text into `dest`; *got =
// bytes delivered. 0: text remains; kRioEndOfData: this block ends the
// text; other: the link's failure, returned to the reader unchanged.
using FetchBlockProc = std::function<int32_t(const OBJECT_HANDLE* handle, uint8_t* dest,
                                             uint32_t maximum, uint32_t* got)>;

class AZBDocument {
 public:
  static constexpr uint32_t kBlockSize = 4096;

  // A page, not yet queued. REQUIRES: text_size <= kMaxTextSize,
  // attributes hold attribute_size bytes. Throws std::bad_alloc.
  AZBDocument(const OBJECT_HANDLE* handle, const uint8_t* attributes, uint32_t attribute_size,
              uint32_t doc_time, uint32_t text_size);
  virtual ~AZBDocument();
  AZBDocument(const AZBDocument&) = delete;
  AZBDocument& operator=(const AZBDocument&) = delete;

  OBJECT_HANDLE* handle() { return reinterpret_cast<OBJECT_HANDLE*>(handle_.data()); }
  uint32_t docTime() const { return doc_time_; }
  uint32_t tell() const { return read_pos_; }

  // Slot 5: at most `length` bytes from the read position; at most one
  // block fetched. 0, kRioEndOfData at the end, or the fetch's failure.
  int32_t Read(uint8_t* buffer, uint32_t length, uint32_t* read, const FetchBlockProc& fetch);
  // Slot 6: the record as it came; kRioBufferTooSmall with *used = its size
  // when it does not fit.
  int32_t ReadAttributes(uint8_t* buffer, uint32_t length, uint32_t* used, uint32_t* count);
  // Slot 7: origin 0 start, 1 current, 2 end; kRioBadSeek outside the text.
  int32_t Seek(uint16_t origin, int32_t offset, const FetchBlockProc& fetch);

  static bool SameHandle(const OBJECT_HANDLE* a, const OBJECT_HANDLE* b);

  // Queues `doc` at the tail and returns it; the queue owns it from then
  // on, until Remove or DestroyAll destroys it. Throws std::bad_alloc.
  static AZBDocument* Enqueue(std::unique_ptr<AZBDocument> doc);
  // The first queued page with this handle, or null. The page stays queued.
  static AZBDocument* Find(const OBJECT_HANDLE* handle);
  // Whether `object` is a queued page.
  static bool IsQueued(const void* object);
  // Unqueues and destroys the first page with this handle; false when none.
  static bool Remove(const OBJECT_HANDLE* handle);
  // Destroys every queued page.
  static void DestroyAll();
  static size_t QueuedCount();

 private:
  int32_t FetchBlock(const FetchBlockProc& fetch);
  bool AtEnd() const;

  std::vector<uint32_t> handle_;  // the record, word-aligned
  uint32_t doc_time_;
  std::unique_ptr<uint8_t[]> text_;
  std::vector<uint8_t> attrs_;
  uint32_t read_pos_ = 0;
  uint32_t received_ = 0;
  uint32_t text_size_;
  bool complete_ = false;
};

}  // namespace zba
