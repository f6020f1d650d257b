// AWordCountTable: counts of words in 4097 hashed buckets. A word's bucket
// comes from h = h * 32 + byte, the byte taken as signed 8-bit, in wrapping
// 32-bit arithmetic; the bucket is |h| as an unsigned 32-bit number (so
// |-2^31| is 2^31) modulo 4097. A new word goes to the head of its bucket's
// chain; words compare case-sensitively.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/mfc/CString.h"

class AWordCountTable {
 public:
  static constexpr int kBuckets = 4097;

  struct Entry {
    CString word;
    int32_t count = 0;
    std::unique_ptr<Entry> chain;
    Entry* list = nullptr;  // set by SortedByCount
  };

  AWordCountTable() = default;
  AWordCountTable(const AWordCountTable&) = delete;
  AWordCountTable& operator=(const AWordCountTable&) = delete;
  ~AWordCountTable();

  static uint32_t Bucket(const char* word);

  // Adds `count` to the word's entry, making it when new.
  bool Add(const char* word, int32_t count);
  // The word's count; 0 when absent.
  int32_t Find(const char* word) const;
  // Every entry linked through `list`, by descending count; among equal
  // counts an entry met later (buckets 0 to 4096, each chain from its head)
  // comes first. The head, or null for an empty table. Valid until the next
  // change of the table.
  Entry* SortedByCount();
  void Clear();
  // The first entry of a bucket's chain, or null.
  const Entry* Head(uint32_t bucket) const { return buckets_[bucket].get(); }

 private:
  std::unique_ptr<Entry> buckets_[kBuckets];
};
