// qtree_exec: compiles a query tree into one index stream reader whose
// locations are the last locations of the matching documents, ascending.
// Deleted documents (" - DELETED - " at their end) never match.
//
// Matching, per document [start, last]:
//   KEYWORD, DATE, date range  the word(s) occur; positions are theirs
//   any                        always; every location is a position
//   PHRASE                     the non-gap children at consecutive
//                              locations; positions are the first child's
//   NOT                        the child does not occur; positions are the
//                              locations where the child has none
//   AND / OR                   all / one of the children; positions merged
//   NEAR d                     a position of each child within d (10 when
//                              unset) of each other, either order
//   BEFORE d                   a position of the first child below one of
//                              the second (and within d when d >= 1)
//   field                      the child inside one attribute range of
//                              the name (" [name" ... the next " ]name")
// Documents are found by the index core's document table; each leaf keeps
// its own reader and jumps to the next document that may match.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/query/query_tree.h"
#include "index/readers/isr.h"

namespace lumora::idx {

struct Qe4Instance;

// The document [start, last] holding a location.
struct DocRange {
  uint32_t start = 0;
  uint32_t last = 0;
};
bool FindDocRange(Qe4Instance* inst, uint32_t location, DocRange* range);

class Matcher {
 public:
  virtual ~Matcher() = default;
  // The last location of the first document, starting at or after the
  // document start `from`, in which this may match; kNoLocation when none.
  virtual uint32_t NextDoc(uint32_t from) = 0;
  // A location in that document, at or after `from` (kNoLocation when
  // none): its document's end is NextDoc(from). By default the end itself;
  // a word gives its own location, so that an OR looks up one document
  // for all its words.
  virtual uint32_t NextPlace(uint32_t from) { return NextDoc(from); }
  // Whether this matches within [lo, hi] (ascending calls); fills the
  // positions, ascending and unique, when `pos` is given.
  virtual bool Eval(uint32_t lo, uint32_t hi, std::vector<uint32_t>* pos) = 0;
  virtual std::string Description() const = 0;
  // 0, or -1 once a reader of this matcher has met a read error.
  virtual int status() const { return 0; }
  // The document whose end NextDoc last gave as `last`, when the matcher
  // looked it up on the way; false when not known.
  virtual bool FoundDoc(uint32_t /*last*/, DocRange* /*range*/) const { return false; }
  // Told by a document walk that asks for no positions and calls Eval only
  // for the documents NextDoc gives: NextDoc may then pass documents that
  // hold the parts but no match.
  virtual void DocumentsOnly() {}
};

// Readers a query opens ahead for its expression: the ranking terms are
// read first and, for each word that a keyword of the expression also
// reads, leave a second reader from the same look-up here; the keyword's
// leaf takes it instead of looking the word up again. One query's, on one
// thread.
class SpareReaders {
 public:
  SpareReaders() = default;
  SpareReaders(const SpareReaders&) = delete;
  SpareReaders& operator=(const SpareReaders&) = delete;

  // The words of `root`'s keywords become the wanted ones.
  void WantWordsOf(const QNode* root);
  bool Wanted(const std::string& word) const { return wanted_.count(word) != 0; }
  // Keeps `r` (owned from now on) for `word`; closes it when the word is
  // not wanted or has a reader kept already.
  void Put(const std::string& word, IsrPtr r);
  // The reader kept for `word`, handed to the caller, or null.
  IsrPtr Take(const std::string& word);
  // Closes the readers not taken.
  void Clear() { kept_.clear(); }

 private:
  std::unordered_set<std::string> wanted_;
  std::unordered_map<std::string, IsrPtr> kept_;
};

// A leaf over the reader that `open` makes (called again when a leaf must
// read a range twice).
std::unique_ptr<Matcher> MakeReaderLeaf(Qe4Instance* inst, std::string name,
                                        std::function<IsrPtr()> open);
// A phrase of matchers (null entries are gaps).
std::unique_ptr<Matcher> MakePhraseMatcher(Qe4Instance* inst,
                                           std::vector<std::unique_ptr<Matcher>> parts);
// Compiles a node (not the root) into a matcher; keywords take their
// first reader from `spares` when it holds one.
std::unique_ptr<Matcher> CompileNode(Qe4Instance* inst, const QNode* node,
                                     SpareReaders* spares = nullptr);

// Reader over the documents that `m` matches (last locations).
Isr* MakeDocumentReader(Qe4Instance* inst, std::unique_ptr<Matcher> m);
// Reader over the positions at which `m` matches, document by document.
Isr* MakePositionReader(Qe4Instance* inst, std::unique_ptr<Matcher> m);

// The reader of a whole query tree (its root or any node).
Isr* qtree_exec(Qe4Instance* inst, const QNode* root, SpareReaders* spares = nullptr);

}  // namespace lumora::idx
