#include "agents/baragent/AZBDocument.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

#include "common/zb_wire.h"

namespace zba {

namespace {

// A fetch that ends the text ends the reader's data with the same result.
static_assert(lumora::zb::kTextEnded == kRioEndOfData);
// Attributes the toolbar program writes for every page.
constexpr uint32_t kAttributeCount = 8;

std::mutex& QueueMu() {
  static std::mutex mu;
  return mu;
}

// guarded by QueueMu()
std::list<std::unique_ptr<AZBDocument>>& Queue() {
  static std::list<std::unique_ptr<AZBDocument>> queue;
  return queue;
}

}  // namespace

AZBDocument::AZBDocument(const OBJECT_HANDLE* handle, const uint8_t* attributes,
                         uint32_t attribute_size, uint32_t doc_time, uint32_t text_size)
    : doc_time_(doc_time), text_size_(text_size) {
  const size_t record = ObjectHandleBytes(handle);
  handle_.assign((record + 3) / 4, 0);
  std::memcpy(handle_.data(), handle, record);
  // Whole blocks, one byte more than the text at least; sized in 64 bits.
  const uint64_t capacity = uint64_t{kBlockSize} * (uint64_t{text_size} / kBlockSize + 1);
  text_ = std::make_unique<uint8_t[]>(capacity);
  attrs_.assign(attributes, attributes + attribute_size);
}

AZBDocument::~AZBDocument() = default;

AZBDocument* AZBDocument::Enqueue(std::unique_ptr<AZBDocument> doc) {
  AZBDocument* queued = doc.get();
  std::lock_guard<std::mutex> l(QueueMu());
  Queue().push_back(std::move(doc));
  return queued;
}

bool AZBDocument::SameHandle(const OBJECT_HANDLE* a, const OBJECT_HANDLE* b) {
  return a->size == b->size && std::memcmp(a->data, b->data, a->size) == 0;
}

AZBDocument* AZBDocument::Find(const OBJECT_HANDLE* handle) {
  std::lock_guard<std::mutex> l(QueueMu());
  for (const auto& doc : Queue()) {
    if (SameHandle(doc->handle(), handle)) return doc.get();
  }
  return nullptr;
}

bool AZBDocument::IsQueued(const void* object) {
  std::lock_guard<std::mutex> l(QueueMu());
  const auto& q = Queue();
  return std::any_of(q.begin(), q.end(), [object](const auto& doc) { return doc.get() == object; });
}

bool AZBDocument::Remove(const OBJECT_HANDLE* handle) {
  std::unique_ptr<AZBDocument> found;
  {
    std::lock_guard<std::mutex> l(QueueMu());
    for (auto it = Queue().begin(); it != Queue().end(); ++it) {
      if (SameHandle((*it)->handle(), handle)) {
        found = std::move(*it);
        Queue().erase(it);
        break;
      }
    }
  }
  // Destroyed outside the lock.
  return found != nullptr;
}

void AZBDocument::DestroyAll() {
  std::list<std::unique_ptr<AZBDocument>> all;
  {
    std::lock_guard<std::mutex> l(QueueMu());
    all.swap(Queue());
  }
}

size_t AZBDocument::QueuedCount() {
  std::lock_guard<std::mutex> l(QueueMu());
  return Queue().size();
}

bool AZBDocument::AtEnd() const {
  return read_pos_ == text_size_ || (complete_ && read_pos_ >= received_);
}

int32_t AZBDocument::FetchBlock(const FetchBlockProc& fetch) {
  if (received_ >= text_size_) {
    complete_ = true;
    return kRioEndOfData;
  }
  const uint32_t ask = std::min(kBlockSize, text_size_ - received_);
  uint32_t got = 0;
  const int32_t rc = fetch(handle(), text_.get() + received_, ask, &got);
  if (rc != 0 && rc != kRioEndOfData) return rc;
  received_ += std::min(got, ask);
  // A toolbar program that delivers nothing more has ended the text too:
  // asking again would never end the indexer's read.
  if (rc == kRioEndOfData || got == 0) {
    complete_ = true;
    return kRioEndOfData;
  }
  return rc;
}

int32_t AZBDocument::Read(uint8_t* buffer, uint32_t length, uint32_t* read,
                          const FetchBlockProc& fetch) {
  *read = 0;
  if (uint64_t{received_} < uint64_t{read_pos_} + length && !complete_) {
    const int32_t rc = FetchBlock(fetch);
    if (rc != 0 && rc != kRioEndOfData) return rc;
  }
  const uint32_t available = read_pos_ < received_ ? received_ - read_pos_ : 0;
  const uint32_t n = std::min(length, available);
  if (n > 0) std::memcpy(buffer, text_.get() + read_pos_, n);
  *read = n;
  read_pos_ += n;
  return AtEnd() ? kRioEndOfData : 0;
}

int32_t AZBDocument::ReadAttributes(uint8_t* buffer, uint32_t length, uint32_t* used,
                                    uint32_t* count) {
  const uint32_t size = static_cast<uint32_t>(attrs_.size());
  *used = size;
  if (length < size) return kRioBufferTooSmall;
  if (size > 0) std::memcpy(buffer, attrs_.data(), size);
  *count = kAttributeCount;
  return 0;
}

int32_t AZBDocument::Seek(uint16_t origin, int32_t offset, const FetchBlockProc& fetch) {
  int64_t target;
  switch (origin) {
    case 0:
    case 1: {
      target = (origin == 0 ? 0 : int64_t{read_pos_}) + offset;
      if (target < 0 || target >= int64_t{text_size_}) return kRioBadSeek;
      int32_t rc = 0;
      while (int64_t{received_} < target) {
        rc = FetchBlock(fetch);
        if (rc != 0) break;
      }
      if (int64_t{received_} < target) return rc;
      read_pos_ = static_cast<uint32_t>(target);
      return rc == kRioEndOfData ? kRioEndOfData : 0;
    }
    case 2: {
      if (offset > 0) return kRioBadSeek;
      // Offset 0 is the last byte; a target before the start is outside.
      target = int64_t{offset} + text_size_ - 1;
      if (target < 0) return kRioBadSeek;
      // The whole text first: fetches until one ends it or fails.
      int32_t rc = 0;
      if (received_ < text_size_) {
        do {
          rc = FetchBlock(fetch);
        } while (rc == 0);
        if (rc != kRioEndOfData) return rc;
      }
      read_pos_ = static_cast<uint32_t>(target);
      return rc;
    }
    default:
      return 0;
  }
}

}  // namespace zba
