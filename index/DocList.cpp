#include "index/DocList.h"

#include <algorithm>
#include <cstring>
#include <new>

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
  if (static_cast<size_t>(pool_end_ - pool_cursor_) < n) {
    size_t size = std::max(n, kChunkSize);
    try {
      chunks_.emplace_back(new char[size]);
    } catch (const std::bad_alloc&) {
      QE4_ABORT(kFaultMemory, "DocList");
    }
    pool_cursor_ = chunks_.back().get();
    pool_end_ = pool_cursor_ + size;
  }
  void* p = pool_cursor_;
  pool_cursor_ += n;
  return p;
}

DocList::Cell* DocList::NewCell(uint32_t location) {
  auto* c = static_cast<Cell*>(Allocate(sizeof(Cell)));
  c->location = location;
  c->next = c;
  return c;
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
  if (location > next_location) next_location = location;
  uint32_t sh, h;
  DocListHash(word, length, &sh, &h);
  Entry** head = &table_[h & (kBuckets - 1)];
  Entry* e = *head;
  while (e != nullptr &&
         !(e->short_hash == sh && e->length == length && std::memcmp(e->text(), word, length) == 0))
    e = e->next;
  if (e == nullptr) {
    e = static_cast<Entry*>(Allocate(sizeof(Entry) + length + 1));
    e->short_hash = sh;
    e->length = static_cast<uint32_t>(length);
    std::memcpy(e->text(), word, length);
    e->text()[length] = 0;
    e->last = NewCell(location);
    e->next = *head;
    *head = e;
    return;
  }
  Cell* last = e->last;
  if (location > last->location) {
    Cell* c = NewCell(location);
    c->next = last->next;
    last->next = c;
    e->last = c;
    return;
  }
  // Insert in order, walking from the first cell.
  Cell* prev = last;
  Cell* cur = last->next;
  for (;;) {
    if (cur->location == location) return;
    if (cur->location > location) break;
    prev = cur;
    cur = cur->next;
  }
  Cell* c = NewCell(location);
  c->next = cur;
  prev->next = c;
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
  for (uint32_t i = 0; i < kBuckets; ++i) {
    for (const Entry* e = table_[i]; e != nullptr; e = e->next) {
      auto& locs = b->words[std::string(e->text(), e->length)];
      const Cell* c = e->last;
      do {
        c = c->next;
        locs.push_back(c->location);
      } while (c != e->last);
    }
    table_[i] = nullptr;
  }
  b->docs = std::move(docs_);
  docs_.clear();
  b->location_count = next_location;
  chunks_.clear();
  pool_cursor_ = pool_end_ = nullptr;
  return b;
}

std::vector<uint32_t> DocList::Postings(const std::string& word) const {
  std::vector<uint32_t> v;
  const Entry* e = Find(word.data(), word.size());
  if (e == nullptr) return v;
  const Cell* c = e->last;
  do {
    c = c->next;
    v.push_back(c->location);
  } while (c != e->last);
  return v;
}

}  // namespace lumora::idx
