// isrp_or, isrp_merge and isrp_sum: readers made of several readers.
// Equal locations in several parts are delivered once.
#include <algorithm>

#include "index/AIdxException.h"
#include "index/readers.h"
#include "index/word.h"

namespace lumora::idx {

namespace {

class Composite : public Isr {
 protected:
  int CloseOwn() override {
    int r = 0;
    for (Isr* p : parts_)
      if (IsrClose(p) != 0) r = -1;
    parts_.clear();
    return r;
  }
  std::vector<Isr*> parts_;
};

// The union of one word's postings over several readers.
class Union : public Composite {
 public:
  Union(const std::string& w, std::vector<Isr*> parts) {
    word = w;
    parts_ = std::move(parts);
    Recompute();
  }
  void NextWord() override {
    word.clear();
    current = kNoLocation;
  }
  int Seek(uint32_t target, uint32_t limit) override {
    if (target <= current) return 1;
    for (Isr* p : parts_)
      if (p->current < target) p->Seek(target, kNoLocation);
    previous = current;
    Recompute();
    return 1;
  }
  void Advance() override {
    if (current == kNoLocation) return;
    uint32_t left = current;
    for (Isr* p : parts_)
      if (p->current == left) p->Advance();
    previous = left;
    Recompute();
  }
  uint32_t Information() const override {
    uint32_t best = 0;
    for (Isr* p : parts_) {
      uint32_t v = p->Information();
      if (v != kNoLocation && v > best) best = v;
    }
    return best;
  }
  std::string Description() const override {
    std::string s = "or(" + word;
    for (Isr* p : parts_) s += "," + p->Description();
    return s + ")";
  }

 private:
  void Recompute() {
    current = kNoLocation;
    for (Isr* p : parts_) current = std::min(current, p->current);
  }
};

// Merges whole word streams: the smallest word of all parts, with the union
// of the locations of the parts that stand on it.
class WordMerge : public Composite {
 public:
  explicit WordMerge(std::vector<Isr*> parts) {
    parts_ = std::move(parts);
    TakeWord();
  }
  void NextWord() override {
    if (word.empty()) return;
    for (Isr* p : parts_)
      if (p->word == word) p->NextWord();
    TakeWord();
  }
  int Seek(uint32_t target, uint32_t limit) override {
    if (target <= current) return 1;
    for (Isr* p : OnWord())
      if (p->current < target) p->Seek(target, kNoLocation);
    previous = current;
    Recompute();
    return 1;
  }
  void Advance() override {
    if (current == kNoLocation) return;
    uint32_t left = current;
    for (Isr* p : OnWord())
      if (p->current == left) p->Advance();
    previous = left;
    Recompute();
  }
  uint32_t Information() const override { return previous; }
  std::string Description() const override { return "merge(" + word + ")"; }

 private:
  std::vector<Isr*> OnWord() const {
    std::vector<Isr*> v;
    for (Isr* p : parts_)
      if (!word.empty() && p->word == word) v.push_back(p);
    return v;
  }
  void TakeWord() {
    word.clear();
    bool any = false;
    for (Isr* p : parts_) {
      if (p->word.empty()) continue;
      if (!any || word_compare(p->word, word) < 0) word = p->word;
      any = true;
    }
    previous = kNoLocation;
    Recompute();
  }
  void Recompute() {
    current = kNoLocation;
    for (Isr* p : OnWord()) current = std::min(current, p->current);
  }
};

// Sums the one value per word of count readers.
class CountSum : public Composite {
 public:
  explicit CountSum(std::vector<Isr*> parts) {
    parts_ = std::move(parts);
    TakeWord();
  }
  void NextWord() override {
    if (word.empty()) return;
    for (Isr* p : parts_)
      if (p->word == word) p->NextWord();
    TakeWord();
  }
  int Seek(uint32_t target, uint32_t limit) override {
    if (target <= current) return 1;
    previous = current;
    current = kNoLocation;
    return 1;
  }
  void Advance() override {
    if (current == kNoLocation) return;
    previous = current;
    current = kNoLocation;
  }
  std::string Description() const override { return "sum(" + word + ")"; }

 private:
  void TakeWord() {
    word.clear();
    bool any = false;
    for (Isr* p : parts_) {
      if (p->word.empty()) continue;
      if (!any || word_compare(p->word, word) < 0) word = p->word;
      any = true;
    }
    previous = kNoLocation;
    if (!any) {
      current = kNoLocation;
      return;
    }
    uint64_t sum = 0;
    for (Isr* p : parts_)
      if (p->word == word && p->current != kNoLocation) sum += p->current;
    current = static_cast<uint32_t>(std::min<uint64_t>(sum, kNoLocation - 1));
  }
};

}  // namespace

Isr* MakeUnion(const std::string& word, std::vector<Isr*> readers) {
  if (readers.empty()) return MakeEmpty();
  if (readers.size() == 1) return readers[0];
  return new Union(word, std::move(readers));
}

Isr* MakeWordMerge(std::vector<Isr*> readers) {
  if (readers.empty()) return MakeEmpty();
  if (readers.size() == 1) return readers[0];
  return new WordMerge(std::move(readers));
}

Isr* MakeCountSum(std::vector<Isr*> readers) {
  if (readers.empty()) return MakeEmpty();
  return new CountSum(std::move(readers));
}

}  // namespace lumora::idx
