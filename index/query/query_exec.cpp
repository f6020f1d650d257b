// Compiling query trees into document and position readers (query_exec.h
// gives the matching rules).
#include "index/query/query_exec.h"

#include <algorithm>
#include <iterator>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/format/doc_words.h"
#include "index/format/word.h"
#include "index/query/query_chars.h"
#include "index/readers/readers.h"

namespace lumora::idx {

namespace {

using Positions = std::vector<uint32_t>;

void Merge(Positions* into, const Positions& more) {
  Positions out;
  out.reserve(into->size() + more.size());
  std::set_union(into->begin(), into->end(), more.begin(), more.end(), std::back_inserter(out));
  into->swap(out);
}

// The end of the document holding `from`, or kNoLocation.
uint32_t DocEnd(Qe4Instance* inst, uint32_t from) {
  DocRange r;
  if (from == kNoLocation || !FindDocRange(inst, from, &r)) return kNoLocation;
  return r.last;
}

class ReaderLeaf : public Matcher {
 public:
  ReaderLeaf(Qe4Instance* inst, std::string name, std::function<IsrPtr()> open)
      : inst_(inst), name_(std::move(name)), open_(std::move(open)), r_(open_()) {}

  uint32_t NextPlace(uint32_t from) override {
    if (r_->current < from) r_->Seek(from, kNoLocation);
    return r_->current;
  }

  uint32_t NextDoc(uint32_t from) override {
    const uint32_t at = NextPlace(from);
    if (at == kNoLocation) return kNoLocation;
    // The snapshot does not change: a location's document end is kept for
    // the calls (one per sibling step in an OR) that find the leaf unmoved.
    if (at != memo_at_) {
      memo_found_ = FindDocRange(inst_, at, &memo_doc_);
      memo_end_ = memo_found_ ? memo_doc_.last : at;
      memo_at_ = at;
    }
    return memo_end_;
  }

  bool FoundDoc(uint32_t last, DocRange* range) const override {
    if (!memo_found_ || memo_doc_.last != last) return false;
    *range = memo_doc_;
    return true;
  }

  bool Eval(uint32_t lo, uint32_t hi, Positions* pos) override {
    Start(lo);
    if (pos == nullptr) return r_->current <= hi;
    // The document's locations in runs, as Advance would give them one by one.
    const uint32_t below = hi == kNoLocation ? kNoLocation : hi + 1;
    uint32_t run[256];
    for (size_t got; (got = r_->Take(run, std::size(run), below)) > 0;)
      pos->insert(pos->end(), run, run + got);
    consumed_ = hi;
    return !pos->empty();
  }

  std::string Description() const override { return name_; }
  int status() const override { return failed_ || r_->status() != 0 ? -1 : 0; }

  // Eval in steps: Start(lo), then Next(hi, ...) gives the positions up
  // to hi in runs, ascending, until it gives none.
  void Start(uint32_t lo) {
    if (consumed_ != 0 && lo <= consumed_) {
      // Read past already: start over, keeping what the reader met.
      if (r_->status() != 0) failed_ = true;
      r_.reset();
      r_ = open_();
      consumed_ = 0;
    }
    if (r_->current < lo) r_->Seek(lo, kNoLocation);
  }
  size_t Next(uint32_t hi, uint32_t* out, size_t max) {
    const size_t got = r_->Take(out, max, hi == kNoLocation ? kNoLocation : hi + 1);
    if (got > 0) consumed_ = out[got - 1];
    return got;
  }
  // The reader's position: the lowest not yet passed.
  uint32_t At() const { return r_->current; }
  // Passes the positions below `target` unread, as Next would have read
  // them; Next goes on from there.
  void Skip(uint32_t target) {
    if (r_->current >= target) return;
    r_->Seek(target, kNoLocation);
    consumed_ = std::max(consumed_, target - 1);
  }

 private:
  Qe4Instance* inst_;
  std::string name_;
  std::function<IsrPtr()> open_;
  IsrPtr r_;
  bool failed_ = false;    // a reader dropped to start over met a read error
  uint32_t consumed_ = 0;  // highest location read through
  uint32_t memo_at_ = kNoLocation, memo_end_ = 0;  // NextDoc's last look-up
  bool memo_found_ = false;
  DocRange memo_doc_;
};

// A leaf's positions within a document, read a run at a time as a match
// test asks for them: a test that succeeds early leaves the rest unread.
class LeafStream {
 public:
  void Start(ReaderLeaf* leaf, uint32_t lo, uint32_t hi) {
    leaf_ = leaf;
    hi_ = hi;
    at_ = got_ = 0;
    leaf->Start(lo);
  }
  // Whether a position is left; Head() is then the lowest.
  bool Fill() {
    if (at_ < got_) return true;
    at_ = 0;
    got_ = leaf_->Next(hi_, run_, std::size(run_));
    return got_ > 0;
  }
  uint32_t Head() const { return run_[at_]; }
  // Drops the positions below `target`; whether one is left. Past the run
  // at hand, the reader seeks: the positions in between are passed without
  // being stored.
  bool Reach(uint64_t target) {
    for (;;) {
      for (; at_ < got_; ++at_)
        if (run_[at_] >= target) return true;
      if (target > hi_) return false;
      leaf_->Skip(static_cast<uint32_t>(target));
      at_ = 0;
      got_ = leaf_->Next(hi_, run_, std::size(run_));
      if (got_ == 0) return false;
    }
  }

 private:
  ReaderLeaf* leaf_ = nullptr;
  uint32_t hi_ = 0;
  size_t at_ = 0, got_ = 0;
  uint32_t run_[64];
};

// As LeafStream, but reading no run: each step seeks, passing the
// positions in between without storing them. It pays where the test leaps
// (a phrase), not where it steps a position at a time (a proximity).
class LeafCursor {
 public:
  void Start(ReaderLeaf* leaf, uint32_t lo, uint32_t hi) {
    leaf_ = leaf;
    hi_ = hi;
    leaf->Start(lo);
  }
  // Whether a position is left; Head() is then the lowest.
  bool Fill() const { return In(leaf_->At()); }
  uint32_t Head() const { return leaf_->At(); }
  // Drops the positions below `target`; whether one is left.
  bool Reach(uint64_t target) {
    if (target > hi_) return false;
    leaf_->Skip(static_cast<uint32_t>(target));
    return In(leaf_->At());
  }

 private:
  bool In(uint32_t at) const { return at <= hi_ && at != kNoLocation; }
  ReaderLeaf* leaf_ = nullptr;
  uint32_t hi_ = 0;
};

// The parts as leaves when every one is a leaf (gaps skipped), else empty.
std::vector<ReaderLeaf*> LeavesOf(const std::vector<std::unique_ptr<Matcher>>& parts) {
  std::vector<ReaderLeaf*> leaves;
  for (const auto& p : parts) {
    if (p == nullptr) continue;
    auto* leaf = dynamic_cast<ReaderLeaf*>(p.get());
    if (leaf == nullptr) return {};
    leaves.push_back(leaf);
  }
  return leaves;
}

class AnyMatcher : public Matcher {
 public:
  explicit AnyMatcher(Qe4Instance* inst) : inst_(inst) {}
  uint32_t NextDoc(uint32_t from) override { return DocEnd(inst_, from); }
  bool Eval(uint32_t lo, uint32_t hi, Positions* pos) override {
    if (pos != nullptr)
      for (uint64_t x = lo; x <= hi; ++x) pos->push_back(static_cast<uint32_t>(x));
    return lo <= hi;
  }
  std::string Description() const override { return "*"; }

 private:
  Qe4Instance* inst_;
};

class NotMatcher : public Matcher {
 public:
  NotMatcher(Qe4Instance* inst, std::unique_ptr<Matcher> child)
      : inst_(inst), child_(std::move(child)) {}
  uint32_t NextDoc(uint32_t from) override { return DocEnd(inst_, from); }
  bool Eval(uint32_t lo, uint32_t hi, Positions* pos) override {
    if (pos == nullptr) return !child_->Eval(lo, hi, nullptr);
    Positions c;
    bool found = child_->Eval(lo, hi, &c);
    size_t i = 0;
    for (uint64_t x = lo; x <= hi; ++x) {
      while (i < c.size() && c[i] < x) ++i;
      if (i < c.size() && c[i] == x) continue;
      pos->push_back(static_cast<uint32_t>(x));
    }
    return !found;
  }
  std::string Description() const override { return "NOT(" + child_->Description() + ")"; }
  int status() const override { return child_->status(); }

 private:
  Qe4Instance* inst_;
  std::unique_ptr<Matcher> child_;
};

// Shared by the nodes whose children must all occur in a document.
class GroupMatcher : public Matcher {
 public:
  GroupMatcher(Qe4Instance* inst, std::string head, std::vector<std::unique_ptr<Matcher>> parts)
      : inst_(inst), head_(std::move(head)), parts_(std::move(parts)) {}

  int status() const override {
    for (const auto& p : parts_)
      if (p != nullptr && p->status() != 0) return -1;
    return 0;
  }

  uint32_t NextDoc(uint32_t from) override {
    for (;;) {
      // The parts agree when every part's place lies in the document of
      // the highest one; that document is looked up once (document ends
      // ascend with locations).
      uint32_t top = 0;
      places_.clear();
      for (auto& p : parts_) {
        if (p == nullptr) continue;
        uint32_t e = p->NextPlace(from);
        if (e == kNoLocation) return kNoLocation;
        places_.push_back(e);
        top = std::max(top, e);
      }
      if (top == 0) return DocEnd(inst_, from);
      // A part that caught up mostly lands in the document already found.
      if (!found_ || top < found_doc_.start || top > found_doc_.last) {
        found_ = FindDocRange(inst_, top, &found_doc_);
        if (!found_) return ByEnds(from);
      }
      const DocRange& d = found_doc_;
      bool agree = true;
      for (uint32_t e : places_) agree &= e >= d.start;
      if (agree || d.start <= from) return d.last;
      from = d.start;
    }
  }

  bool FoundDoc(uint32_t last, DocRange* range) const override {
    if (!found_ || found_doc_.last != last) return false;
    *range = found_doc_;
    return true;
  }

  std::string Description() const override {
    std::string s = head_ + "(";
    for (size_t i = 0; i < parts_.size(); ++i) {
      if (i > 0) s += ", ";
      s += parts_[i] == nullptr ? "_" : parts_[i]->Description();
    }
    return s + ")";
  }

 protected:
  // NextDoc from the parts' document ends, for places outside every
  // document.
  uint32_t ByEnds(uint32_t from) {
    for (;;) {
      uint32_t top = 0;
      bool agree = true;
      for (auto& p : parts_) {
        if (p == nullptr) continue;
        uint32_t e = p->NextDoc(from);
        if (e == kNoLocation) return kNoLocation;
        if (top != 0 && e != top) agree = false;
        top = std::max(top, e);
      }
      if (top == 0) return DocEnd(inst_, from);
      if (agree) return top;
      DocRange d;
      if (!FindDocRange(inst_, top, &d) || d.start <= from) return top;
      from = d.start;
    }
  }

  Qe4Instance* inst_;
  std::string head_;
  std::vector<std::unique_ptr<Matcher>> parts_;
  std::vector<uint32_t> places_;  // NextDoc's, kept for its capacity
  bool found_ = false;            // NextDoc's last document look-up
  DocRange found_doc_;
};

class AndMatcher : public GroupMatcher {
 public:
  using GroupMatcher::GroupMatcher;
  bool Eval(uint32_t lo, uint32_t hi, Positions* pos) override {
    for (auto& p : parts_) {
      Positions mine;
      if (!p->Eval(lo, hi, pos != nullptr ? &mine : nullptr)) return false;
      if (pos != nullptr) Merge(pos, mine);
    }
    return true;
  }
};

class OrMatcher : public GroupMatcher {
 public:
  OrMatcher(Qe4Instance* inst, std::string head, std::vector<std::unique_ptr<Matcher>> parts)
      : GroupMatcher(inst, std::move(head), std::move(parts)),
        asked_(parts_.size(), kNoLocation),
        places_(parts_.size(), 0) {}
  uint32_t NextPlace(uint32_t from) override {
    // A part's answer depends on `from` alone: it stays the answer for every
    // later start up to it, so only the parts that answered below `from`
    // are asked again (an OR of many words steps one word at a time).
    uint32_t low = kNoLocation;
    for (size_t i = 0; i < parts_.size(); ++i) {
      if (asked_[i] > from || places_[i] < from) {
        places_[i] = parts_[i]->NextPlace(from);
        asked_[i] = from;
      }
      low = std::min(low, places_[i]);
    }
    return low;
  }
  uint32_t NextDoc(uint32_t from) override {
    // Document ends ascend with locations: the lowest place's document
    // ends first.
    const uint32_t low = NextPlace(from);
    if (low == kNoLocation) return kNoLocation;
    if (low != memo_at_) {
      found_ = FindDocRange(inst_, low, &found_doc_);  // what FoundDoc hands on
      memo_end_ = found_ ? found_doc_.last : low;
      memo_at_ = low;
    }
    return memo_end_;
  }
  bool Eval(uint32_t lo, uint32_t hi, Positions* pos) override {
    bool any = false;
    for (auto& p : parts_) {
      Positions mine;
      if (p->Eval(lo, hi, pos != nullptr ? &mine : nullptr)) {
        any = true;
        if (pos == nullptr) return true;
        Merge(pos, mine);
      }
    }
    return any;
  }

 private:
  // Per part: the start it was last asked from (kNoLocation: never) and
  // its place.
  std::vector<uint32_t> asked_;
  std::vector<uint32_t> places_;
  uint32_t memo_at_ = kNoLocation, memo_end_ = 0;  // NextDoc's last look-up
};

class PhraseMatcher : public GroupMatcher {
 public:
  PhraseMatcher(Qe4Instance* inst, std::string head, std::vector<std::unique_ptr<Matcher>> parts)
      : GroupMatcher(inst, std::move(head), std::move(parts)),
        leaves_(LeavesOf(parts_)),
        streams_(leaves_.size()) {}
  void DocumentsOnly() override { by_match_ = !leaves_.empty(); }

  uint32_t NextDoc(uint32_t from) override {
    if (!by_match_) return GroupMatcher::NextDoc(from);
    // The document of the next occurrence: the documents that hold every
    // word but not the phrase are passed without a look-up.
    const uint32_t span = static_cast<uint32_t>(leaves_.size() - 1);
    for (;;) {
      const uint32_t first = FirstAt(from, kNoLocation - 1);
      if (first == kNoLocation) return kNoLocation;
      if (!FindDocRange(inst_, first, &match_doc_)) {
        // A location outside every document: the parts decide.
        by_match_ = false;
        return GroupMatcher::NextDoc(from);
      }
      if (uint64_t{first} + span <= match_doc_.last) {
        match_ = first;
        return match_doc_.last;
      }
      // Every later occurrence starting in this document crosses its end too.
      from = match_doc_.last + 1;
    }
  }

  bool FoundDoc(uint32_t last, DocRange* range) const override {
    if (match_ == kNoLocation || match_doc_.last != last)
      return GroupMatcher::FoundDoc(last, range);
    *range = match_doc_;
    return true;
  }

  bool Eval(uint32_t lo, uint32_t hi, Positions* pos) override {
    if (pos == nullptr && !leaves_.empty()) {
      // NextDoc found this document by its occurrence.
      if (match_ != kNoLocation && lo <= match_ && uint64_t{match_} + (leaves_.size() - 1) <= hi)
        return true;
      return FirstAt(lo, hi) != kNoLocation;
    }
    // One position list per part, kept from call to call for its capacity.
    got_.resize(parts_.size());
    size_t n = 0;
    for (auto& p : parts_) {
      if (p == nullptr) continue;
      Positions& mine = got_[n++];
      mine.clear();
      if (!p->Eval(lo, hi, &mine) && mine.empty()) return false;
    }
    if (n == 0) return false;
    const std::vector<Positions>& got = got_;
    // Positions ascend, and so do the targets first + k: one cursor per
    // part walks its list once.
    at_.assign(n, 0);
    bool found = false;
    for (uint32_t first : got[0]) {
      bool all = true;
      for (size_t k = 1; k < n && all; ++k) {
        const Positions& mine = got[k];
        const uint64_t target = uint64_t{first} + k;
        size_t& i = at_[k];
        while (i < mine.size() && mine[i] < target) ++i;
        if (i == mine.size()) return found;  // no later first can match
        all = mine[i] == target;
      }
      if (!all) continue;
      found = true;
      if (pos == nullptr) return true;
      pos->push_back(first);
    }
    return found;
  }

 private:
  // Where the first occurrence inside [lo, hi] starts (kNoLocation: none),
  // reading the words' positions only up to it.
  uint32_t FirstAt(uint32_t lo, uint32_t hi) {
    const size_t n = leaves_.size();
    for (size_t k = 0; k < n; ++k) streams_[k].Start(leaves_[k], lo, hi);
    // The words are fitted in turn to a candidate start; a word that does
    // not fit raises the start to its own next position, so that every
    // word leaps over the positions no occurrence can use. The phrase
    // occurs when n words in a row fit the same start.
    uint64_t first = lo;
    for (size_t k = 0, fit = 0;; k = k + 1 == n ? 0 : k + 1) {
      if (!streams_[k].Reach(first + k)) return kNoLocation;  // no later start can match
      const uint64_t at = streams_[k].Head();
      if (at == first + k) {
        ++fit;
      } else {
        first = at - k;
        fit = 1;
      }
      if (fit == n) return static_cast<uint32_t>(first);
    }
  }

  std::vector<Positions> got_;
  std::vector<size_t> at_;           // the cursors, kept for their capacity
  std::vector<ReaderLeaf*> leaves_;  // the parts, when all are leaves
  std::vector<LeafCursor> streams_;
  bool by_match_ = false;         // NextDoc goes by occurrences
  uint32_t match_ = kNoLocation;  // NextDoc's last occurrence
  DocRange match_doc_;            // and its document
};

// NEAR and BEFORE: two children, positions related by distance.
class ProximityMatcher : public GroupMatcher {
 public:
  ProximityMatcher(Qe4Instance* inst, bool ordered, int32_t distance,
                   std::vector<std::unique_ptr<Matcher>> parts)
      : GroupMatcher(inst, (ordered ? "BEFORE/" : "NEAR/") + std::to_string(distance),
                     std::move(parts)),
        ordered_(ordered),
        d_(distance) {
    leaves_ = LeavesOf(parts_);
    if (leaves_.size() != 2 || parts_.size() != 2) leaves_.clear();
  }
  void DocumentsOnly() override { by_match_ = !leaves_.empty(); }

  uint32_t NextDoc(uint32_t from) override {
    if (!by_match_) return GroupMatcher::NextDoc(from);
    // The document of the next related pair: the documents that hold both
    // parts but no pair are passed without a look-up.
    for (;;) {
      uint32_t x, y;
      if (!FirstPair(from, kNoLocation - 1, &x, &y)) return kNoLocation;
      if (!FindDocRange(inst_, std::min(x, y), &match_doc_)) {
        // A location outside every document: the parts decide.
        by_match_ = false;
        return GroupMatcher::NextDoc(from);
      }
      if (std::max(x, y) <= match_doc_.last) {
        match_lo_ = std::min(x, y);
        match_hi_ = std::max(x, y);
        return match_doc_.last;
      }
      // The first pair crosses the document's end, so no pair lies inside
      // it: the positions it passed have no partner later on.
      from = match_doc_.last + 1;
    }
  }

  bool FoundDoc(uint32_t last, DocRange* range) const override {
    if (match_lo_ == kNoLocation || match_doc_.last != last)
      return GroupMatcher::FoundDoc(last, range);
    *range = match_doc_;
    return true;
  }

  bool Eval(uint32_t lo, uint32_t hi, Positions* pos) override {
    if (pos == nullptr && !leaves_.empty()) {
      // NextDoc found this document by its pair.
      if (match_lo_ != kNoLocation && lo <= match_lo_ && match_hi_ <= hi) return true;
      uint32_t x, y;
      return FirstPair(lo, hi, &x, &y);
    }
    Positions& a = a_;
    Positions& b = b_;
    a.clear();
    b.clear();
    parts_[0]->Eval(lo, hi, &a);
    if (a.empty()) return false;
    parts_[1]->Eval(lo, hi, &b);
    if (b.empty()) return false;
    Positions out;
    if (std::is_sorted(a.begin(), a.end()) && std::is_sorted(b.begin(), b.end())) {
      // A position's partners lie in one window of the other list: one
      // bisection per position finds whether it has any.
      for (uint32_t x : a) {
        if (!HasPartnerInB(x)) continue;
        if (pos == nullptr) return true;
        out.push_back(x);
      }
      if (pos == nullptr) return false;
      for (uint32_t y : b)
        if (HasPartnerInA(y)) out.push_back(y);
    } else {
      for (uint32_t x : a) {
        for (uint32_t y : b) {
          if (Related(x, y)) {
            out.push_back(x);
            out.push_back(y);
            if (pos == nullptr) return true;
          }
        }
      }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    if (pos != nullptr) Merge(pos, out);
    return !out.empty();
  }

 private:
  bool Related(int64_t x, int64_t y) const {
    if (ordered_) return x < y && (d_ < 1 || y - x <= d_);
    int64_t d = d_ < 0 ? 10 : d_;
    return x - y <= d && y - x <= d;
  }
  // Whether a y of b_ (ascending) is Related to x: the nearest candidate
  // decides.
  bool HasPartnerInB(int64_t x) const {
    if (ordered_) {
      auto it = std::upper_bound(b_.begin(), b_.end(), x,
                                 [](int64_t v, uint32_t e) { return v < int64_t{e}; });
      return it != b_.end() && Related(x, *it);
    }
    const int64_t d = d_ < 0 ? 10 : d_;
    auto it = std::lower_bound(b_.begin(), b_.end(), x - d,
                               [](uint32_t e, int64_t v) { return int64_t{e} < v; });
    return it != b_.end() && Related(x, *it);
  }
  // Whether an x of a_ (ascending) is Related to y.
  bool HasPartnerInA(int64_t y) const {
    if (ordered_) {
      auto it = std::lower_bound(a_.begin(), a_.end(), y,
                                 [](uint32_t e, int64_t v) { return int64_t{e} < v; });
      return it != a_.begin() && Related(*(it - 1), y);
    }
    const int64_t d = d_ < 0 ? 10 : d_;
    auto it = std::lower_bound(a_.begin(), a_.end(), y - d,
                               [](uint32_t e, int64_t v) { return int64_t{e} < v; });
    return it != a_.end() && Related(*it, y);
  }
  // The first related pair inside [lo, hi] (false: none), reading both
  // position lists side by side only up to it. Each step passes the
  // positions of one list that no later position of the other pairs with.
  // Within a document the lists are read in runs; across documents they
  // seek, so that no run reads past the pair into the next document.
  bool FirstPair(uint32_t lo, uint32_t hi, uint32_t* x_at, uint32_t* y_at) {
    return by_match_ ? FirstPairOf(cursors_, lo, hi, x_at, y_at)
                     : FirstPairOf(streams_, lo, hi, x_at, y_at);
  }
  template <class Stream>
  bool FirstPairOf(Stream (&streams)[2], uint32_t lo, uint32_t hi, uint32_t* x_at, uint32_t* y_at) {
    Stream& a = streams[0];
    Stream& b = streams[1];
    a.Start(leaves_[0], lo, hi);
    if (!a.Fill()) return false;
    b.Start(leaves_[1], lo, hi);
    if (!b.Fill()) return false;
    const int64_t d = d_ < 0 ? 10 : d_;
    for (;;) {
      const int64_t x = a.Head(), y = b.Head();
      bool left;
      if (ordered_) {
        if (y <= x)
          left = b.Reach(x + 1);
        else if (d_ >= 1 && y - x > d_)
          left = a.Reach(y - d_);
        else
          return Pair(x, y, x_at, y_at);
      } else if (x < y - d) {
        left = a.Reach(y - d);
      } else if (y < x - d) {
        left = b.Reach(x - d);
      } else {
        return Pair(x, y, x_at, y_at);
      }
      if (!left) return false;
    }
  }
  static bool Pair(int64_t x, int64_t y, uint32_t* x_at, uint32_t* y_at) {
    *x_at = static_cast<uint32_t>(x);
    *y_at = static_cast<uint32_t>(y);
    return true;
  }

  Positions a_, b_;  // the parts' positions, kept for their capacity
  bool ordered_;
  int32_t d_;
  std::vector<ReaderLeaf*> leaves_;  // the two parts, when both are leaves
  bool by_match_ = false;            // NextDoc goes by related pairs
  uint32_t match_lo_ = kNoLocation;  // NextDoc's last pair, ascending
  uint32_t match_hi_ = 0;
  DocRange match_doc_;  // and its document
  LeafStream streams_[2];
  LeafCursor cursors_[2];
};

class FieldMatcher : public Matcher {
 public:
  FieldMatcher(Qe4Instance* inst, const std::string& name, std::unique_ptr<Matcher> child)
      : inst_(inst), name_(name), child_(std::move(child)) {
    std::string folded;
    for (char c : name)
      folded.push_back(static_cast<char>(ToLower1252(static_cast<unsigned char>(c))));
    std::string open = " [" + folded, close = " ]" + folded;
    opens_ = MakeReaderLeaf(inst, open, [inst, open] { return IsrPtr(qe4_lookup(inst, open)); });
    close_.reset(qe4_lookup(inst, close));
  }
  uint32_t NextDoc(uint32_t from) override {
    for (;;) {
      uint32_t a = opens_->NextDoc(from);
      if (a == kNoLocation) return a;
      uint32_t b = child_->NextDoc(from);
      if (b == kNoLocation || a == b) return b;
      DocRange d;
      if (!FindDocRange(inst_, std::max(a, b), &d) || d.start <= from) return std::max(a, b);
      from = d.start;
    }
  }
  bool Eval(uint32_t lo, uint32_t hi, Positions* pos) override {
    Positions opens;
    if (!opens_->Eval(lo, hi, &opens)) return false;
    bool found = false;
    uint32_t done = 0;
    for (uint32_t o : opens) {
      if (o <= done) continue;
      if (close_->current < o) close_->Seek(o, kNoLocation);
      uint32_t c = std::min(close_->current, hi);
      Positions mine;
      if (child_->Eval(o, c, pos != nullptr ? &mine : nullptr)) {
        found = true;
        if (pos == nullptr) return true;
        Merge(pos, mine);
      }
      done = c;
    }
    return found;
  }
  std::string Description() const override { return name_ + ":(" + child_->Description() + ")"; }
  int status() const override {
    return child_->status() != 0 || opens_->status() != 0 || close_->status() != 0 ? -1 : 0;
  }

 private:
  Qe4Instance* inst_;
  std::string name_;
  std::unique_ptr<Matcher> child_;
  std::unique_ptr<Matcher> opens_;
  IsrPtr close_;
};

// Walks documents: the matcher proposes, the document is checked whole.
class DocumentReader : public Isr {
 public:
  DocumentReader(Qe4Instance* inst, std::unique_ptr<Matcher> m, bool positions)
      : inst_(inst), m_(std::move(m)), positions_(positions), deleted_(qe4_lookup(inst, kDeleted)) {
    if (!positions_) m_->DocumentsOnly();
    word = m_->Description();
    current = 0;
    Find(1);
  }

  void NextWord() override {
    word.clear();
    current = kNoLocation;
  }
  int Seek(uint32_t target, uint32_t) override {
    if (target <= current || current == kNoLocation) return 1;
    previous = current;
    if (positions_) {
      while (next_ < pos_.size() && pos_[next_] < target) ++next_;
      if (next_ < pos_.size()) {
        current = pos_[next_];
        return 1;
      }
    }
    // The next match after the current document mostly reaches the target
    // (a ranking walk seeks to a word that the match holds): trying it
    // first spares looking up the target's document. After a miss the next
    // few seeks go straight to the target.
    bool found = false;
    if (ahead_ < 0) {
      ++ahead_;
    } else {
      found = Find(doc_end_ + 1, target);
      ahead_ = found ? 0 : -8;
    }
    if (!found) {
      DocRange d;
      Find(Range(target, &d) ? std::max(d.start, doc_end_ + 1) : target);
    }
    if (positions_) Seek(target, kNoLocation);
    return 1;
  }
  void Advance() override {
    if (current == kNoLocation) return;
    previous = current;
    if (positions_ && ++next_ < pos_.size()) {
      current = pos_[next_];
      return;
    }
    Find(doc_end_ + 1);
  }
  std::string Description() const override {
    return (positions_ ? "positions(" : "documents(") + m_->Description() + ")";
  }

  int status() const override { return m_->status() != 0 || deleted_->status() != 0 ? -1 : 0; }

 private:
  // The first match from `from` on; false, with nothing read or changed but
  // the matcher's readers moved ahead, when a candidate document ends
  // below `floor`.
  bool Find(uint32_t from, uint32_t floor = 0) {
    while (from != 0 && from != kNoLocation) {
      uint32_t e = m_->NextDoc(from);
      if (e == kNoLocation) break;
      if (e < floor) return false;
      DocRange d;
      if (!Known(e, &d) && !m_->FoundDoc(e, &d) && !Range(e, &d)) d = {from, e};
      d.start = std::max(d.start, from);
      doc_end_ = d.last;
      pos_.clear();
      next_ = 0;
      if (m_->Eval(d.start, d.last, positions_ ? &pos_ : nullptr) && !Deleted(d.last) &&
          (!positions_ || !pos_.empty())) {
        current = positions_ ? pos_[0] : d.last;
        return true;
      }
      from = d.last + 1;
    }
    current = kNoLocation;
    return true;
  }
  // The document holding `loc`; a seek mostly lands in the document that
  // the next match is then looked up in, so the last one found is kept
  // (documents do not move while the snapshot is read).
  bool Known(uint32_t loc, DocRange* d) const {
    if (!known_ || loc < known_range_.start || loc > known_range_.last) return false;
    *d = known_range_;
    return true;
  }
  bool Range(uint32_t loc, DocRange* d) {
    if (Known(loc, d)) return true;
    if (!FindDocRange(inst_, loc, d)) return false;
    known_range_ = *d;
    known_ = true;
    return true;
  }
  bool Deleted(uint32_t last) {
    if (deleted_->current < last) deleted_->Seek(last, kNoLocation);
    return deleted_->current == last;
  }

  Qe4Instance* inst_;
  std::unique_ptr<Matcher> m_;
  bool positions_;
  IsrPtr deleted_;
  uint32_t doc_end_ = 0;
  bool known_ = false;
  DocRange known_range_;
  Positions pos_;
  size_t next_ = 0;
  int ahead_ = 0;  // below 0: seeks left before trying the next match first
};

// An OR of three plain words or more, as a wildcard expands to: its words are opened
// together, each leaf taking its reader the first time it opens and
// looking its word up again only when it starts over.
std::unique_ptr<Matcher> OrOfWords(Qe4Instance* inst, const QNode* n, SpareReaders* spares) {
  std::vector<std::string> words;
  for (const auto& c : n->children) words.push_back(c->text);
  // Each reader is owned here until its leaf takes it: one no leaf took (a
  // fault on the way) is closed with its holder.
  std::vector<std::shared_ptr<IsrPtr>> opened;
  for (const auto& w : words)
    opened.push_back(std::make_shared<IsrPtr>(spares != nullptr ? spares->Take(w) : nullptr));
  // The words no spare reader was kept for, looked up together.
  std::vector<std::string> rest;
  std::vector<size_t> rest_at;
  for (size_t i = 0; i < words.size(); ++i)
    if (*opened[i] == nullptr) {
      rest.push_back(words[i]);
      rest_at.push_back(i);
    }
  if (!rest.empty()) {
    std::vector<IsrPtr> found = qe4_lookup_words(inst, rest);
    for (size_t k = 0; k < rest.size(); ++k) *opened[rest_at[k]] = std::move(found[k]);
  }
  std::vector<std::unique_ptr<Matcher>> parts;
  for (size_t i = 0; i < words.size(); ++i) {
    parts.push_back(MakeReaderLeaf(inst, words[i], [inst, w = words[i], o = opened[i]] {
      IsrPtr r = std::move(*o);
      return r != nullptr ? std::move(r) : IsrPtr(qe4_lookup(inst, w));
    }));
  }
  return std::make_unique<OrMatcher>(inst, "OR", std::move(parts));
}

IsrPtr OpenWords(Qe4Instance* inst, const std::vector<std::string>& words,
                 const std::string& name) {
  std::vector<IsrPtr> readers;
  for (const auto& w : words) readers.emplace_back(qe4_lookup(inst, w));
  return MakeUnion(name, std::move(readers));
}

}  // namespace

void SpareReaders::WantWordsOf(const QNode* root) {
  if (root->kind == kQKeyword && root->has_text) wanted_.insert(root->text);
  for (const auto& c : root->children) WantWordsOf(c.get());
}

void SpareReaders::Put(const std::string& word, IsrPtr r) {
  // A reader not kept is dropped: nothing was read from it.
  if (Wanted(word)) kept_.emplace(word, std::move(r));
}

IsrPtr SpareReaders::Take(const std::string& word) {
  auto at = kept_.find(word);
  if (at == kept_.end()) return nullptr;
  IsrPtr r = std::move(at->second);
  kept_.erase(at);
  return r;
}

bool FindDocRange(Qe4Instance* inst, uint32_t location, DocRange* range) {
  Qe4DocPlace place;
  if (!FindDocument(inst, location, &place) || place.end <= place.first) return false;
  range->start = place.first;
  range->last = place.end - 1;
  return true;
}

std::unique_ptr<Matcher> MakeReaderLeaf(Qe4Instance* inst, std::string name,
                                        std::function<IsrPtr()> open) {
  return std::make_unique<ReaderLeaf>(inst, std::move(name), std::move(open));
}

std::unique_ptr<Matcher> MakePhraseMatcher(Qe4Instance* inst,
                                           std::vector<std::unique_ptr<Matcher>> parts) {
  return std::make_unique<PhraseMatcher>(inst, "PHRASE", std::move(parts));
}

std::unique_ptr<Matcher> CompileNode(Qe4Instance* inst, const QNode* n, SpareReaders* spares) {
  std::vector<std::unique_ptr<Matcher>> parts;
  auto children = [&] {
    for (const auto& c : n->children)
      parts.push_back(c->kind == kQGap ? nullptr : CompileNode(inst, c.get(), spares));
  };
  switch (n->kind) {
    case kQKeyword: {
      if (!n->has_text) return MakeReaderLeaf(inst, "<none>", [] { return MakeEmpty(); });
      std::string w = n->text;
      // The spare is taken by the first open only; a leaf starting over
      // looks the word up.
      auto first = std::make_shared<IsrPtr>(spares != nullptr ? spares->Take(w) : nullptr);
      return MakeReaderLeaf(inst, w, [inst, w, first] {
        IsrPtr r = std::move(*first);
        return r != nullptr ? std::move(r) : IsrPtr(qe4_lookup(inst, w));
      });
    }
    case kQAny:
    case kQGap:
      return std::make_unique<AnyMatcher>(inst);
    case kQDate: {
      std::string w = DateWord(static_cast<uint32_t>(DayOfTime(n->date)), 0);
      return MakeReaderLeaf(inst, w, [inst, w] { return IsrPtr(qe4_lookup(inst, w)); });
    }
    case kQDateRange: {
      auto words = lms_DateCover(n->children[0]->date, n->children[1]->date);
      return MakeReaderLeaf(inst, "RANGE",
                            [inst, words] { return OpenWords(inst, words, "RANGE"); });
    }
    case kQPhrase:
      children();
      return std::make_unique<PhraseMatcher>(inst, "PHRASE", std::move(parts));
    case kQNot:
      return std::make_unique<NotMatcher>(inst, CompileNode(inst, n->children[0].get(), spares));
    case kQAnd:
      children();
      return std::make_unique<AndMatcher>(inst, "AND", std::move(parts));
    case kQOr:
      if (n->children.size() > 2 &&
          std::all_of(n->children.begin(), n->children.end(),
                      [](const auto& c) { return c->kind == kQKeyword && c->has_text; }))
        return OrOfWords(inst, n, spares);
      children();
      return std::make_unique<OrMatcher>(inst, "OR", std::move(parts));
    case kQNear:
    case kQBefore:
      children();
      return std::make_unique<ProximityMatcher>(inst, n->kind == kQBefore, n->distance,
                                                std::move(parts));
    case kQField:
      return std::make_unique<FieldMatcher>(inst, n->text,
                                            CompileNode(inst, n->children[0].get(), spares));
    case kQRoot:
      return CompileNode(inst, n->children[0].get(), spares);
  }
  QE4_ABORT(kFaultInternal, "qtree_exec");
}

Isr* MakeDocumentReader(Qe4Instance* inst, std::unique_ptr<Matcher> m) {
  return new DocumentReader(inst, std::move(m), false);
}

Isr* MakePositionReader(Qe4Instance* inst, std::unique_ptr<Matcher> m) {
  return new DocumentReader(inst, std::move(m), true);
}

Isr* qtree_exec(Qe4Instance* inst, const QNode* root, SpareReaders* spares) {
  return MakeDocumentReader(inst, CompileNode(inst, root, spares));
}

}  // namespace lumora::idx
