// The reader families over small hand-built indexes.
#include "index/readers/readers.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/format/word.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::Drain;
using testing::FaultOf;
using testing::MakeBatch;
using testing::NewDir;
using testing::Own;

// A reader over a list, made as the union of single-location readers.
Isr* List(const std::vector<uint32_t>& locs) {
  std::vector<IsrPtr> parts;
  for (uint32_t l : locs) parts.push_back(MakeSingle("w", l));
  return MakeUnion("w", std::move(parts)).release();
}

// The words of the test index, one document of 12 locations:
//   1 the  2 quick  3 brown  4 fox  5 jumps  6 over  7 the  8 lazy  9 dog
//   10 quick  11 fox  12 ENDDOC
class Readers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = NewDir("idx");
    uint32_t v;
    h_ = qe4_open(dir_, &v, 4, 6);
    ASSERT_NE(h_, nullptr);
    // Two commits, so that "quick" and "fox" span two tiers.
    qe4_add_batch(h_, MakeBatch({{"the", {1, 7}},
                                 {"quick", {2}},
                                 {"brown", {3}},
                                 {"fox", {4}},
                                 {"jumps", {5}},
                                 {"over", {6}}},
                                7));
    qe4_set_tierswanted(h_, 3);
    ASSERT_EQ(qe4_commit(h_, &v), 0);
    ASSERT_EQ(qe4_reopen(h_), 0);
    // Base 6: relative 1..6 become 7..12 ("the" at 7 again).
    qe4_add_batch(h_, MakeBatch({{"the", {1}},
                                 {"lazy", {2}},
                                 {"dog", {3}},
                                 {"quick", {4}},
                                 {"fox", {5}},
                                 {kEndDoc, {6}}},
                                7));
    ASSERT_EQ(qe4_commit(h_, &v), 0);
    ASSERT_EQ(qe4_reopen(h_), 0);
    inst_ = qe4_read_lock(h_);
  }
  void TearDown() override {
    qe4_read_unlock(inst_);
    qe4_close(h_);
  }
  Isr* Word(const char* w) { return qe4_lookup(inst_, w); }

  std::string dir_;
  Qe4Handle* h_ = nullptr;
  Qe4Instance* inst_ = nullptr;
};

TEST_F(Readers, UnionOverTiersDeliversEachLocationOnce) {
  EXPECT_EQ(h_->current->nonempty, 3);
  Isr* r = Word("the");
  EXPECT_EQ(Drain(r), (std::vector<uint32_t>{1, 7}));
  IsrClose(r);
  // Both parts hold 40: delivered once.
  r = MakeUnion("w", Own({List({10, 40}), List({40, 50})})).release();
  EXPECT_EQ(Drain(r), (std::vector<uint32_t>{10, 40, 50}));
  IsrClose(r);
  r = Word("quick");
  EXPECT_EQ(r->Seek(3, kNoLocation), 1);
  EXPECT_EQ(r->current, 10u);
  EXPECT_EQ(r->Seek(2, kNoLocation), 1);  // not above current: nothing moves
  EXPECT_EQ(r->current, 10u);
  r->Advance();
  EXPECT_EQ(r->current, kNoLocation);
  IsrClose(r);
}

TEST_F(Readers, ComplementSkipsTheInnerLocations) {
  Isr* r = MakeComplement(IsrPtr(List({1, 2, 5}))).release();
  std::vector<uint32_t> got;
  for (int i = 0; i < 3; ++i, r->Advance()) got.push_back(r->current);
  EXPECT_EQ(got, (std::vector<uint32_t>{3, 4, 6}));
  EXPECT_EQ(r->Seek(100, kNoLocation), 1);
  EXPECT_EQ(r->current, 100u);
  IsrClose(r);
  r = MakeComplement(IsrPtr(Word("the"))).release();
  EXPECT_EQ(r->current, 2u);
  r->Seek(7, kNoLocation);
  EXPECT_EQ(r->current, 8u);
  IsrClose(r);
}

TEST_F(Readers, ConjunctionPhrasesAndNear) {
  // Every term required (kind 1, b required), as query evaluation makes
  // them; a term that is not required and runs out lifts its constraints.
  struct Case {
    const char* what;
    std::vector<const char*> words;
    std::vector<Constraint> cs;
    std::vector<uint32_t> expect;
  } cases[] = {
      // "quick fox": word 1 directly after word 0.
      {"phrase quick fox",
       {"quick", "fox"},
       {{0, 1, false, false, 1, true, -1}, {1, 0, false, false, 1, true, 1}},
       {10}},
      {"phrase the quick",
       {"the", "quick"},
       {{0, 1, false, false, 1, true, -1}, {1, 0, false, false, 1, true, 1}},
       {1}},
      {"phrase fox quick (none)",
       {"fox", "quick"},
       {{0, 1, false, false, 1, true, -1}, {1, 0, false, false, 1, true, 1}},
       {}},
      // NEAR/2 in either order: |pos(a) - pos(b)| <= 2.
      {"near2 the fox",
       {"the", "fox"},
       {{0, 1, false, false, 1, true, 2}, {1, 0, false, false, 1, true, 2}},
       {}},
      {"near3 the fox",
       {"the", "fox"},
       {{0, 1, false, false, 1, true, 3}, {1, 0, false, false, 1, true, 3}},
       {1, 7}},
      {"near2 dog quick",
       {"dog", "quick"},
       {{0, 1, false, false, 1, true, 2}, {1, 0, false, false, 1, true, 2}},
       {9}},
      // AND: no constraint, the driver's locations.
      {"and", {"fox", "lazy"}, {{0, 1, false, false, 1, true, 1000}}, {4, 11}},
      // A required term without locations: empty from the start.
      {"required missing", {"fox", "absent"}, {{0, 1, false, false, 1, true, 1000}}, {}},
      // Three-word phrase "over the lazy".
      {"phrase of three",
       {"over", "the", "lazy"},
       {{0, 1, false, false, 1, true, -1},
        {1, 0, false, false, 1, true, 1},
        {1, 2, false, false, 0, false, -1},
        {2, 1, false, false, 0, false, 1}},
       {6}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Isr*> terms;  // NOLINT
    for (const char* w : c.words) terms.push_back(Word(w));
    Isr* r = MakeConjunction(0, Own(terms), {}, c.cs).release();
    EXPECT_EQ(Drain(r), c.expect);
    EXPECT_EQ(IsrClose(r), 0);
  }
}

TEST_F(Readers, ConjunctionWithDocumentEndKeepsTermsInOneDocument) {
  // Both terms before the same " - ENDDOC - ": (ENDDOC flagged, y, -1) says
  // y lies after the last document end passed, (y, ENDDOC, 0) before the next.
  std::vector<Constraint> cs = {{0, 1, false, false, 1, true, 1000},
                                {2, 0, true, false, 0, false, -1},
                                {0, 2, false, false, 0, false, 0},
                                {2, 1, true, false, 0, false, -1},
                                {1, 2, false, false, 0, false, 0}};
  Isr* r =
      MakeConjunction(0, Own({Word("brown"), Word("dog")}), Own({Word(kEndDoc)}), cs).release();
  EXPECT_EQ(Drain(r), (std::vector<uint32_t>{3}));
  IsrClose(r);
  EXPECT_EQ(
      FaultOf([&] {
        MakeConjunction(0, Own({MakeEmpty().release()}), {}, {{0, 0, true, false, 0, false, 0}});
      }),
      kFaultInternal);
}

// Documents (first..last) with the markers that the document layer stores:
//   D1 big        1..20001  alpha 5, red 100, car 101, omega 20000
//   D2            20002..20100  alpha 20010, omega 20020
//   D3 unmarked   20101..40000  alpha 20200, omega 39000 (too long for its
//                 markers: the window of a document not marked big holds)
//   D4 big        40001..60001  alpha 40100, omega 59000, red 59999, car 60000
//   D5            60002..60010  blue 60002, red 60003, car 60004
TEST(BigDocuments, ConjunctionLiftsTheWindowInsideBigDocuments) {
  std::string dir = NewDir("big");
  uint32_t v;
  Qe4Handle* h = qe4_open(dir, &v, 4, 6);
  ASSERT_NE(h, nullptr);
  qe4_add_batch(h, MakeBatch({{"alpha", {5, 20010, 20200, 40100}},
                              {"omega", {20000, 20020, 39000, 59000}},
                              {"red", {100, 59999, 60003}},
                              {"car", {101, 60000, 60004}},
                              {"blue", {60002}},
                              {kBegBig16, {1, 40001}},
                              {kBigEnd16, {20001, 60001}},
                              {kEndDoc, {20001, 20100, 40000, 60001, 60010}}},
                             60011));
  ASSERT_EQ(qe4_commit(h, &v), 0);
  ASSERT_EQ(qe4_reopen(h), 0);
  Qe4Instance* inst = qe4_read_lock(h);

  // Terms 0..n-1 are the words; then ENDDOC, BEGBIG16, BIGEND16.
  auto phrase = [](int a, int b) {
    return std::vector<Constraint>{{a, b, false, false, 1, true, -1},
                                   {b, a, false, false, 1, true, 1}};
  };
  auto near = [](int a, int b, int32_t k) {
    return std::vector<Constraint>{{a, b, false, false, 1, true, k},
                                   {b, a, false, false, 1, true, k}};
  };
  // Each word after the last document end passed and not after the next.
  auto same_doc = [](int n) {
    std::vector<Constraint> cs;
    for (int y = 0; y < n; ++y) {
      cs.push_back({n, y, true, false, 0, false, -1});
      cs.push_back({y, n, false, false, 0, false, 0});
    }
    return cs;
  };
  auto join = [](std::vector<Constraint> a, const std::vector<Constraint>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::vector<const char*> words;
    std::vector<Constraint> cs;
    bool markers;
    std::vector<uint32_t> expect;
  } cases[] = {
      {"and in one document",
       {"alpha", "omega"},
       join(near(0, 1, 100000), same_doc(2)),
       true,
       {5, 20010, 40100}},
      {"and in one document, driver far term",
       {"omega", "alpha"},
       join(near(0, 1, 100000), same_doc(2)),
       true,
       {20000, 20020, 59000}},
      {"three terms in one document",
       {"alpha", "omega", "red"},
       join(join(near(0, 1, 100000), near(0, 2, 100000)), same_doc(3)),
       true,
       {5, 40100}},
      {"without the markers no window",
       {"alpha", "omega"},
       join(near(0, 1, 100000), same_doc(2)),
       false,
       {5, 20010, 20200, 40100}},
      {"phrase inside and at the end of big documents",
       {"red", "car"},
       join(phrase(0, 1), same_doc(2)),
       true,
       {100, 59999, 60003}},
      {"near across a big document's end", {"car", "blue"}, near(0, 1, 3), true, {60000, 60004}},
      {"near kept in one document",
       {"car", "blue"},
       join(near(0, 1, 3), same_doc(2)),
       true,
       {60004}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Isr*> first;  // NOLINT
    for (const char* w : c.words) first.push_back(qe4_lookup(inst, w));
    std::vector<Isr*> second = {qe4_lookup(inst, kEndDoc)};
    if (c.markers) {
      second.push_back(qe4_lookup(inst, kBegBig16));
      second.push_back(qe4_lookup(inst, kBigEnd16));
    }
    Isr* r = MakeConjunction(0, Own(first), Own(second), c.cs).release();
    EXPECT_EQ(Drain(r), c.expect);
    EXPECT_EQ(IsrClose(r), 0);
  }
  qe4_read_unlock(inst);
  qe4_close(h);
}

TEST(Union, SeeksAndAdvancesLikeTheUnionOfItsParts) {
  std::mt19937 rng(4107);
  for (int trial = 0; trial < 50; ++trial) {
    SCOPED_TRACE(trial);
    std::set<uint32_t> model;
    std::vector<Isr*> parts;
    int n = std::uniform_int_distribution<int>(2, 7)(rng);
    for (int i = 0; i < n; ++i) {
      std::set<uint32_t> locs;
      int k = std::uniform_int_distribution<int>(0, 12)(rng);
      for (int j = 0; j < k; ++j) locs.insert(std::uniform_int_distribution<uint32_t>(1, 60)(rng));
      model.insert(locs.begin(), locs.end());
      parts.push_back(List({locs.begin(), locs.end()}));
    }
    Isr* r = MakeUnion("w", Own(parts)).release();
    auto expect_at = [&](uint32_t target) {
      auto it = model.lower_bound(target);
      return it == model.end() ? kNoLocation : *it;
    };
    ASSERT_EQ(r->current, expect_at(1));
    while (r->current != kNoLocation) {
      uint32_t was = r->current;
      if (rng() % 2) {
        r->Advance();
        ASSERT_EQ(r->current, expect_at(was + 1));
      } else {
        uint32_t target = was + std::uniform_int_distribution<uint32_t>(1, 9)(rng);
        ASSERT_EQ(r->Seek(target, kNoLocation), 1);
        ASSERT_EQ(r->current, expect_at(target));
      }
      EXPECT_EQ(r->previous, was);
    }
    IsrClose(r);
  }
}

// A list that honours seek limits: 0 when it has nothing in [target, limit].
class LimitedList : public Isr {
 public:
  explicit LimitedList(std::vector<uint32_t> locs) : locs_(std::move(locs)) {
    word = "w";
    current = locs_.empty() ? kNoLocation : locs_[0];
  }
  void NextWord() override {
    word.clear();
    current = kNoLocation;
  }
  int Seek(uint32_t target, uint32_t limit) override {
    if (target <= current) return 1;
    while (i_ < locs_.size() && locs_[i_] < target) ++i_;
    uint32_t next = i_ < locs_.size() ? locs_[i_] : kNoLocation;
    if (next > limit) {
      i_ = std::find(locs_.begin(), locs_.end(), current) - locs_.begin();
      return 0;
    }
    previous = current;
    current = next;
    return 1;
  }
  void Advance() override { Seek(current + 1, kNoLocation); }
  std::string Description() const override { return "limited"; }

 private:
  std::vector<uint32_t> locs_;
  size_t i_ = 0;
};

TEST(Union, SeekWithALimitGivesUpWithoutMoving) {
  struct {
    uint32_t target, limit;
    int result;
    uint32_t current;
    std::vector<uint32_t> rest;
  } cases[] = {
      {15, 19, 0, 10, {20, 25, 26, 30}},  // nothing in 15..19 in any part
      {15, 20, 1, 20, {20, 25, 26, 30}},  // the second part has 20
      {15, kNoLocation, 1, 20, {20, 25, 26, 30}},
      // The top's children lie within the limit: the union reads on.
      {27, 29, 1, 30, {30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target * 100 + c.limit);
    Isr* r =
        MakeUnion(
            "w", Own({new LimitedList({10, 30}), new LimitedList({20}), new LimitedList({25, 26})}))
            .release();
    EXPECT_EQ(r->Seek(c.target, c.limit), c.result);
    EXPECT_EQ(r->current, c.current);
    EXPECT_EQ(r->previous, c.result == 0 ? kNoLocation : 10u);
    r->Seek(c.target, kNoLocation);
    EXPECT_EQ(Drain(r), c.rest);
    IsrClose(r);
  }
}

TEST(DeletionFilter, HidesDeletedRunsAndShowsCompactedLocations) {
  // Former 1..20; locations 5..9 and 15..16 were deleted: entries
  // (5, 10) and (10, 17).
  LocMap* map = LocMap::FromEntries({{5, 10}, {10, 17}});
  struct {
    std::vector<uint32_t> former;
    std::vector<uint32_t> shown;
  } cases[] = {
      {{1, 4, 5, 9, 10, 14, 15, 16, 17, 20}, {1, 4, 5, 9, 10, 13}},
      {{6, 7, 8}, {}},
      {{15, 16}, {}},
      {{16, 30}, {23}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.former.size());
    Isr* r = MakeDeletionFilter(IsrPtr(List(c.former)), map).release();
    EXPECT_EQ(Drain(r), c.shown);
    IsrClose(r);
  }
  Isr* r = MakeDeletionFilter(IsrPtr(List({1, 4, 10, 12, 18})), map).release();
  EXPECT_EQ(r->Seek(5, kNoLocation), 1);  // compacted 5 = former 10
  EXPECT_EQ(r->current, 5u);
  r->Seek(8, kNoLocation);     // former 13
  EXPECT_EQ(r->current, 11u);  // former 18
  IsrClose(r);
  EXPECT_EQ(map->release(), 0);
}

TEST(NullReaders, EmptySingleAndAllLocations) {
  Isr* e = MakeEmpty().release();
  EXPECT_EQ(e->Seek(5, kNoLocation), 1);
  EXPECT_EQ(e->current, kNoLocation);
  EXPECT_EQ(e->Information(), 0u);
  IsrClose(e);
  Isr* a = MakeAllLocations("x").release();
  a->Seek(10, kNoLocation);
  a->Advance();
  EXPECT_EQ(a->current, 11u);
  EXPECT_EQ(a->Information(), 10u);
  IsrClose(a);
}

}  // namespace
}  // namespace lumora::idx
