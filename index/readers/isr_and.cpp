// isrand: the conjunction with distance constraints, AND, NEAR, BEFORE and
// PHRASE over readers. Its locations are the driver's locations at which
// every constraint pos(a) <= pos(b) + d holds. Query evaluation runs its own
// matchers (index/query/query_exec.cpp), document by document; the query
// tests hold them to this conjunction on the same index, big and deleted
// documents included.
//
// A seek moves the driver, then repairs broken constraints: a broken
// constraint asks term b for pos(a) - d; terms wait in a work list ordered
// by request + learned overshoot (largest first), so that the term expected
// to land furthest moves first. Every constraint is checked at the start of
// each seek, so that one whose term a stands ahead of term b from the start
// is never missed.
//
// Construction adds constraints the given ones imply: by transitivity, and,
// for up to three terms that must lie in the current document, the window
// of kBigWindow locations that a document not marked big implies (kind 3).
// Kind 3 is lifted for a term inside a big document: a kind-2 constraint
// brings " - BIGEND16 - " to the end of the first big document that ends at
// or after the term, " - BEGBIG16 - " follows it and has then passed that
// document's start, and a kind-3 constraint with an unflagged term a holds
// only while a lies before that start.
#include <algorithm>

#include "index/AIdxException.h"
#include "index/format/word.h"
#include "index/readers/readers.h"

namespace lumora::idx {

class Conjunction : public Isr {
 public:
  Conjunction(int driver, std::vector<IsrPtr> terms, size_t n_first, std::vector<Constraint> cs)
      : driver_(driver),
        owned_(std::move(terms)),
        terms_(Unowned(owned_)),
        n_first_(n_first),
        cs_(std::move(cs)) {
    const int n = static_cast<int>(terms_.size());
    if (driver_ < 0 || driver_ >= n) QE4_ABORT(kFaultInternal, "isrand");
    state_.resize(terms_.size());
    required_.assign(terms_.size(), false);
    required_[driver_] = true;
    for (const auto& c : cs_) {
      if (c.a < 0 || c.a >= n || c.b < 0 || c.b >= n) QE4_ABORT(kFaultInternal, "isrand");
      if ((c.flag_a && static_cast<size_t>(c.a) < n_first_) ||
          (c.flag_b && static_cast<size_t>(c.b) < n_first_))
        QE4_ABORT(kFaultInternal, "isrand");
      if (c.kind == 1 && !c.flag_a) required_[c.a] = true;
      if (c.b_required && !c.flag_b) required_[c.b] = true;
      // A required flagged term without locations never passes one.
      bool flagged_required =
          (c.kind == 1 && c.flag_a && Empty(c.a)) || (c.b_required && c.flag_b && Empty(c.b));
      if (flagged_required) dead_ = true;
    }
    word = terms_[driver_]->word;
    for (size_t i = 0; i < terms_.size(); ++i) {
      state_[i].estimate = terms_[i]->current == kNoLocation ? 0 : terms_[i]->current;
      if (required_[i] && Empty(static_cast<int>(i))) dead_ = true;
    }
    current = 0;
    if (dead_) {
      current = kNoLocation;
      return;
    }
    AddTransitive();
    AddBigDocument();
    disabled_.assign(cs_.size(), false);
    Seek(1, kNoLocation);
  }

  void NextWord() override {
    word.clear();
    current = kNoLocation;
  }

  int Seek(uint32_t target, uint32_t limit) override {
    if (current != 0 && target <= current) return 1;
    if (dead_) {
      current = kNoLocation;
      return 1;
    }
    previous = current == 0 ? kNoLocation : current;
    Isr* d = terms_[driver_];
    if (d->current < target && d->Seek(target, limit) == 0) return 0;
    if (d->current == kNoLocation || cs_.empty()) {
      current = d->current;
      return 1;
    }
    for (auto& s : state_) s = TermState{s.estimate};
    work_.clear();
    // Every constraint first, then those of each term that moves.
    for (size_t i = 0; i < cs_.size(); ++i) Evaluate(i);
    for (;;) {
      if (work_.empty()) {
        current = d->current;
        return 1;
      }
      auto top = std::max_element(work_.begin(), work_.end(),
                                  [&](int x, int y) { return state_[x].key < state_[y].key; });
      int t = *top;
      work_.erase(top);
      TermState& s = state_[t];
      Isr* r = terms_[t];
      bool flagged_covers = s.has_flagged && s.flagged_req >= s.unflagged_req;
      if (s.has_unflagged && !flagged_covers) {
        uint32_t req = s.unflagged_req;
        if (r->Seek(req, req) == 0) r->Seek(req, kNoLocation);
        int res = AfterMove(t, req, r->current, false, limit);
        if (res >= 0) return res;
        if (s.for_kind2 && t == big_end_ && r->current != kNoLocation) {
          // " - BEGBIG16 - " follows, so that it has passed the start of
          // the big document that " - BIGEND16 - " now ends.
          terms_[big_begin_]->Seek(r->current, kNoLocation);
          big_begin_moved_ = true;
        }
      }
      if (s.has_flagged && Passed(t) < s.flagged_req) {
        uint32_t req = s.flagged_req;
        r->Seek(req, kNoLocation);
        uint32_t landed = r->current;
        bool found = landed != kNoLocation;
        r->Advance();
        int res = AfterMove(t, req, landed, !found, limit);
        if (res >= 0) return res;
      }
      s.has_unflagged = s.has_flagged = false;
      s.for_kind2 = false;
      s.key = 0;
      for (size_t i = 0; i < cs_.size(); ++i)
        if (cs_[i].a == t || (t == big_end_ && cs_[i].kind == 3)) Evaluate(i);
    }
  }

  void Advance() override {
    if (current == kNoLocation) return;
    Seek(current + 1, kNoLocation);
  }

  uint32_t Information() const override { return previous; }

  uint32_t TermCurrent(int i) const {
    return i >= 0 && static_cast<size_t>(i) < terms_.size() ? terms_[i]->current : kNoLocation;
  }
  uint32_t TermPrevious(int i) const {
    return i >= 0 && static_cast<size_t>(i) < terms_.size() ? terms_[i]->previous : kNoLocation;
  }

  std::string Description() const override {
    std::string s = "and(";
    for (size_t i = 0; i < terms_.size(); ++i) {
      if (i > 0) s += ',';
      s += terms_[i]->Description();
    }
    return s + ")";
  }

  int status() const override {
    for (const Isr* t : terms_)
      if (t->status() != 0) return -1;
    return 0;
  }

 private:
  struct TermState {
    uint32_t estimate = 0;
    bool has_unflagged = false, has_flagged = false;
    uint32_t unflagged_req = 0, flagged_req = 0;
    uint64_t key = 0;
    bool for_kind2 = false;  // a kind-2 constraint asked for the unflagged move
  };

  // Any two locations of a document not marked big lie at most this far apart.
  static constexpr int32_t kBigWindow = 16384;
  static constexpr int kMaxImplied = 6;
  static constexpr size_t kMaxTied = 20;

  bool Empty(int t) const { return terms_[t]->current == kNoLocation; }
  bool Exists(int a, int b, int64_t max_d) const;
  void AddTransitive();
  void AddBigDocument();

  // The last location a term has passed: its previous location, or what its
  // information gives when that is unknown; 0 when it passed nothing.
  uint32_t Passed(int t) const {
    Isr* r = terms_[t];
    if (r->previous != kNoLocation) return r->previous;
    uint32_t v = r->Information();
    return v == kNoLocation ? 0 : v;
  }
  uint32_t Pos(int t, bool flagged) const { return flagged ? Passed(t) : terms_[t]->current; }

  void Evaluate(size_t i) {
    if (disabled_[i]) return;
    const Constraint& c = cs_[i];
    uint32_t pa = Pos(c.a, c.flag_a);
    if (c.flag_a && pa == 0) return;
    if (!c.flag_a && pa == kNoLocation) return;
    if (c.kind == 3 && !c.flag_a && (!big_begin_moved_ || pa >= Passed(big_begin_))) return;
    uint32_t pb = Pos(c.b, c.flag_b);
    bool b_none = c.flag_b && pb == 0;
    if (!b_none && int64_t{pb} + c.d >= int64_t{pa}) return;
    int64_t want = int64_t{pa} - c.d;
    if (want < 1) want = 1;
    if (want >= int64_t{kNoLocation}) want = kNoLocation;
    Request(c.b, c.flag_b, static_cast<uint32_t>(want), c.kind == 2);
  }

  void Request(int t, bool flagged, uint32_t r, bool kind2) {
    TermState& s = state_[t];
    if (kind2 && !flagged) s.for_kind2 = true;
    if (flagged) {
      if (!s.has_flagged || r > s.flagged_req) s.flagged_req = r;
      s.has_flagged = true;
    } else {
      if (!s.has_unflagged || r > s.unflagged_req) s.unflagged_req = r;
      s.has_unflagged = true;
    }
    uint64_t key = uint64_t{r} + s.estimate;
    if (key > s.key) s.key = key;
    if (std::find(work_.begin(), work_.end(), t) == work_.end()) work_.push_back(t);
  }

  // After term t moved for request r: -1 to go on, or the seek's result.
  int AfterMove(int t, uint32_t r, uint32_t landed, bool flagged_miss, uint32_t limit) {
    Isr* reader = terms_[t];
    if (reader->current == kNoLocation || flagged_miss) {
      if (required_[t] || flagged_miss) {
        current = kNoLocation;
        return 1;
      }
      for (size_t i = 0; i < cs_.size(); ++i)
        if ((cs_[i].a == t && !cs_[i].flag_a) || (cs_[i].b == t && !cs_[i].flag_b))
          disabled_[i] = true;
      return -1;
    }
    if (t == driver_ && reader->current > limit) return 0;
    TermState& s = state_[t];
    s.estimate = (7 * s.estimate + landed - r) / 8;
    return -1;
  }

  static std::vector<Isr*> Unowned(const std::vector<IsrPtr>& terms) {
    std::vector<Isr*> out;
    out.reserve(terms.size());
    for (const IsrPtr& t : terms) out.push_back(t.get());
    return out;
  }

  int driver_;
  std::vector<IsrPtr> owned_;
  std::vector<Isr*> terms_;  // owned_, unowned for the walks
  size_t n_first_;
  std::vector<Constraint> cs_;
  std::vector<bool> required_, disabled_;
  std::vector<TermState> state_;
  std::vector<int> work_;
  bool dead_ = false;
  // Terms of the big-document markers, -1 when they are not both there.
  int big_begin_ = -1, big_end_ = -1;
  bool big_begin_moved_ = false;
};

bool Conjunction::Exists(int a, int b, int64_t max_d) const {
  for (const auto& c : cs_)
    if (c.a == a && c.b == b && c.d <= max_d) return true;
  return false;
}

// From (x, y, d1) and (y, z, d2), x not z: (x, z, d1 + d2), when y is the
// weaker term towards both (shorter word or earlier location) and no (x, z)
// within d1 + d2 + 2 exists. y's position must be no later in the second
// constraint than in the first (passed <= current), else nothing follows.
void Conjunction::AddTransitive() {
  auto weaker = [&](int y, int t) {
    return terms_[y]->word.size() < terms_[t]->word.size() ||
           terms_[y]->current < terms_[t]->current;
  };
  int added = 0;
  for (bool grew = true; grew && added < kMaxImplied;) {
    grew = false;
    for (size_t i = 0; i < cs_.size() && added < kMaxImplied; ++i) {
      for (size_t j = 0; j < cs_.size() && added < kMaxImplied; ++j) {
        const Constraint c1 = cs_[i], c2 = cs_[j];
        if (c1.b != c2.a || c1.a == c2.b || c1.a == c1.b || c2.a == c2.b) continue;
        if (!c1.flag_b && c2.flag_a) continue;
        int y = c1.b;
        if (!weaker(y, c1.a) || !weaker(y, c2.b)) continue;
        int64_t d = int64_t{c1.d} + c2.d;
        if (d > INT32_MAX || d < INT32_MIN || Exists(c1.a, c2.b, d + 2)) continue;
        cs_.push_back(
            Constraint{c1.a, c2.b, c1.flag_a, c2.flag_b, 0, false, static_cast<int32_t>(d)});
        ++added;
        grew = true;
      }
    }
  }
}

// Up to three terms tied to the current document by (ENDDOC flagged, y, <0)
// and (y, ENDDOC, <=0) get pairwise kind-3 windows and a kind-2 constraint
// towards " - BIGEND16 - ".
void Conjunction::AddBigDocument() {
  int end_doc = -1;
  for (size_t i = n_first_; i < terms_.size(); ++i) {
    const std::string& w = terms_[i]->word;
    if (w == kBegBig16) big_begin_ = static_cast<int>(i);
    if (w == kBigEnd16) big_end_ = static_cast<int>(i);
    if (w == kEndDoc) end_doc = static_cast<int>(i);
  }
  if (big_begin_ < 0 || big_end_ < 0 || end_doc < 0) {
    big_begin_ = big_end_ = -1;
    return;
  }
  struct Tied {
    int t;
    bool flag;
  };
  std::vector<Tied> tied;
  for (const auto& c1 : cs_) {
    if (c1.a != end_doc || !c1.flag_a || c1.d >= 0 || c1.b == end_doc) continue;
    bool back = std::any_of(cs_.begin(), cs_.end(), [&](const Constraint& c2) {
      return c2.a == c1.b && c2.flag_a == c1.flag_b && c2.b == end_doc && !c2.flag_b && c2.d <= 0;
    });
    bool seen = std::any_of(tied.begin(), tied.end(),
                            [&](const Tied& x) { return x.t == c1.b && x.flag == c1.flag_b; });
    if (back && !seen && tied.size() < kMaxTied) tied.push_back({c1.b, c1.flag_b});
  }
  if (tied.size() < 2) return;
  std::stable_sort(tied.begin(), tied.end(), [&](const Tied& x, const Tied& y) {
    return terms_[x.t]->current > terms_[y.t]->current;
  });
  size_t n = std::min<size_t>(tied.size(), 3);
  for (size_t i = 0; i < n; ++i) {
    bool got = false;
    for (size_t j = 0; j < n; ++j) {
      if (i == j || Exists(tied[i].t, tied[j].t, kBigWindow)) continue;
      cs_.push_back(
          Constraint{tied[i].t, tied[j].t, tied[i].flag, tied[j].flag, 3, false, kBigWindow});
      got = true;
    }
    if (got) cs_.push_back(Constraint{tied[i].t, big_end_, tied[i].flag, false, 2, false, 0});
  }
}

IsrPtr MakeConjunction(int driver, std::vector<IsrPtr> first, std::vector<IsrPtr> second,
                       std::vector<Constraint> constraints) {
  const size_t n_first = first.size();
  std::vector<IsrPtr> terms = std::move(first);
  for (IsrPtr& t : second) terms.push_back(std::move(t));
  return std::make_unique<Conjunction>(driver, std::move(terms), n_first, std::move(constraints));
}

}  // namespace lumora::idx
