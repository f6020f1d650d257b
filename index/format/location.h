// Locations and their text and binary forms, and the location map.
//
// A location is the 32-bit number that orders every stored word of the
// index; 0 and kNoLocation (0xFFFFFFFF, larger than every location) are
// never locations.
//
// Location text: "%lu", or "$" for kNoLocation. Parsing takes "$" as
// kNoLocation, else the leading decimal digits (none: 0).
// Location field: 8 bytes, the location little-endian then four zero bytes;
// read back as the low 32 bits.
//
// Map file "locmap": 16-byte entries, no header, ascending in both columns:
//   0  8  compacted start c (location field)
//   8  8  former start f (location field)
// From c up to the next entry's c, compacted x stands for former x + (f - c).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumora::idx {

class XFile;
class WFile;

constexpr uint32_t kNoLocation = 0xFFFFFFFF;
constexpr size_t kLocationFieldSize = 8;
constexpr size_t kMapEntrySize = 16;

std::string LocationToText(uint32_t loc);
// Parses at *cursor and moves it past what it used.
uint32_t TextToLocation(const char** cursor);
uint32_t TextToLocation(const std::string& text);

// kNoLocation at the end of the stream.
uint32_t ReadLocationField(XFile* f);
void WriteLocationField(WFile* f, uint32_t loc);
void PutLocationField(std::string* dst, uint32_t loc);
void WriteMapEntry(WFile* f, uint32_t compacted, uint32_t former);

// The loaded location map; shared by reference count.
class LocMap {
 public:
  struct Entry {
    uint32_t c, f;
  };
  // Reads the whole stream (fault 0 when its size is not a multiple of 16),
  // closes it (fault 4 when that fails).
  static LocMap* Load(XFile* stream);
  static LocMap* FromEntries(std::vector<Entry> entries);

  // Former location of compacted x.
  uint32_t map(uint32_t x) const;
  int entry(size_t i, uint32_t* c, uint32_t* f) const;
  // Index of the last entry with c (f) at or below *c (*f), filling both;
  // -1 and (0, 0) when there is none.
  long find_by_compacted(uint32_t* c, uint32_t* f) const;
  long find_by_former(uint32_t* c, uint32_t* f) const;
  // -1 when the file had a read error when loaded. Frees at count 0.
  int release();
  bool read_error() const { return read_error_; }
  LocMap* add_reference();
  size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }
  // Compacted numbering of former x: x less the shift of the entry whose
  // former start is the last at or below x (none: no shift), never beyond
  // the next entry's compacted start.
  uint32_t to_compacted(uint32_t x) const;

 private:
  LocMap() = default;
  std::mutex mu_;
  int refs_ = 1;  // guarded by mu_
  bool read_error_ = false;
  std::vector<Entry> entries_;
};

// Owns one reference on a map.
struct LocMapUnref {
  void operator()(LocMap* m) const { m->release(); }
};
using LocMapRef = std::unique_ptr<LocMap, LocMapUnref>;

}  // namespace lumora::idx
