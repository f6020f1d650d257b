// Data files: the document records of an index and the tables that find the
// document holding a location. Little-endian, no header.
//
// Base file "dat_X": records, each at a multiple of 16 bytes:
//   0   u16  data length L
//   2   u16  day number
//   4   8    location field: the document's first location
//   12  L    the data record
//   pad      zero bytes to the next multiple of 16
// A record occupies (L + 27) & ~15 bytes, (L + 27) >> 4 units.
//
// ".1": one 24-bit little-endian entry per document, the step to the next:
//   bits 0-13   next first location minus this one (1..16383)
//   bits 14-18  this document's size in units (0..31)
//   bits 19-23  next day minus this day, plus 16 (-16..15)
// The entry 0 means the step does not fit (the next document's values are in
// the next checkpoint); the last document's entry is always 0.
//
// ".2": checkpoints of 22 bytes:
//   0   u32  unit number of the document in the base file
//   4   u32  0
//   8   u16  day number
//   10  u32  number of the document's ".1" entry (within the data file)
//   14  8    location field: first location
// A checkpoint precedes a document's entry for the first step of a file,
// after an entry 0, and after 100 packed entries. Checkpoint numbers run on
// from one used data file to the next, so all checkpoints of the index are
// sorted by location.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "index/file/env.h"

namespace lumora::idx {

class XFile;

// A document's record as a data file holds it.
struct Qe4DocRecord {
  uint32_t first = 0;  // first location
  uint32_t end = 0;    // end location
  uint16_t day = 0;
  std::string data;  // at most 65535 bytes
};

constexpr size_t kRecordHeadSize = 12;
constexpr size_t kCheckpointSize = 22;
constexpr size_t kStepEntrySize = 3;
constexpr uint32_t kUnit = 16;
constexpr uint32_t kLocationStepLimit = 16384;
constexpr int kCheckpointEvery = 100;

inline uint32_t RecordUnits(uint32_t data_length) { return (data_length + 27) >> 4; }

inline uint32_t PackStep(uint32_t loc_step, uint32_t units, int day_step) {
  return loc_step | (units << 14) | (static_cast<uint32_t>(day_step + 16) << 19);
}

struct DataCheckpoint {
  uint32_t unit = 0;
  uint16_t day = 0;
  uint32_t entry = 0;
  uint32_t location = 0;
};

struct RecordHead {
  uint16_t length = 0;
  uint16_t day = 0;
  uint32_t location = 0;
};

// Writes documents to one data file's three files, appending to what the
// file held (its counters carried over).
class DocWriter {
 public:
  // The three files are made at the data file's paths (fault 1), first
  // copying `units` units, `entries` entries and `checkpoints` checkpoints
  // of the source paths (empty source: a new data file).
  DocWriter(const std::string& target, const std::string& source, uint32_t units, uint32_t entries,
            uint32_t checkpoints);
  // Writes the record (unless forced) and the previous document's step.
  void Write(const Qe4DocRecord* doc, bool force);
  // Flushes, syncs and renames the files into place; fault 3 on failure.
  void Close();
  uint32_t units() const { return units_; }
  uint32_t entries() const { return entries_; }
  uint32_t checkpoints() const { return checkpoints_; }

 private:
  std::unique_ptr<WFile> base_, steps_, cps_;
  uint16_t prev_day_ = 0;
  uint32_t entries_, units_, checkpoints_;
  uint32_t prev_first_ = 0, prev_units_ = 0;
  int countdown_ = 0;
  bool started_ = false;
};

// Reads a 12-byte record head; false at the end before its first field,
// fault 0 when the record is cut.
bool ReadRecordHead(XFile* f, RecordHead* h);
// Reads a 22-byte checkpoint; false when it cannot be read.
bool ReadCheckpoint(XFile* f, DataCheckpoint* cp);
// Decode the kCheckpointSize and kRecordHeadSize bytes at b.
void DecodeCheckpoint(const char* b, DataCheckpoint* cp);
void DecodeRecordHead(const char* b, RecordHead* h);

}  // namespace lumora::idx
