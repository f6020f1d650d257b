// Word files, sub-index files, their writers and the sub-index reader.
//
// Posting integers are those of posting_coding.h.
//
// Word file (a slot's base file and its ".2"), entries sorted by word:
//   prefix   posting: 1 + bytes shared with the previous word (first: 1)
//   suffix   the remaining bytes and a 0 byte
//   first    posting: first location (base) or occurrence count (".2")
//   deltas   postings: each location minus the previous (base only; > 0)
//   end      the byte 0
// Words are at most 128 bytes.
//
// Sub-index file (".1" of the base file, ".3" of ".2"), checkpoints:
//   value        posting: a location of the word (".1") or its count (".3")
//   offset + 1   posting: 1 + the word-file offset just after that value
//   word         the whole word and a 0 byte
// After any 0 byte a checkpoint begins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "index/file/env.h"
#include "index/file/xstdio.h"
#include "index/format/location.h"

namespace lumora::idx {

class XFile;

// Checkpoint budget of the file-set writer and the flush.
constexpr int kCheckpointBudget = 2000;
constexpr int kCheckpointBudgetTier0 = 250;
constexpr int kWordCost = 30;

// iswf: writes a word file.
class WordWriter {
 public:
  // Takes the open file; `check` makes Close check the flush a second time.
  WordWriter(std::unique_ptr<WFile> f, bool check) : f_(std::move(f)), check_(check) {}
  // REQUIRES: words strictly ascending; values above 0 (fault 0 otherwise).
  void WriteWord(const std::string& word, uint32_t first);
  // REQUIRES: value above the last one (fault 0 otherwise).
  void WriteValue(uint32_t value);
  // WriteValue for each of values[0..n), in one pass.
  void WriteValues(const uint32_t* values, size_t n);
  // Appends postings already encoded, p[0..n): deltas that carry the last
  // value to `last`. REQUIRES: they are whole, nonzero postings (the
  // caller decoded them) and last above the last value when n > 0.
  void WriteEncoded(const char* p, size_t n, uint32_t last);
  // Ends the file; 0, or -1 when writing failed. The file is closed.
  int Close();
  uint64_t Tell() const { return f_->Tell() + used_; }
  const std::string& path() const { return f_->path(); }

 private:
  // Entries are gathered here and handed to the file in blocks: a posting
  // is a byte or two, too little for a call of its own.
  void Emit(const char* p, size_t n);
  void EmitPosting(uint32_t v);
  void Drain();

  std::unique_ptr<WFile> f_;
  bool check_;
  bool has_entry_ = false;
  uint32_t last_ = 0;
  std::string prev_;
  size_t used_ = 0;
  char buf_[4096];
};

// subiswf: writes a sub-index file.
class SubWriter {
 public:
  SubWriter(std::unique_ptr<WFile> f, bool check) : f_(std::move(f)), check_(check) {}
  void WriteCheckpoint(const std::string& word, uint32_t value, uint64_t offset);
  int Close();
  const std::string& path() const { return f_->path(); }

 private:
  std::unique_ptr<WFile> f_;
  bool check_;
};

struct SubTable;

// subisrf: finds a place in a word file through its sub-index. A
// sub-index file is decoded once per open descriptor and read from memory
// after that; one that does not decode whole is read from the file, which
// reports its faults where the reading meets them.
class SubReader {
 public:
  // Takes the stream; reads the first checkpoint.
  explicit SubReader(XFile* stream);
  ~SubReader();
  // Makes current the last checkpoint before (word, value); none: offset 0,
  // value kNoLocation, empty word. The next Next() reads the one after it.
  void Seek(const std::string& word, uint32_t value);
  // Reads the next checkpoint; at the end value is kNoLocation.
  void Next();
  // Closes the stream; -1 when a read error was met. Never faults.
  int Close();
  // A second reader standing where this one stands, on a duplicate of its
  // stream.
  SubReader* Fork() const;
  // A read error met so far, which Close would report.
  bool Failed() const;

  std::string word;
  uint32_t value = kNoLocation;
  uint64_t offset = 0;

 private:
  struct Unread {};
  SubReader(XFile* stream, Unread) : f_(stream) {}
  // Reads the checkpoint at the stream position; false at the end.
  bool ReadAt(std::string* w, uint32_t* v, uint64_t* off);
  void Take(size_t i);
  XFilePtr f_;  // null when reading from table_
  bool read_error_ = false;
  std::shared_ptr<const SubTable> table_;
  size_t next_ = 0;  // the table entry the next Next() takes
};

struct FileSetParts;

// Writes one slot's four files word by word: the base file through `base`
// (kept open for the caller), ".1", ".2" and ".3" at the paths given.
// `budget` is the postings checkpoint budget. Fault 1 when a file cannot be
// made, 3 when one fails at Close.
class FileSetWriter {
 public:
  FileSetWriter(WordWriter* base, const std::string& path1, const std::string& path2,
                const std::string& path3, int budget);
  ~FileSetWriter();
  FileSetWriter(const FileSetWriter&) = delete;
  FileSetWriter& operator=(const FileSetWriter&) = delete;

  // A word's locations, ascending: the first, the others, then its end.
  void Begin(const std::string& word, uint32_t first);
  void AppendValues(const std::string& word, const uint32_t* values, size_t n);
  void End(const std::string& word);
  // Closes ".1", ".2" and ".3".
  void Close();

 private:
  std::unique_ptr<FileSetParts> parts_;
};

// Writes what WriteFileSet (readers.h) writes from MakeWordMerge over the
// readers of two whole word files, `older` and `newer` (read from
// older_path and newer_path, named in faults), without reading them through
// word readers: a word's postings are copied as they are encoded wherever
// its older locations all lie below its newer ones, and decoded only to
// place checkpoints. Fault 4 naming the file when one does not decode.
void MergeFileSet(std::string_view older, const std::string& older_path, std::string_view newer,
                  const std::string& newer_path, WordWriter* base, const std::string& path1,
                  const std::string& path2, const std::string& path3, int budget);

// The whole content of a stream's file, or null (size 0) when it cannot be
// read.
struct WholeFile {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  std::string_view view() const { return {bytes.get(), size}; }
};
WholeFile ReadWholeFile(const XFile& f);

// Opens a durable writer or raises fault 1 naming the path.
std::unique_ptr<WFile> CreateOrFault(const std::string& path, bool sync = true);

}  // namespace lumora::idx
