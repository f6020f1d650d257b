// What each engine's benchmark program shares: the command line, the timed
// indexing loop over the corpus and the timed query loop over the fixed
// query set, and the "key value" lines the driver reads back.
//
//   <program> index <corpus> <folder>
//     prints: docs N / text_bytes B / seconds S / cpu_seconds C (engine
//     time only, on the clock and in CPU over every thread: reading the
//     corpus and converting its text are not counted)
//   <program> query <folder> <queries> <repeats>
//     prints per query: query <i> <median ms> <result count> <median CPU ms>
//   <program> results <folder> <queries>
//     prints per query: query <i> <result count>, then one line per result
//     read, "  <stored name>" (sides that keep names only), so that two
//     builds of one engine can be compared result by result
//
// Single-threaded on every side; the index stays open for all queries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/corpus.h"

namespace bench {

// One query of the fixed set: its class (word, and, or, phrase, near,
// wildcard) and its words in lower case; each engine writes it in its own
// syntax. A wildcard query has one word, the prefix.
struct Query {
  std::string cls;
  std::vector<std::string> words;
};

// Lines "<class> <word> <word>..."; blank lines and "#" comments skipped.
std::vector<Query> LoadQueries(const std::string& path);

std::string Join(const std::vector<std::string>& words, const char* between);

class Engine {
 public:
  virtual ~Engine() = default;

  // Indexing, timed from BeginIndex to the end of EndIndex.
  virtual void BeginIndex(const std::string& folder) = 0;
  // Untimed: turns the corpus text into what AddDocument takes.
  virtual void Prepare(CorpusDoc* doc) {}
  virtual void AddDocument(const CorpusDoc& doc) = 0;
  // Final commit and close.
  virtual void EndIndex() = 0;

  // Queries: the index is opened once, untimed.
  virtual void OpenForQueries(const std::string& folder) = 0;
  // Runs one query and reads its first results (up to 200, each one's
  // stored name); returns the engine's count of matching documents.
  virtual uint64_t RunQuery(const Query& query) = 0;

  // When set, RunQuery appends to it the stored names of the results it
  // reads.
  std::vector<std::string>* names = nullptr;
};

// The program's main: runs the mode the command line names. Exit 0 on
// success, 1 on a failure (printed on stderr), 2 on a bad command line.
int BenchMain(int argc, char** argv, Engine* engine);

// How many results each side reads per query.
inline constexpr int kResultsRead = 200;

}  // namespace bench
