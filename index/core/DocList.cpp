#include "index/core/DocList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "index/AIdxException.h"

namespace lumora::idx {

void DocListHash(const char* word, size_t length, uint32_t* short_hash, uint32_t* hash) {
  uint32_t h = 0;
  *short_hash = 0;
  for (size_t i = 0; i < length; ++i) {
    if (i == 5) *short_hash = h;
    uint32_t c = static_cast<uint8_t>(word[i]);
    h = h ^ (c + (h >> 1) + (h << 3));
  }
  if (length <= 5) *short_hash = h;
  *hash = h;
}

DocList::DocList() {
  try {
    table_.reset(new Entry*[kBuckets]());
  } catch (const std::bad_alloc&) {
    QE4_ABORT(kFaultMemory, "DocList");
  }
}

DocList::~DocList() = default;

void* DocList::Allocate(size_t n) {
  // Rounded to the alignment of the entries' pointers.
  n = (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  try {
    if (n > kChunkSize / 4) {
      // A large array gets a chunk of its own; the current one goes on.
      chunks_.emplace_back(new char[n]);
      return chunks_.back().get();
    }
    if (static_cast<size_t>(pool_end_ - pool_cursor_) < n) {
      chunks_.emplace_back(new char[kChunkSize]);
      pool_cursor_ = chunks_.back().get();
      pool_end_ = pool_cursor_ + kChunkSize;
    }
  } catch (const std::bad_alloc&) {
    QE4_ABORT(kFaultMemory, "DocList");
  }
  void* p = pool_cursor_;
  pool_cursor_ += n;
  return p;
}

void DocList::Grow(Entry* e) {
  if (e->count < e->capacity) return;
  if (e->capacity > UINT32_MAX / 2) QE4_ABORT(kFaultMemory, "DocList");
  const uint32_t capacity = e->capacity * 2;
  auto* a = static_cast<uint32_t*>(Allocate(size_t{capacity} * sizeof(uint32_t)));
  std::memcpy(a, e->locations, size_t{e->count} * sizeof(uint32_t));
  e->locations = a;
  e->capacity = capacity;
}

const DocList::Entry* DocList::Find(const char* word, size_t length) const {
  uint32_t sh, h;
  DocListHash(word, length, &sh, &h);
  for (const Entry* e = table_[h & (kBuckets - 1)]; e != nullptr; e = e->next)
    if (e->short_hash == sh && e->length == length && std::memcmp(e->text(), word, length) == 0)
      return e;
  return nullptr;
}

void DocList::AddWord(const char* word, size_t length, uint32_t location) {
  if (length > kMaxWord || length == 0) return;
  uint32_t sh, h;
  DocListHash(word, length, &sh, &h);
  AddWordSlow(word, length, sh, h, location);
}

void DocList::AddWordSlow(const char* word, size_t length, uint32_t sh, uint32_t h,
                          uint32_t location) {
  if (length > kMaxWord || length == 0) return;
  if (location > next_location) next_location = location;
  Entry** head = &table_[h & (kBuckets - 1)];
  Entry* prev = nullptr;
  Entry* e = *head;
  while (e != nullptr &&
         !(e->short_hash == sh && e->length == length && SameText(e->text(), word, length))) {
    prev = e;
    e = e->next;
  }
  if (e != nullptr && prev != nullptr) {
    // Frequent words move to the front of their chain (TakeBatch sorts).
    prev->next = e->next;
    e->next = *head;
    *head = e;
  }
  if (e == nullptr) {
    constexpr uint32_t kFirstCapacity = 4;
    // The text, its NUL and zeros to the next multiple of 8 bytes, which
    // SamePadded reads.
    const size_t padded = (length / 8 + 1) * 8;
    e = static_cast<Entry*>(Allocate(sizeof(Entry) + padded));
    e->short_hash = sh;
    e->length = static_cast<uint32_t>(length);
    std::memcpy(e->text(), word, length);
    std::memset(e->text() + length, 0, padded - length);
    e->locations = static_cast<uint32_t*>(Allocate(kFirstCapacity * sizeof(uint32_t)));
    e->locations[0] = location;
    e->count = 1;
    e->capacity = kFirstCapacity;
    e->next = *head;
    *head = e;
    try {
      entries_.push_back(e);
    } catch (const std::bad_alloc&) {
      QE4_ABORT(kFaultMemory, "DocList");
    }
    return;
  }
  const uint32_t n = e->count;
  if (location > e->locations[n - 1]) {
    Grow(e);
    e->locations[e->count++] = location;
    return;
  }
  // Out of order (words a document adds at its start after its text):
  // insert in place unless already there.
  uint32_t* at = std::lower_bound(e->locations, e->locations + n, location);
  if (*at == location) return;
  const size_t i = static_cast<size_t>(at - e->locations);
  Grow(e);
  std::memmove(e->locations + i + 1, e->locations + i, (n - i) * sizeof(uint32_t));
  e->locations[i] = location;
  ++e->count;
}

void DocList::AddDocument(uint32_t first, uint32_t last, uint16_t day, std::string record) {
  Qe4DocRecord d;
  d.first = first;
  d.end = last + 1;
  d.day = day;
  d.data = std::move(record);
  docs_.push_back(std::move(d));
  next_location = last + 1;
}

Qe4BatchRef DocList::TakeBatch() {
  auto b = std::make_shared<Qe4Batch>();
  // In std::string's order (bytes unsigned, then length), which the commit
  // relies on. Each word's first eight bytes, zero padded, read as a
  // big-endian number order two words the same way whenever the numbers
  // differ; only equal numbers compare the bytes.
  std::vector<std::pair<uint64_t, Entry*>> keyed;
  keyed.reserve(entries_.size());
  for (Entry* e : entries_) {
    uint64_t key;
    std::memcpy(&key, e->text(), 8);
    if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    keyed.emplace_back(key, e);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const Entry* x = a.second;
    const Entry* y = b.second;
    const int c = std::memcmp(x->text(), y->text(), std::min(x->length, y->length));
    return c != 0 ? c < 0 : x->length < y->length;
  });
  // The entries, their texts and arrays stay where they are: the batch
  // takes the chunks that hold them.
  b->sorted_words.reserve(keyed.size());
  for (const auto& [key, e] : keyed)
    b->sorted_words.push_back({std::string_view(e->text(), e->length), e->locations, e->count});
  b->storage = std::move(chunks_);
  chunks_.clear();
  pool_cursor_ = pool_end_ = nullptr;
  entries_.clear();
  std::fill(table_.get(), table_.get() + kBuckets, nullptr);
  b->docs = std::move(docs_);
  docs_.clear();
  b->location_count = next_location;
  document_start = next_location = 1;
  return b;
}

std::vector<uint32_t> DocList::Postings(const std::string& word) const {
  const Entry* e = Find(word.data(), word.size());
  if (e == nullptr) return {};
  return std::vector<uint32_t>(e->locations, e->locations + e->count);
}

}  // namespace lumora::idx
