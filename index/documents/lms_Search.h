// The document layer's search object: runs the query driver (qe4query.h)
// on a read snapshot held until the search ends, and reads results back
// with their stored records.
//
// Codes (as lms_AddDoc.h): 0 success, 1 out of memory, 10 stored record
// unreadable, 15 index not open, 25 bad result limit, 26 index out of
// range, 31 / 32 / 33 the driver's syntax error / expression too long /
// bad expression (the search object then exists, with no results).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "index/documents/lms_AddDoc.h"
#include "index/export.h"
#include "index/query/qe4query.h"

namespace lumora::idx {

constexpr int kLmsBadLimit = 25;
constexpr int kLmsOutOfRange = 26;
constexpr int kLmsSyntax = 31;
constexpr int kLmsTooLong = 32;
constexpr int kLmsBadExpression = 33;
constexpr uint32_t kNextResult = 0xFFFFFFFF;

// A loaded result's stored record: its fields lie in the data file held in
// memory, or in the search's own copy of the record.
struct LmsResultRecord {
  int32_t time = 0;
  std::string_view name;
  std::string_view data;
};

struct LmsSearch {
  LmsContext* ctx = nullptr;
  Qe4Instance* snapshot = nullptr;  // read snapshot, released by lms_EndSearch
  Qe4Result result;
  Qe4Error error;
  uint32_t loaded = kNextResult;  // index of the result loaded last
  LmsResultRecord record;         // that result's stored record
  std::string copy;               // its bytes, when its data file is not in memory
  float score = 0;                // that result's score, 0..1
  int retry = 0;
};

// `*search` is set whenever the code is 0, 31, 32 or 33; end it with
// lms_EndSearch.
TIV_IDX_EXPORT int lms_StartSearch(LmsContext* ctx, const std::string& r, const std::string& e,
                                   int32_t limit, int32_t* matches, int32_t* results,
                                   int32_t* terms, LmsSearch** search);
// Loads result `index` (kNextResult: the one after the loaded one).
TIV_IDX_EXPORT int lms_GetResult(LmsSearch* search, uint32_t index);
// The term's text and count (negated for a term not used for ranking).
TIV_IDX_EXPORT int lms_GetTerm(LmsSearch* search, uint32_t index, std::string* text,
                               int32_t* count);
TIV_IDX_EXPORT void lms_EndSearch(LmsSearch* search);

}  // namespace lumora::idx
