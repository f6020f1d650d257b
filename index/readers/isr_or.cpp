// isrp_or, isrp_merge and isrp_sum: readers made of several readers.
// Equal locations in several parts are delivered once.
#include <algorithm>

#include "index/AIdxException.h"
#include "index/format/word.h"
#include "index/readers/readers.h"

namespace lumora::idx {

namespace {

class Composite : public Isr {
 public:
  int status() const override {
    for (const Isr* p : parts_)
      if (p->status() != 0) return -1;
    return 0;
  }

 protected:
  explicit Composite(std::vector<IsrPtr> parts) : owned_(std::move(parts)) {
    parts_.reserve(owned_.size());
    for (const IsrPtr& p : owned_) parts_.push_back(p.get());
  }
  std::vector<IsrPtr> owned_;
  std::vector<Isr*> parts_;  // owned_, unowned for the walks
};

// The union of one word's postings over several readers. The live parts
// (current not kNoLocation) form a binary min-heap by current location;
// bound_ caches the smaller current of the top's two children, so that a
// step whose top stays at or below it touches that one part only.
class Union : public Composite {
 public:
  Union(const std::string& w, std::vector<IsrPtr> parts) : Composite(std::move(parts)) {
    word = w;
    for (Isr* p : parts_)
      if (p->current != kNoLocation) heap_.push_back(p);
    for (size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
    Settle();
  }
  void NextWord() override {
    word.clear();
    heap_.clear();
    current = kNoLocation;
  }
  int Seek(uint32_t target, uint32_t limit) override {
    if (target <= current) return 1;
    const uint32_t was = current;
    bool moved = false;
    while (!heap_.empty() && heap_[0]->current < target) {
      Isr* top = heap_[0];
      if (top->Seek(target, limit) == 0) {
        // Nothing up to the limit in the top, and the rest lie above it.
        if (bound_ > limit && !moved) return 0;
        top->Seek(target, kNoLocation);
      }
      moved = true;
      if (top->current != kNoLocation && top->current <= bound_) break;
      FixTop();
    }
    previous = was;
    Settle();
    return 1;
  }
  void Advance() override {
    if (current == kNoLocation) return;
    uint32_t left = current;
    // Equal locations in several parts are delivered once.
    while (!heap_.empty() && heap_[0]->current == left) {
      heap_[0]->Advance();
      FixTop();
    }
    previous = left;
    Settle();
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
    std::string s = "or(";
    s += word;
    for (Isr* p : parts_) {
      s += ',';
      s += p->Description();
    }
    return s + ")";
  }

 private:
  // Restores the heap after the top moved; drops it when it is exhausted.
  void FixTop() {
    if (heap_[0]->current == kNoLocation) {
      heap_[0] = heap_.back();
      heap_.pop_back();
    }
    if (!heap_.empty()) SiftDown(0);
    Settle();
  }
  void SiftDown(size_t i) {
    const size_t n = heap_.size();
    for (;;) {
      size_t l = 2 * i + 1, m = i;
      if (l < n && heap_[l]->current < heap_[m]->current) m = l;
      if (l + 1 < n && heap_[l + 1]->current < heap_[m]->current) m = l + 1;
      if (m == i) return;
      std::swap(heap_[i], heap_[m]);
      i = m;
    }
  }
  void Settle() {
    current = heap_.empty() ? kNoLocation : heap_[0]->current;
    bound_ = kNoLocation;
    if (heap_.size() > 1) bound_ = heap_[1]->current;
    if (heap_.size() > 2) bound_ = std::min(bound_, heap_[2]->current);
  }

  std::vector<Isr*> heap_;  // live parts, a min-heap by current
  uint32_t bound_ = kNoLocation;
};

// Merges whole word streams: the smallest word of all parts, with the union
// of the locations of the parts that stand on it. Parts change words only
// through NextWord, so the parts on the word are found once per word.
class WordMerge : public Composite {
 public:
  explicit WordMerge(std::vector<IsrPtr> parts) : Composite(std::move(parts)) { TakeWord(); }
  void NextWord() override {
    if (word.empty()) return;
    for (Isr* p : on_word_) p->NextWord();
    TakeWord();
  }
  int Seek(uint32_t target, uint32_t limit) override {
    if (target <= current) return 1;
    for (Isr* p : on_word_)
      if (p->current < target) p->Seek(target, kNoLocation);
    previous = current;
    Recompute();
    return 1;
  }
  void Advance() override {
    if (current == kNoLocation) return;
    uint32_t left = current;
    previous = left;
    if (on_word_.size() == 1) {
      on_word_[0]->Advance();
      current = on_word_[0]->current;
      return;
    }
    for (Isr* p : on_word_)
      if (p->current == left) p->Advance();
    Recompute();
  }
  size_t Take(uint32_t* out, size_t max, uint32_t below) override {
    size_t n = 0;
    while (n < max) {
      // The lowest part's run below every other part's current is this
      // reader's run; a location two parts share goes by Advance.
      Isr* low = nullptr;
      uint32_t second = kNoLocation;
      for (Isr* p : on_word_) {
        if (low == nullptr || p->current < low->current) {
          if (low != nullptr) second = std::min(second, low->current);
          low = p;
        } else {
          second = std::min(second, p->current);
        }
      }
      if (low == nullptr || low->current >= below) break;
      if (low->current == second) {
        out[n++] = current;
        Advance();
        continue;
      }
      n += low->Take(out + n, max - n, std::min(second, below));
      Recompute();
    }
    if (n > 0) previous = out[n - 1];
    return n;
  }
  uint32_t Information() const override { return previous; }
  std::string Description() const override { return "merge(" + word + ")"; }

 private:
  void TakeWord() {
    const Isr* least = nullptr;
    for (const Isr* p : parts_) {
      if (p->word.empty()) continue;
      if (least == nullptr || word_compare(p->word, least->word) < 0) least = p;
    }
    if (least == nullptr)
      word.clear();
    else
      word = least->word;
    on_word_.clear();
    if (!word.empty())
      for (Isr* p : parts_)
        if (p->word == word) on_word_.push_back(p);
    previous = kNoLocation;
    Recompute();
  }
  void Recompute() {
    current = kNoLocation;
    for (const Isr* p : on_word_) current = std::min(current, p->current);
  }

  std::vector<Isr*> on_word_;  // the parts whose word is `word`
};

// Sums the one value per word of count readers.
class CountSum : public Composite {
 public:
  explicit CountSum(std::vector<IsrPtr> parts) : Composite(std::move(parts)) { TakeWord(); }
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
    // The lowest word is found first and copied once.
    const Isr* low = nullptr;
    for (const Isr* p : parts_) {
      if (p->word.empty()) continue;
      if (low == nullptr || word_compare(p->word, low->word) < 0) low = p;
    }
    previous = kNoLocation;
    if (low == nullptr) {
      word.clear();
      current = kNoLocation;
      return;
    }
    word = low->word;
    uint64_t sum = 0;
    for (Isr* p : parts_)
      if (p->word == word && p->current != kNoLocation) sum += p->current;
    current = static_cast<uint32_t>(std::min<uint64_t>(sum, kNoLocation - 1));
  }
};

}  // namespace

IsrPtr MakeUnion(const std::string& word, std::vector<IsrPtr> readers) {
  if (readers.empty()) return MakeEmpty();
  if (readers.size() == 1) return std::move(readers[0]);
  return std::make_unique<Union>(word, std::move(readers));
}

IsrPtr MakeWordMerge(std::vector<IsrPtr> readers) {
  if (readers.empty()) return MakeEmpty();
  if (readers.size() == 1) return std::move(readers[0]);
  return std::make_unique<WordMerge>(std::move(readers));
}

IsrPtr MakeCountSum(std::vector<IsrPtr> readers) {
  if (readers.empty()) return MakeEmpty();
  return std::make_unique<CountSum>(std::move(readers));
}

}  // namespace lumora::idx
