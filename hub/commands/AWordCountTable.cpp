// The hashed table of word counts; see AWordCountTable.h.
#include "hub/commands/AWordCountTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

AWordCountTable::~AWordCountTable() { Clear(); }

uint32_t AWordCountTable::Bucket(const char* word) {
  uint32_t h = 0;
  for (const char* p = word; *p != '\0'; ++p) {
    h = h * 32u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
  }
  const uint32_t magnitude = static_cast<int32_t>(h) < 0 ? 0u - h : h;
  return magnitude % kBuckets;
}

bool AWordCountTable::Add(const char* word, int32_t count) {
  std::unique_ptr<Entry>& head = buckets_[Bucket(word)];
  for (Entry* e = head.get(); e != nullptr; e = e->chain.get()) {
    if (strcmp(e->word, word) == 0) {
      e->count += count;
      return true;
    }
  }
  auto entry = std::make_unique<Entry>();
  entry->word = word;
  entry->count = count;
  entry->chain = std::move(head);
  head = std::move(entry);
  return true;
}

int32_t AWordCountTable::Find(const char* word) const {
  for (const Entry* e = buckets_[Bucket(word)].get(); e != nullptr; e = e->chain.get()) {
    if (strcmp(e->word, word) == 0) return e->count;
  }
  return 0;
}

AWordCountTable::Entry* AWordCountTable::SortedByCount() {
  // Inserting each entry before the first one whose count is not above its
  // own is a stable sort by descending count of the walk in reverse.
  std::vector<Entry*> walk;
  for (auto& bucket : buckets_) {
    for (Entry* e = bucket.get(); e != nullptr; e = e->chain.get()) walk.push_back(e);
  }
  std::reverse(walk.begin(), walk.end());
  std::stable_sort(walk.begin(), walk.end(),
                   [](const Entry* a, const Entry* b) { return a->count > b->count; });
  Entry* next = nullptr;
  for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
    (*it)->list = next;
    next = *it;
  }
  return next;
}

void AWordCountTable::Clear() {
  for (auto& bucket : buckets_) {
    // Unlink iteratively so a long chain does not recurse in destructors.
    std::unique_ptr<Entry> e = std::move(bucket);
    while (e != nullptr) e = std::move(e->chain);
  }
}
