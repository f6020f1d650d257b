// Constructors of the index stream reader families (isr.h gives the rules
// they keep). Readers, streams and map references passed in are owned by
// the reader made from them, also when making it faults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/readers/isr.h"

namespace lumora::idx {

class LocMap;
class SubReader;
class WordWriter;
class XFile;

// isrpf. Takes the stream, the sub-index reader (may be null) and a
// reference on the map (may be null). With a sub-index it stands on the
// first word not below `word`; without, on the first word of the file.
IsrPtr OpenFileReader(XFile* stream, SubReader* sub, const std::string& word, LocMap* map);
// The readers OpenFileReader would give for each of `words` (in word order,
// REQUIRES: sub not null) that the file holds, null for the others, from
// one walk over the file instead of one search per word. Takes the stream,
// the sub-index reader and the map reference as OpenFileReader does. With
// `second`, it gets a second such reader for each word (null where out is).
std::vector<IsrPtr> OpenFileReaders(XFile* stream, SubReader* sub,
                                    const std::vector<std::string>& words, LocMap* map,
                                    std::vector<IsrPtr>* second = nullptr);

// A file reader kept between look-ups (OpenFileReader's, with a sub-index):
// MoveFileReader stands it on the first word not below `word`, where
// OpenFileReader on new streams of the same files would stand, reading on
// from where it stands when the word lies ahead before the next checkpoint.
void MoveFileReader(Isr* r, const std::string& word);
// The state of a kept reader that a look-up may borrow.
struct LentSlot {
  Isr* reader = nullptr;
  bool lent = false;     // a lent reader of it is open
  bool faulted = false;  // a fault or read error met it: not to be used again
};
// A reader of the kept file reader `r` that leaves it open when deleted,
// and marks `slot` lent while it lives; its status() is `r`'s.
IsrPtr LendFileReader(Isr* r, LentSlot* slot);

// isrp_or: one word over several readers; 0 readers give an empty reader,
// 1 is returned itself.
IsrPtr MakeUnion(const std::string& word, std::vector<IsrPtr> readers);
// qe4_isr_merge: merges whole word streams.
IsrPtr MakeWordMerge(std::vector<IsrPtr> readers);
// isrp_sum: sums the one value per word of count streams.
IsrPtr MakeCountSum(std::vector<IsrPtr> readers);
// isrp_null families.
IsrPtr MakeEmpty();
IsrPtr MakeSingle(const std::string& word, uint32_t location);
IsrPtr MakeAllLocations(const std::string& word);
// isr_not: the locations 1, 2, 3 ... that the inner reader lacks.
IsrPtr MakeComplement(IsrPtr inner);
// isr_delete: inner in former numbering, shown compacted without the
// locations of deleted documents. Takes a reference on the map.
IsrPtr MakeDeletionFilter(IsrPtr inner, LocMap* map);

// isrand: pos(a) <= pos(b) + d, pos being the current location, or for a
// flagged term (second list only) the last location it has passed.
struct Constraint {
  int a = 0, b = 0;
  bool flag_a = false, flag_b = false;
  int kind = 0;  // 1: a is required
  bool b_required = false;
  int32_t d = 0;
};
class Conjunction;
// Terms are numbered through `first` then `second`; `driver` is a term
// number. Fault 0 on a bad index.
IsrPtr MakeConjunction(int driver, std::vector<IsrPtr> first, std::vector<IsrPtr> second,
                       std::vector<Constraint> constraints);

// Writes one slot's four files (FileSetWriter, word_file.h) from a word
// reader's words and locations.
void WriteFileSet(Isr* reader, WordWriter* base, const std::string& path1, const std::string& path2,
                  const std::string& path3, int budget);

}  // namespace lumora::idx
