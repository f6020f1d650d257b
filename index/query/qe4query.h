// The query driver (qe4query): a Boolean expression e in the query language
// chooses the documents, ranking words r order them. Either may be empty.
//
// Ranking terms are r's words (wildcards allowed), quoted phrases and
// parenthesised expressions, each optionally followed by "#" and a count.
// A term's weight is L(N) - L(count) (L: log_code, N: the index's highest
// location). A document scores, for each term found in it at location x:
// the weight, plus 8t (and 8t more) for a heavy term (weight >= t, the
// second-highest weight) within 32 (3) locations of the first heavy term
// met, times 5 in the document's first 8 locations, 4 in its first 32, else
// 1.5 when the term occurs again. The best `limit` documents come back by
// score, highest first, later documents first among equal scores. Scores
// divided by the normaliser (the highest score a document can reach) give
// the shown score, 0..1000.
//
// All counts and products are computed in 64 bits.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "index/core/index_core.h"
#include "index/export.h"

namespace lumora::idx {

class Isr;
class PrefixListings;
class SpareReaders;
struct Qe4Instance;

// Term flags; they are reported to callers and must not change.
constexpr uint32_t kTermUnused = 1;
constexpr uint32_t kTermExact = 2;
constexpr uint32_t kTermGiven = 4;
constexpr uint32_t kTermPhrase = 8;

constexpr int kMaxRankingTerms = 101;
constexpr size_t kMaxGroupLength = 500;
constexpr size_t kMaxTermWord = 128;

// Driver results.
constexpr int kQueryOk = 0;
constexpr int kQuerySyntax = -2;
constexpr int kQueryTooLong = -3;
constexpr int kQueryBadExpression = -4;

struct Qe4ResultTerm {
  std::string text;
  uint32_t flags = 0;
  int32_t count = 0;
};

struct Qe4Result {
  int32_t matches = 0;
  int32_t terms = 0;
  bool exact = false;
  bool stopped = false;  // never set: no time limit is applied
  int32_t normaliser = 0;
  // (score, last location of the document)
  std::vector<std::pair<int32_t, uint32_t>> results;
  // Where each result's document lies, as ranking found it (file -1 where
  // not known); empty when ranking did not look documents up.
  std::vector<Qe4DocPlace> places;
  int32_t limit = 0;
  std::vector<Qe4ResultTerm> term_list;
  // The search's work in steps, which grow with the index's text and not
  // with the machine: the words listed under the expression's wildcard
  // prefixes, and the moves (seeks and advances) of the term and expression
  // readers while documents were found and ranked.
  uint64_t words_listed = 0;
  uint64_t reader_moves = 0;
};

struct Qe4Error {
  int code = 0;
  std::string text;  // at most 100 bytes
};

// Runs a search on a read snapshot. Returns 0, or kQuerySyntax (with the
// parser's messages), kQueryTooLong, kQueryBadExpression; on failure the
// result is empty. `flags` and `time_limit` are accepted and unused.
TIV_IDX_EXPORT int qe4query(const std::string& r, const std::string& e, int32_t limit, int flags,
                            Qe4Instance* inst, int time_limit, Qe4Result* out, Qe4Error* error);

// The score shown to callers: score * 1000 / normaliser, within 0..1000
// (0 when the normaliser is 0).
TIV_IDX_EXPORT int32_t qe4_shown_score(int32_t score, int32_t normaliser);

// A word term's reader: the word, or the union of up to 50 words a
// wildcard ("*", three bytes of prefix at least) stands for. Null when
// the count is 0 or reaches `limit` (whole words) or exceeds it
// (wildcards); *count gets the count. A wildcard's prefix is taken from
// `listings` when it has been listed there. Each word opened that `spares`
// wants gets a second reader kept there; `opened`, when given, gets the
// words the reader reads.
Isr* WordTermReader(Qe4Instance* inst, const std::string& w, int64_t* count, uint64_t limit,
                    const PrefixListings* listings = nullptr, SpareReaders* spares = nullptr,
                    std::vector<std::string>* opened = nullptr);

// Estimates the locations of a reader from three windows of [0, N]; sets
// *exact when the whole range was read.
int64_t EstimateCount(Isr* r, uint32_t n, bool* exact);

}  // namespace lumora::idx
