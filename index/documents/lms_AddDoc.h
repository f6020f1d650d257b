// The document layer: turns the index core's word store into a document
// store. Each document gets a run of consecutive locations [start, last];
// special words identify it (word.h, doc_words.h, fingerprint.h):
//   at start:  " I<fingerprint>", " T<time>", the date words, any
//              " - BEGBIG16 - " (documents of 16385 locations or more)
//   at last:   " - ENDDOC - " (the document's key), any " - BIGEND16 - ",
//              later " - DELETED - " when it is deleted
// and one stored record per document, at most kMaxRecord bytes, in the
// record encoder's layout (little-endian, scalars aligned to their size
// from the record's start, padding zero):
//   0      i32  time the caller gave
//   4      u32  name length N
//   8      N    name (the object handle bytes)
//   pad to 4
//          u32  data length D (0 when no data was set)
//          D    the caller's data record
//
// Codes: 0 success; 1 out of memory, 3 not open for writing, 6 a reader
// failed to close, 9 attribute name too long, 10 stored record unreadable,
// 11 absent, 12 batch not created, 13 no document open / one already open,
// 14 present and unchanged, 15 not open, 16-18 commit steps failed, 20 and
// 21 stored record full, 23 propagation step failed, 27 present with
// another time, 29 no more documents, 30 buffer too small, 34 not opened
// for reading.
//
// Not re-entrant on one context; the library interface serialises calls.
// New documents are invisible to look-ups until the next commit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "index/export.h"

namespace lumora::idx {

class DocList;
class Isr;
struct Qe4Handle;
struct Qe4DocPlace;
struct Qe4RecordBlock;
struct Qe4Instance;

constexpr uint32_t kMaxRecord = 4096;
constexpr size_t kMaxAttributeName = 122;
constexpr uint32_t kBigDocument = 16384;
constexpr uint32_t kNoDocument = 0xFFFFFFFF;

// Mode bits of lms_BeginDoc.
constexpr int kRefuseUnchanged = 1;
constexpr int kRefuseAbsent = 2;
constexpr int kKeepOtherTimes = 4;

enum LmsCode : int {
  kLmsOk = 0,
  kLmsNoMemory = 1,
  kLmsNotWritable = 3,
  kLmsReaderFailed = 6,
  kLmsNameTooLong = 9,
  kLmsBadRecord = 10,
  kLmsAbsent = 11,
  kLmsNoBatch = 12,
  kLmsDocState = 13,
  kLmsUnchanged = 14,
  kLmsNotOpen = 15,
  kLmsAddBatchFailed = 16,
  kLmsCommitFailed = 17,
  kLmsReopenFailed = 18,
  kLmsDataFull = 20,
  kLmsNameFull = 21,
  kLmsPropagateFailed = 23,
  kLmsOtherTime = 27,
  kLmsNoMore = 29,
  kLmsBufferSmall = 30,
  kLmsNotReadable = 34,
};

struct LmsContext {
  LmsContext();
  ~LmsContext();

  Qe4Handle* engine = nullptr;
  std::unique_ptr<DocList> batch;
  uint32_t current_start = kNoDocument;
  int32_t current_time = 0;
  char record[kMaxRecord];
  uint32_t record_used = 0;
  bool open = false;
  bool created = false;
  bool writable = false;
  bool data_set = false;
  // One past the highest location of the open document's text words.
  uint32_t words_end = 0;
  char pending[128] = {};
  uint32_t pending_length = 0;
  bool pending_8bit = false;
  bool pending_upper = false;
};

// A decoded stored record.
struct LmsDocRecord {
  int32_t time = 0;
  std::string name;
  std::string data;
};

struct LmsFind;

// mode "r", "rw" or "rw+" ("rw+" always starts from empty files).
TIV_IDX_EXPORT int lms_OpenIndex(const std::string& folder, const char* mode, int tiers,
                                 LmsContext** out);
TIV_IDX_EXPORT void lms_CloseIndex(LmsContext* ctx);
// Brings a context to the index's current generation: reopened when a
// commit has made another generation current since it last read it; a
// context that is current keeps its open files and what it decoded from
// them. 0, or 34 when the index can no longer be read. REQUIRES: no search
// or look-up of the context under way.
TIV_IDX_EXPORT int lms_RefreshIndex(LmsContext* ctx);
TIV_IDX_EXPORT int lms_FindDoc(LmsContext* ctx, const void* name, uint32_t length, int32_t time);
TIV_IDX_EXPORT int lms_BeginDoc(LmsContext* ctx, const void* name, uint32_t length, int32_t time,
                                int mode);
TIV_IDX_EXPORT int lms_DeleteDoc(LmsContext* ctx, const void* name, uint32_t length,
                                 uint32_t* count);
TIV_IDX_EXPORT int lms_SetDocData(LmsContext* ctx, const void* data, uint16_t length);
TIV_IDX_EXPORT int lms_AddWords(LmsContext* ctx, const char* text, uint32_t length, uint32_t offset,
                                uint32_t* count);
TIV_IDX_EXPORT int lms_AddAttribute(LmsContext* ctx, const char* name, uint32_t first,
                                    uint32_t end);
TIV_IDX_EXPORT int lms_AddLiteral(LmsContext* ctx, const char* word, uint32_t offset);
TIV_IDX_EXPORT int lms_EndDoc(LmsContext* ctx, uint32_t* count);
TIV_IDX_EXPORT int lms_Commit(LmsContext* ctx, int merge);
TIV_IDX_EXPORT int lms_Compact(LmsContext* ctx, int tiers, int* progress);

// Enumeration of the live documents; pattern "*" takes all.
TIV_IDX_EXPORT int lms_FindFirst(LmsContext* ctx, const char* pattern, LmsFind** out,
                                 uint32_t* count);
TIV_IDX_EXPORT int lms_FindNext(LmsFind* find);
// Copies of the current document's fields; *length is always set.
TIV_IDX_EXPORT int lms_FindName(LmsFind* find, char* buffer, uint32_t size, uint32_t* length);
TIV_IDX_EXPORT int lms_FindData(LmsFind* find, char* buffer, uint32_t size, uint32_t* length);
TIV_IDX_EXPORT int32_t lms_FindTime(LmsFind* find);
TIV_IDX_EXPORT void lms_FindClose(LmsFind* find);

// The stored record of the document holding `location`: in place when its
// data file is held in memory, else copied into `first` (kMaxRecord
// bytes) or, when longer, into `longer`. `known` and `block` as
// qe4_doc_record takes them.
TIV_IDX_EXPORT int lms_RecordBytes(Qe4Instance* inst, uint32_t location, const Qe4DocPlace* known,
                                   char* first, std::string* longer, std::string_view* bytes,
                                   Qe4RecordBlock* block = nullptr);
// Reads and decodes the stored record of the document holding `location`.
TIV_IDX_EXPORT int lms_ReadDocRecord(Qe4Instance* inst, uint32_t location, LmsDocRecord* out);
// Decodes a stored record; false when it is malformed.
bool DecodeDocRecord(std::string_view raw, LmsDocRecord* out);
// The same, the fields left in `raw`.
bool DecodeDocFields(std::string_view raw, int32_t* time, std::string_view* name,
                     std::string_view* data);

}  // namespace lumora::idx
