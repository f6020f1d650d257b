// A generated corpus for the search tests: documents added through the
// document layer, and the same documents kept in memory so that a test can
// compute a query's answer by scanning their words.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "index/documents/lms_AddDoc.h"

namespace lumora::idx::testing {

struct CorpusDoc {
  std::string name;
  int32_t time = 0;
  std::vector<std::string> words;  // body then title, one per location
  size_t title_begin = 0;          // title words are [title_begin, end)
  bool deleted = false;
  uint32_t last = 0;  // last location, found after the commit

  bool Has(const std::string& w) const;
  // Offsets of `w`, within [from, to).
  std::vector<size_t> At(const std::string& w, size_t from = 0, size_t to = SIZE_MAX) const;
  bool Phrase(const std::vector<std::string>& ws, size_t from = 0, size_t to = SIZE_MAX) const;
  // A position of a and of b within d of each other (ordered: a before b).
  bool Near(const std::string& a, const std::string& b, int d, bool ordered) const;
};

struct DocSpec {
  std::string name;
  int32_t time = 0;
  std::vector<std::string> body;
  std::vector<std::string> title;
};

class Corpus {
 public:
  explicit Corpus(const std::string& dir);
  ~Corpus();
  // Adds the documents and commits.
  void Add(const std::vector<DocSpec>& docs);
  // Deletes the named documents and commits.
  void Delete(const std::vector<std::string>& names);
  // Compacts the index into `tiers` tiers (deleted documents go).
  void Compact(int tiers);
  // A generated corpus of `n` documents (seeded, so always the same).
  static std::vector<DocSpec> Generate(int n);

  // The last locations of the live documents for which `pred` holds.
  std::set<uint32_t> Expected(const std::function<bool(const CorpusDoc&)>& pred) const;

  LmsContext* ctx() { return ctx_; }
  const std::vector<CorpusDoc>& docs() const { return docs_; }

 private:
  void FindLasts();
  LmsContext* ctx_ = nullptr;
  std::vector<CorpusDoc> docs_;
};

}  // namespace lumora::idx::testing
