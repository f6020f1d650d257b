// DocList: the document batch. An in-memory inverted list of the words of
// documents not yet written to the index files, and the queue of their
// stored records. Locations are relative to the batch (from 1); the commit
// shifts them by the index's running base (batch.h).
//
// Words hash into 32768 buckets (h = h ^ (c + (h >> 1) + (h << 3)) over the
// bytes; the value after five bytes is the short hash compared before the
// text). Entries and posting arrays come from a bump allocator over chunks
// of at least 8176 bytes, so adding a posting normally allocates nothing
// from the heap. Each entry's postings are one array, ascending without
// duplicates; a full array is copied into one of twice the size (the old
// one is given back with the pool). An entry's text is zero padded to the
// next multiple of 8 bytes past its end. TakeBatch hands the chunks, with
// the entries in them, to the batch.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "index/core/batch.h"

namespace lumora::idx {

class DocList {
 public:
  static constexpr uint32_t kBuckets = 32768;
  static constexpr size_t kChunkSize = 8176;
  // Words longer than this are dropped.
  static constexpr size_t kMaxWord = 128;

  DocList();
  DocList(const DocList&) = delete;
  DocList& operator=(const DocList&) = delete;
  ~DocList();

  // Stores the word at the location (duplicates at one location once).
  void AddWord(const char* word, size_t length, uint32_t location);
  // The same with the word's hashes (DocListHash) already known, from a
  // buffer readable up to the next multiple of 8 bytes past the word. The
  // usual case, a word at the head of its chain taking a later location
  // with room in its array, is done here; the rest goes out of line.
  void AddWordHashed(const char* word, size_t length, uint32_t short_hash, uint32_t hash,
                     uint32_t location) {
    Entry* e = table_[hash & (kBuckets - 1)];
    if (e != nullptr && e->short_hash == short_hash && e->length == length &&
        e->count < e->capacity && location > e->locations[e->count - 1] &&
        SamePadded(e->text(), word, length)) {
      e->locations[e->count++] = location;
      if (location > next_location) next_location = location;
      return;
    }
    AddWordSlow(word, length, short_hash, hash, location);
  }
  void AddWord(const std::string& word, uint32_t location) {
    AddWord(word.data(), word.size(), location);
  }
  // Queues a document's stored record, covering [first, last]; the
  // location counter moves to last + 1.
  void AddDocument(uint32_t first, uint32_t last, uint16_t day, std::string record);

  // First location of the current document.
  uint32_t document_start = 1;
  // After a document has ended, the next free location; while one is open,
  // the highest location used so far.
  uint32_t next_location = 1;

  size_t document_count() const { return docs_.size(); }
  // The batch as the index core takes it; the list is left empty.
  Qe4BatchRef TakeBatch();
  // The locations of a word (tests).
  std::vector<uint32_t> Postings(const std::string& word) const;

 private:
  struct Entry {
    Entry* next;
    uint32_t* locations;  // `count` used of `capacity`
    uint32_t count;
    uint32_t capacity;
    uint32_t short_hash;
    uint32_t length;
    char* text() { return reinterpret_cast<char*>(this + 1); }
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
  };

  static bool SameText(const char* a, const char* b, size_t n) {
    for (; n >= 8; n -= 8, a += 8, b += 8) {
      uint64_t x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      if (x != y) return false;
    }
    for (; n > 0; --n)
      if (*a++ != *b++) return false;
    return true;
  }
  // SameText over whole 8-byte pieces of both (n > 0), the bytes past n
  // masked off.
  static bool SamePadded(const char* a, const char* b, size_t n) {
    uint64_t x, y;
    for (; n > 8; n -= 8, a += 8, b += 8) {
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      if (x != y) return false;
    }
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    const uint64_t mask = std::endian::native == std::endian::little ? ~uint64_t{0} >> (64 - 8 * n)
                                                                     : ~uint64_t{0} << (64 - 8 * n);
    return ((x ^ y) & mask) == 0;
  }
  void AddWordSlow(const char* word, size_t length, uint32_t short_hash, uint32_t hash,
                   uint32_t location);
  void* Allocate(size_t n);
  // Makes room for one more posting in the entry's array.
  void Grow(Entry* e);
  const Entry* Find(const char* word, size_t length) const;

  std::unique_ptr<Entry*[]> table_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<Entry*> entries_;  // every entry, in the order made
  char* pool_cursor_ = nullptr;
  char* pool_end_ = nullptr;
  std::vector<Qe4DocRecord> docs_;
};

// Short hash and bucket hash of a word.
void DocListHash(const char* word, size_t length, uint32_t* short_hash, uint32_t* hash);

}  // namespace lumora::idx
