#include "index/query/query_exec.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "index/core/index_core.h"
#include "index/format/doc_words.h"
#include "index/format/word.h"
#include "index/query/query_parser.h"
#include "index/readers/readers.h"
#include "index/tests/search_corpus.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::Corpus;
using testing::CorpusDoc;
using testing::DocSpec;
using Pred = std::function<bool(const CorpusDoc&)>;

class QueryExec : public ::testing::Test {
 protected:
  void SetUp() override {
    corpus_ = std::make_unique<Corpus>(testing::NewDir("idx"));
    corpus_->Add(Corpus::Generate(300));
  }
  std::set<uint32_t> Run(const std::string& query, std::string* description = nullptr) {
    Qe4Instance* inst = qe4_read_lock(corpus_->ctx()->engine);
    std::string error;
    int32_t limit;
    QTree t = qe4_parse(inst, query, &error, 100, &limit);
    std::set<uint32_t> got;
    EXPECT_NE(t, nullptr) << error;
    if (t != nullptr) {
      Isr* r = qtree_exec(inst, t.get());
      if (description != nullptr) *description = r->Description();
      for (uint32_t prev = 0; r->current != kNoLocation; r->Advance()) {
        EXPECT_GT(r->current, prev);
        prev = r->current;
        got.insert(r->current);
      }
      EXPECT_EQ(IsrClose(r), 0);
    }
    qe4_read_unlock(inst);
    return got;
  }
  void Check(const std::vector<std::pair<std::string, Pred>>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.first);
      auto expected = corpus_->Expected(c.second);
      // Every case has answers and leaves some documents out.
      EXPECT_GT(expected.size(), 0u);
      if (c.first != "*") {
        EXPECT_LT(expected.size(), corpus_->Expected([](const CorpusDoc&) { return true; }).size());
      }
      EXPECT_EQ(Run(c.first), expected);
    }
  }
  std::unique_ptr<Corpus> corpus_;
};

bool InTitle(const CorpusDoc& d, const std::string& w) { return !d.At(w, d.title_begin).empty(); }

// The positions a proximity gives to an enclosing one: every position of a
// or b that has a partner in the other.
std::vector<long> NearPositions(const CorpusDoc& d, const std::string& a, const std::string& b,
                                int dist, bool ordered) {
  auto related = [&](long x, long y) {
    return ordered ? x < y && (dist < 1 || y - x <= dist) : std::labs(x - y) <= dist;
  };
  std::vector<long> out;
  for (size_t i : d.At(a))
    for (size_t j : d.At(b))
      if (related(static_cast<long>(i), static_cast<long>(j))) {
        out.push_back(static_cast<long>(i));
        out.push_back(static_cast<long>(j));
      }
  return out;
}

bool NearAny(const std::vector<long>& ps, const std::vector<size_t>& qs, int dist) {
  for (long p : ps)
    for (size_t q : qs)
      if (std::labs(p - static_cast<long>(q)) <= dist) return true;
  return false;
}

// 1 January 1998 is day 10227.
bool DayIn(const CorpusDoc& d, int from, int to) {
  int day = d.time / 86400 - 10227;
  return day >= from && day <= to;
}

TEST_F(QueryExec, BooleanQueriesMatchAScanOfTheDocuments) {
  Check({
      {"cat", [](const CorpusDoc& d) { return d.Has("cat"); }},
      {"cat AND fish", [](const CorpusDoc& d) { return d.Has("cat") && d.Has("fish"); }},
      {"pear OR fz", [](const CorpusDoc& d) { return d.Has("pear") || d.Has("fz"); }},
      {"NOT cat", [](const CorpusDoc& d) { return !d.Has("cat"); }},
      // ORs under other nodes: their parts are asked again only when passed.
      {"(cat OR fish OR pear) AND dog",
       [](const CorpusDoc& d) {
         return (d.Has("cat") || d.Has("fish") || d.Has("pear")) && d.Has("dog");
       }},
      {"NOT (cat OR fish OR pear)",
       [](const CorpusDoc& d) { return !d.Has("cat") && !d.Has("fish") && !d.Has("pear"); }},
      {"(cat OR apple) NEAR fish",
       [](const CorpusDoc& d) {
         return d.Near("cat", "fish", 10, false) || d.Near("apple", "fish", 10, false);
       }},
      {"title:(cat OR pear OR apple)",
       [](const CorpusDoc& d) {
         return InTitle(d, "cat") || InTitle(d, "pear") || InTitle(d, "apple");
       }},
      {"dog AND NOT (cat OR apple)",
       [](const CorpusDoc& d) { return d.Has("dog") && !d.Has("cat") && !d.Has("apple"); }},
      {"cat dog",
       [](const CorpusDoc& d) {
         return d.Phrase({"cat", "dog"});
       }},
      {"\"cat, (dog)\"",
       [](const CorpusDoc& d) {
         return d.Phrase({"cat", "dog"});
       }},
      {"cat, dog",
       [](const CorpusDoc& d) {
         return d.Phrase({"cat", "dog"});
       }},
      {"cat * dog",
       [](const CorpusDoc& d) {
         for (size_t i : d.At("cat"))
           if (i + 2 < d.words.size() && d.words[i + 2] == "dog") return true;
         return false;
       }},
      {"cat NEAR fish", [](const CorpusDoc& d) { return d.Near("cat", "fish", 10, false); }},
      {"cat WITHIN 2 fish", [](const CorpusDoc& d) { return d.Near("cat", "fish", 2, false); }},
      {"cat ~~ 0 cat", [](const CorpusDoc& d) { return d.Has("cat"); }},
      {"cat < fish", [](const CorpusDoc& d) { return d.Near("cat", "fish", -1, true); }},
      {"cat >~ fish", [](const CorpusDoc& d) { return d.Near("fish", "cat", 10, true); }},
      {"(cat NEAR fish) WITHIN 1 dog",
       [](const CorpusDoc& d) {
         return NearAny(NearPositions(d, "cat", "fish", 10, false), d.At("dog"), 1);
       }},
      {"(cat < fish) WITHIN 1 dog",
       [](const CorpusDoc& d) {
         return NearAny(NearPositions(d, "cat", "fish", -1, true), d.At("dog"), 1);
       }},
      {"title:cat", [](const CorpusDoc& d) { return InTitle(d, "cat"); }},
      {"TITLE:(cat AND NOT dog)",
       [](const CorpusDoc& d) { return InTitle(d, "cat") && !InTitle(d, "dog"); }},
      {"title:(fish apple)",
       [](const CorpusDoc& d) {
         return d.Phrase({"fish", "apple"}, d.title_begin);
       }},
      {"pear AND NOT title:*",
       [](const CorpusDoc& d) { return d.Has("pear") && d.title_begin == d.words.size(); }},
      {"*", [](const CorpusDoc&) { return true; }},
  });
}

// Long documents: words recur far more often than a read run holds, and
// the pairs sought sit early, late or nowhere in a document.
TEST(QueryExecLong, ProximityAndSeeksMatchAScanOfTheDocuments) {
  Corpus corpus(testing::NewDir("idx"));
  std::vector<DocSpec> specs;
  std::mt19937 rng(7);
  const std::vector<std::string> vocab = {"cat", "dog", "fish", "pear", "apple", "fz"};
  for (int i = 0; i < 40; ++i) {
    DocSpec s;
    s.name = "long" + std::to_string(i);
    s.time = 883612800;
    // A quarter of the words left out of each document.
    std::vector<std::string> mine;
    for (const auto& w : vocab)
      if (rng() % 4 != 0) mine.push_back(w);
    if (mine.empty()) mine.push_back("fz");
    const int len = 20 + static_cast<int>(rng() % 500);
    for (int k = 0; k < len; ++k)
      s.body.push_back(mine[std::min(rng() % mine.size(), rng() % mine.size())]);
    specs.push_back(s);
  }
  // Runs of one word with the pair only after them, or never.
  auto run = [](const std::string& name, std::vector<std::pair<std::string, int>> parts) {
    DocSpec s;
    s.name = name;
    s.time = 883612800;
    for (const auto& [w, n] : parts)
      for (int k = 0; k < n; ++k) s.body.push_back(w);
    return s;
  };
  specs.push_back(run("late", {{"cat", 300}, {"dog", 1}, {"fish", 1}, {"pear", 1}, {"cat", 1}}));
  // The pair's second word is the last of a full run of 64.
  specs.push_back(run("edge", {{"dog", 63}, {"cat", 1}, {"dog", 1}}));
  specs.push_back(run("apart", {{"cat", 200}, {"pear", 40}, {"fish", 200}}));
  specs.push_back(run("order", {{"fish", 150}, {"cat", 150}, {"dog", 150}}));
  // A phrase whose later words are rare leaps the first word's long run;
  // one whose word repeats fits the same list twice.
  specs.push_back(
      run("leap", {{"pear", 250}, {"apple", 1}, {"pear", 1}, {"dog", 1}, {"apple", 1}}));
  specs.push_back(run("repeat", {{"fish", 5}, {"dog", 1}, {"fish", 2}, {"dog", 1}}));
  // A pair split across two documents is no phrase; the next document
  // holds it whole further on.
  specs.push_back(run("tail", {{"dog", 3}, {"apple", 1}}));
  specs.push_back(run("head", {{"fz", 1}, {"dog", 3}, {"apple", 1}, {"fz", 1}}));
  corpus.Add(specs);

  const std::vector<std::pair<std::string, Pred>> cases = {
      {"cat dog",
       [](const CorpusDoc& d) {
         return d.Phrase({"cat", "dog"});
       }},
      {"cat dog fish",
       [](const CorpusDoc& d) {
         return d.Phrase({"cat", "dog", "fish"});
       }},
      {"fish pear cat",
       [](const CorpusDoc& d) {
         return d.Phrase({"fish", "pear", "cat"});
       }},
      {"pear apple dog",
       [](const CorpusDoc& d) {
         return d.Phrase({"pear", "apple", "dog"});
       }},
      {"fish fish dog",
       [](const CorpusDoc& d) {
         return d.Phrase({"fish", "fish", "dog"});
       }},
      {"dog cat",
       [](const CorpusDoc& d) {
         return d.Phrase({"dog", "cat"});
       }},
      {"apple fz",
       [](const CorpusDoc& d) {
         return d.Phrase({"apple", "fz"});
       }},
      {"cat NEAR fish", [](const CorpusDoc& d) { return d.Near("cat", "fish", 10, false); }},
      {"cat WITHIN 2 fish", [](const CorpusDoc& d) { return d.Near("cat", "fish", 2, false); }},
      {"apple WITHIN 1 fz", [](const CorpusDoc& d) { return d.Near("apple", "fz", 1, false); }},
      {"apple < fz", [](const CorpusDoc& d) { return d.Near("apple", "fz", -1, true); }},
      {"fish WITHIN 40 cat", [](const CorpusDoc& d) { return d.Near("fish", "cat", 40, false); }},
      {"cat ~~ 0 cat", [](const CorpusDoc& d) { return d.Has("cat"); }},
      {"dog < fish", [](const CorpusDoc& d) { return d.Near("dog", "fish", -1, true); }},
      {"cat >~ fish", [](const CorpusDoc& d) { return d.Near("fish", "cat", 10, true); }},
      {"dog AND pear", [](const CorpusDoc& d) { return d.Has("dog") && d.Has("pear"); }},
      {"fz AND NOT pear", [](const CorpusDoc& d) { return d.Has("fz") && !d.Has("pear"); }},
  };
  Qe4Instance* inst = qe4_read_lock(corpus.ctx()->engine);
  for (const auto& [query, pred] : cases)
    [&, &query = query, &pred = pred] {
      SCOPED_TRACE(query);
      const std::set<uint32_t> expected = corpus.Expected(pred);
      EXPECT_GT(expected.size(), 0u);
      EXPECT_LT(expected.size(), specs.size());
      std::string error;
      int32_t limit;
      QTree t = qe4_parse(inst, query, &error, 100, &limit);
      ASSERT_NE(t, nullptr) << error;
      // Stepping finds every match; seeking ahead, inside a document or past
      // several matches at once, lands on the first match ending at or after
      // the target.
      Isr* r = qtree_exec(inst, t.get());
      std::set<uint32_t> got;
      for (; r->current != kNoLocation; r->Advance()) got.insert(r->current);
      EXPECT_EQ(got, expected);
      EXPECT_EQ(IsrClose(r), 0);
      for (uint32_t stride : {1u, 97u, 1500u}) {
        r = qtree_exec(inst, t.get());
        for (uint32_t target = 1; r->current != kNoLocation; target += stride) {
          if (target <= r->current) continue;
          r->Seek(target, kNoLocation);
          auto want = expected.lower_bound(target);
          ASSERT_EQ(r->current, want == expected.end() ? kNoLocation : *want)
              << "target " << target;
        }
        EXPECT_EQ(IsrClose(r), 0);
      }
    }();
  qe4_read_unlock(inst);
}

// The reader family's conjunction and complement as the reference for the
// query path: a tree of words, dates and "*" under AND, OR, NOT, PHRASE,
// NEAR and BEFORE becomes one conjunction per container, driven by the
// document ends and tying each word to its document with the big-document
// markers beside it.
class ConjunctionReference {
 public:
  explicit ConjunctionReference(Qe4Instance* inst) : inst_(inst) {}

  // The ends of the live documents that `node` matches.
  Isr* DocumentEnds(const QNode* node) {
    ConjunctionReference inner(inst_);
    inner.Compile(node);
    // Not deleted: the document's end is a location " - DELETED - " lacks.
    inner.Equal(inner.Add(MakeComplement(IsrPtr(qe4_lookup(inst_, kDeleted))).release()));
    const int end = static_cast<int>(inner.terms_.size());
    for (Constraint& c : inner.cs_) {
      if (c.a == kEnd) c.a = end;
      if (c.b == kEnd) c.b = end;
    }
    return MakeConjunction(end, testing::Own(inner.terms_),
                           testing::Own({qe4_lookup(inst_, kEndDoc), qe4_lookup(inst_, kBegBig16),
                                         qe4_lookup(inst_, kBigEnd16)}),
                           std::move(inner.cs_))
        .release();
  }

 private:
  static constexpr int kEnd = -1;  // the document end, numbered when the terms are known

  int Add(Isr* r) {
    terms_.push_back(r);
    return static_cast<int>(terms_.size()) - 1;
  }
  // After the last document end passed, at or before the next one.
  int Tie(Isr* r) {
    const int t = Add(r);
    cs_.push_back({kEnd, t, true, false, 0, true, -1});
    cs_.push_back({t, kEnd, false, false, 1, false, 0});
    return t;
  }
  // At the next document end itself.
  void Equal(int t) {
    cs_.push_back({t, kEnd, false, false, 1, false, 0});
    cs_.push_back({kEnd, t, false, false, 0, true, 0});
  }
  int Word(const QNode* n) {
    std::vector<Isr*> words;
    switch (n->kind) {
      case kQKeyword:
        return Tie(qe4_lookup(inst_, n->text));
      case kQAny:
        return Tie(MakeAllLocations("*").release());
      case kQDate:
        return Tie(qe4_lookup(inst_, DateWord(static_cast<uint32_t>(DayOfTime(n->date)), 0)));
      case kQDateRange:
        for (const auto& w : lms_DateCover(n->children[0]->date, n->children[1]->date))
          words.push_back(qe4_lookup(inst_, w));
        return Tie(MakeUnion("range", testing::Own(words)).release());
      default:
        EXPECT_EQ(n->kind, kQOr) << n->Description();
        for (const auto& c : n->children) words.push_back(qe4_lookup(inst_, c->text));
        return Tie(MakeUnion("or", testing::Own(words)).release());
    }
  }
  void Compile(const QNode* n) {
    switch (n->kind) {
      case kQRoot:
        Compile(n->children[0].get());
        return;
      case kQKeyword:
      case kQAny:
      case kQDate:
      case kQDateRange:
      case kQOr:
        Word(n);
        return;
      case kQAnd:
        for (const auto& c : n->children) Compile(c.get());
        return;
      case kQNot:
        // The document is none of those the child matches.
        Equal(Add(MakeComplement(IsrPtr(DocumentEnds(n->children[0].get()))).release()));
        return;
      case kQPhrase:
        for (size_t i = 0, prev = 0; i < n->children.size(); ++i) {
          int t = Word(n->children[i].get());
          if (i > 0) {
            cs_.push_back({t, static_cast<int>(prev), false, false, 1, false, 1});
            cs_.push_back({static_cast<int>(prev), t, false, false, 1, false, -1});
          }
          prev = static_cast<size_t>(t);
        }
        return;
      case kQNear:
      case kQBefore: {
        int a = Word(n->children[0].get()), b = Word(n->children[1].get());
        if (n->kind == kQNear) {
          const int32_t d = n->distance < 0 ? 10 : n->distance;
          cs_.push_back({a, b, false, false, 1, true, d});
          cs_.push_back({b, a, false, false, 1, true, d});
        } else {
          cs_.push_back({a, b, false, false, 1, true, -1});
          if (n->distance >= 1) cs_.push_back({b, a, false, false, 1, true, n->distance});
        }
        return;
      }
    }
    ADD_FAILURE() << "no reference for " << n->Description();
  }

  Qe4Instance* inst_;
  std::vector<Isr*> terms_;
  std::vector<Constraint> cs_;
};

// Documents of 200 words and past 16,384 locations (marked big), some
// deleted: the query path and the conjunction agree on every query class.
TEST(QueryExecBesideConjunction, EveryQueryClassGivesTheConjunctionsDocuments) {
  Corpus corpus(testing::NewDir("idx"));
  std::vector<DocSpec> specs = Corpus::Generate(200);
  // Words far apart, at the ends of big documents and across their middle.
  auto big = [](const std::string& name, size_t length,
                std::vector<std::pair<size_t, std::string>> words) {
    DocSpec s;
    s.name = name;
    s.time = 883612800;
    s.body.assign(length, "fq");
    for (auto& [at, w] : words) s.body[at] = w;
    return s;
  };
  specs.insert(specs.begin() + 50,
               big("big1", 17000, {{0, "cat"}, {9000, "pear"}, {9001, "apple"}, {16999, "fish"}}));
  specs.insert(specs.begin() + 120,
               big("big2", 20000, {{3, "dog"}, {19990, "cat"}, {19995, "fish"}}));
  specs.push_back(big("big3", 16500, {{0, "fish"}, {16499, "dog"}}));
  specs.push_back(big("big4", 18000, {{10, "pear"}, {17990, "fish"}}));
  corpus.Add(specs);
  std::vector<std::string> gone = {"big4"};
  for (size_t i = 0; i < 200; i += 7) gone.push_back("doc" + std::to_string(i));
  corpus.Delete(gone);

  const char* const queries[] = {
      "cat",
      "cat OR pear OR apple",
      "cat AND fish",
      "pear AND fish AND dog",
      "(cat OR pear) AND fish",
      "fish AND NOT cat",
      "NOT dog",
      "dog AND NOT (cat fish)",
      "pear apple",
      "cat dog",
      "fq pear apple",
      "cat NEAR fish",
      "cat WITHIN 2 fish",
      "cat < fish",
      "dog < cat",
      "cat >~ fish",
      "*",
      "[5/1/98]",
      "cat AND [1/1/98-10/1/98]",
      "fish AND NOT [3/jan/98-18/1/98]",
  };
  Qe4Instance* inst = qe4_read_lock(corpus.ctx()->engine);
  for (const char* query : queries) {
    SCOPED_TRACE(query);
    std::string error;
    int32_t limit;
    QTree t = qe4_parse(inst, query, &error, 100, &limit);
    ASSERT_NE(t, nullptr) << error;
    std::set<uint32_t> got, reference;
    Isr* r = qtree_exec(inst, t.get());
    for (; r->current != kNoLocation; r->Advance()) got.insert(r->current);
    EXPECT_EQ(IsrClose(r), 0);
    r = ConjunctionReference(inst).DocumentEnds(t.get());
    for (; r->current != kNoLocation; r->Advance()) reference.insert(r->current);
    EXPECT_EQ(IsrClose(r), 0);
    EXPECT_GT(reference.size(), 0u);
    EXPECT_EQ(got, reference);
  }
  qe4_read_unlock(inst);
}

TEST_F(QueryExec, WildcardsFollowTheLengthAndFiftyWordRules) {
  // The 50 zzz.. words with the most postings, chosen as the parser does.
  std::map<std::string, int> counts;
  for (const auto& d : corpus_->docs())
    for (const auto& w : d.words)
      if (w.rfind("zzz", 0) == 0) ++counts[w];
  ASSERT_GT(counts.size(), kMaxWildcardWords);
  std::vector<std::pair<std::string, int>> kept;
  for (const auto& c : counts) {
    if (kept.size() < kMaxWildcardWords) {
      kept.push_back(c);
      continue;
    }
    auto low = std::min_element(kept.begin(), kept.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
    if (c.second > low->second) *low = c;
  }
  Check({
      {"abc*",
       [](const CorpusDoc& d) { return d.Has("abcd") || d.Has("abcde") || d.Has("abcxy"); }},
      {"abc**",
       [](const CorpusDoc& d) {
         return d.Has("abcd") || d.Has("abcde") || d.Has("abcxy") || d.Has("abcdefghi");
       }},
      {"zzz*",
       [&](const CorpusDoc& d) {
         for (const auto& k : kept)
           if (d.Has(k.first)) return true;
         return false;
       }},
  });
  Qe4Instance* inst = qe4_read_lock(corpus_->ctx()->engine);
  std::string error;
  int32_t limit;
  EXPECT_EQ(qe4_parse(inst, "ab*", &error, 100, &limit), nullptr);
  EXPECT_EQ(error, "Sorry, wildcard (*) must be at least three characters from start of word: ab*");
  qe4_read_unlock(inst);
}

TEST_F(QueryExec, DateRangesSelectTheDocumentsOfTheirDays) {
  Check({
      {"[5/1/98]", [](const CorpusDoc& d) { return DayIn(d, 4, 4); }},
      {"[1/1/98-10/1/98]", [](const CorpusDoc& d) { return DayIn(d, 0, 9); }},
      {"[3/jan/98-18/1/98]", [](const CorpusDoc& d) { return DayIn(d, 2, 17); }},
      {"[-3/1/98]", [](const CorpusDoc& d) { return DayIn(d, -10227, 2); }},
      {"[20/1/98-]", [](const CorpusDoc& d) { return DayIn(d, 19, 100000); }},
      {"cat AND [1/1/98-10/1/98]",
       [](const CorpusDoc& d) { return d.Has("cat") && DayIn(d, 0, 9); }},
  });
}

TEST_F(QueryExec, DeletedDocumentsNeverMatch) {
  std::vector<std::string> gone;
  for (size_t i = 0; i < corpus_->docs().size(); i += 5) gone.push_back(corpus_->docs()[i].name);
  corpus_->Delete(gone);
  const std::vector<std::pair<std::string, Pred>> cases = {
      {"cat", [](const CorpusDoc& d) { return d.Has("cat"); }},
      {"NOT cat", [](const CorpusDoc& d) { return !d.Has("cat"); }},
      // ORs under other nodes: their parts are asked again only when passed.
      {"(cat OR fish OR pear) AND dog",
       [](const CorpusDoc& d) {
         return (d.Has("cat") || d.Has("fish") || d.Has("pear")) && d.Has("dog");
       }},
      {"NOT (cat OR fish OR pear)",
       [](const CorpusDoc& d) { return !d.Has("cat") && !d.Has("fish") && !d.Has("pear"); }},
      {"(cat OR apple) NEAR fish",
       [](const CorpusDoc& d) {
         return d.Near("cat", "fish", 10, false) || d.Near("apple", "fish", 10, false);
       }},
      {"title:(cat OR pear OR apple)",
       [](const CorpusDoc& d) {
         return InTitle(d, "cat") || InTitle(d, "pear") || InTitle(d, "apple");
       }},
      {"cat NEAR dog", [](const CorpusDoc& d) { return d.Near("cat", "dog", 10, false); }},
      {"title:cat", [](const CorpusDoc& d) { return InTitle(d, "cat"); }},
      {"*", [](const CorpusDoc&) { return true; }},
  };
  Check(cases);
  // Compaction closes the gaps; the answers stay.
  corpus_->Compact(1);
  Check(cases);
}

TEST_F(QueryExec, WordsNotInTheIndexMatchNothing) {
  for (const char* q : {"zebra", "cat AND {}", "cat zebra", "xyz*", "title:zebra", "nosuch:cat"}) {
    SCOPED_TRACE(q);
    EXPECT_TRUE(Run(q).empty());
  }
  EXPECT_EQ(Run("NOT zebra").size(), corpus_->docs().size());
}

TEST_F(QueryExec, ReaderDescribesItsTree) {
  std::string description;
  Run("cat AND NOT (dog fish)", &description);
  EXPECT_EQ(description, "documents(AND(cat, NOT(PHRASE(dog, fish))))");
}

}  // namespace
}  // namespace lumora::idx
