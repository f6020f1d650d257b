#include "index/query/qe4query.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <set>

#include "index/core/index_core.h"
#include "index/format/word.h"
#include "index/query/query_parser.h"
#include "index/tests/search_corpus.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::Corpus;
using testing::CorpusDoc;
using testing::DocSpec;

// `n` distinct filler words.
std::vector<std::string> Filler(int n, char tag) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i)
    v.push_back(std::string("fill") + tag + static_cast<char>('a' + i % 26) +
                static_cast<char>('a' + i / 26));
  return v;
}

class Qe4Query : public ::testing::Test {
 protected:
  void SetUp() override { corpus_ = std::make_unique<Corpus>(testing::NewDir("idx")); }
  void Add(const std::vector<std::vector<std::string>>& bodies) {
    std::vector<DocSpec> specs;
    for (const auto& b : bodies) {
      DocSpec s;
      s.name = "d" + std::to_string(next_++);
      s.time = 883656000;
      s.body = b;
      specs.push_back(s);
    }
    corpus_->Add(specs);
  }
  int Query(const std::string& r, const std::string& e, int32_t limit = 100) {
    Qe4Instance* inst = qe4_read_lock(corpus_->ctx()->engine);
    n_ = qe4_maxloc(inst);
    int rc = qe4query(r, e, limit, 0, inst, 0, &result_, &error_);
    qe4_read_unlock(inst);
    return rc;
  }
  uint32_t Last(size_t i) const { return corpus_->docs()[i].last; }
  int64_t Weight(int64_t count) const {
    return int64_t{log_code(n_)} - log_code(static_cast<uint32_t>(count));
  }
  // Score by document index; absent documents are missing.
  std::map<size_t, int32_t> Scores() const {
    std::map<size_t, int32_t> m;
    for (const auto& [score, loc] : result_.results)
      for (size_t i = 0; i < corpus_->docs().size(); ++i)
        if (Last(i) == loc) m[i] = score;
    return m;
  }

  std::unique_ptr<Corpus> corpus_;
  int next_ = 0;
  uint32_t n_ = 0;
  Qe4Result result_;
  Qe4Error error_;
};

TEST_F(Qe4Query, SingleTermScoresByOffsetAndRepetition) {
  auto at = [](int offset, int times) {
    auto b = Filler(offset, 'x');
    for (int k = 0; k < times; ++k) b.push_back("cat");
    return b;
  };
  Add({at(7, 1), at(8, 1), at(31, 1), at(32, 1), at(32, 2), Filler(3, 'y')});
  ASSERT_EQ(Query("cat", ""), 0);
  const int64_t w = Weight(6);
  ASSERT_GT(w, 0);
  std::map<size_t, int32_t> expected = {{0, static_cast<int32_t>(w * 5)},
                                        {1, static_cast<int32_t>(w * 4)},
                                        {2, static_cast<int32_t>(w * 4)},
                                        {3, static_cast<int32_t>(w)},
                                        {4, static_cast<int32_t>(w + w / 2)}};
  EXPECT_EQ(Scores(), expected);
  EXPECT_EQ(result_.matches, 5);
  EXPECT_TRUE(result_.exact);
  EXPECT_EQ(result_.normaliser, w * 5);
  // Highest first.
  EXPECT_EQ(result_.results[0].second, Last(0));
  EXPECT_EQ(result_.results.back().second, Last(3));
}

TEST_F(Qe4Query, EqualScoresPutTheLaterDocumentFirst) {
  Add({{"cat", "a1"}, {"dog"}, {"cat", "a2"}, {"cat", "a3"}});
  ASSERT_EQ(Query("cat", ""), 0);
  ASSERT_EQ(result_.results.size(), 3u);
  EXPECT_EQ(result_.results[0].second, Last(3));
  EXPECT_EQ(result_.results[1].second, Last(2));
  EXPECT_EQ(result_.results[2].second, Last(0));
  // A full heap keeps the earlier of equal documents.
  ASSERT_EQ(Query("cat", "", 2), 0);
  ASSERT_EQ(result_.results.size(), 2u);
  EXPECT_EQ(result_.results[0].second, Last(2));
  EXPECT_EQ(result_.results[1].second, Last(0));
}

TEST_F(Qe4Query, DeletedDocumentsAreNotRanked) {
  Add({{"cat"}, {"cat", "dog"}, {"cat"}});
  corpus_->Delete({"d1"});
  for (const char* e : {"", "cat OR dog"}) {
    SCOPED_TRACE(e);
    ASSERT_EQ(Query("cat dog", e), 0);
    ASSERT_EQ(result_.results.size(), 2u);
    EXPECT_EQ(result_.results[0].second, Last(2));
    EXPECT_EQ(result_.results[1].second, Last(0));
    EXPECT_EQ(result_.matches, 2);
  }
}

TEST_F(Qe4Query, BooleanOnlySearchReturnsOldestFirstWithScoreZero) {
  corpus_->Add(Corpus::Generate(300));
  auto expected = corpus_->Expected([](const CorpusDoc& d) { return d.Has("cat"); });
  ASSERT_EQ(Query("", "cat", 1000), 0);
  std::vector<uint32_t> got;
  for (const auto& [score, loc] : result_.results) {
    EXPECT_EQ(score, 0);
    got.push_back(loc);
  }
  EXPECT_EQ(got, std::vector<uint32_t>(expected.begin(), expected.end()));
  EXPECT_EQ(result_.matches, static_cast<int32_t>(expected.size()));
  EXPECT_TRUE(result_.exact);
  EXPECT_EQ(result_.normaliser, 0);
  // A limit keeps the oldest matches and estimates the rest.
  ASSERT_EQ(Query("", "cat", 5), 0);
  ASSERT_EQ(result_.results.size(), 5u);
  EXPECT_EQ(result_.results[4].second, *std::next(expected.begin(), 4));
  EXPECT_GE(result_.matches, 5);
}

TEST_F(Qe4Query, RankingWithAnExpressionKeepsItsMatches) {
  corpus_->Add(Corpus::Generate(300));
  auto expected = corpus_->Expected(
      [](const CorpusDoc& d) { return d.Has("dog") && !d.Has("cat") && d.Has("fish"); });
  ASSERT_EQ(Query("fish", "dog AND NOT cat", 1000), 0);
  std::set<uint32_t> got;
  for (const auto& [score, loc] : result_.results) {
    EXPECT_GT(score, 0);
    got.insert(loc);
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(result_.matches, static_cast<int32_t>(expected.size()));
  // Without an expression: every live document with the term, and limits.
  auto all = corpus_->Expected([](const CorpusDoc& d) { return d.Has("pear"); });
  ASSERT_EQ(Query("pear", "", 1000), 0);
  EXPECT_EQ(result_.results.size(), all.size());
  ASSERT_EQ(Query("pear", "", 7), 0);
  EXPECT_EQ(result_.results.size(), 7u);
  for (size_t i = 1; i < result_.results.size(); ++i)
    EXPECT_GE(result_.results[i - 1].first, result_.results[i].first);
}

TEST_F(Qe4Query, ALimitKeepsTheBestScoresOfTheFullRanking) {
  corpus_->Add(Corpus::Generate(300));
  for (const char* r : {"pear", "cat fish", "abcd dog zzzaa", "\"cat dog\" fa fb"}) {
    SCOPED_TRACE(r);
    ASSERT_EQ(Query(r, "", 10000), 0);
    std::vector<int32_t> full;
    for (const auto& x : result_.results) full.push_back(x.first);
    ASSERT_GT(full.size(), 7u);
    ASSERT_EQ(Query(r, "", 7), 0);
    std::vector<int32_t> top;
    for (const auto& x : result_.results) top.push_back(x.first);
    EXPECT_EQ(top, std::vector<int32_t>(full.begin(), full.begin() + 7));
  }
}

TEST_F(Qe4Query, HeavierAndCloserTermsRankHigher) {
  auto far = Filler(40, 'p');
  // 0: rare word; 1: common word; 2 and 3: the pair close and apart.
  std::vector<std::string> close_pair = far, apart = far;
  close_pair.insert(close_pair.end(), {"aaa", "bbb"});
  apart.push_back("aaa");
  auto more = Filler(99, 'q');
  apart.insert(apart.end(), more.begin(), more.end());
  apart.push_back("bbb");
  Add({{"rare", "x1"}, {"common", "x2"}, {"common", "x3"}, {"common"}, close_pair, apart});
  ASSERT_EQ(Query("common rare", ""), 0);
  ASSERT_GE(result_.results.size(), 2u);
  EXPECT_EQ(result_.results[0].second, Last(0));

  ASSERT_EQ(Query("aaa bbb", ""), 0);
  const int64_t w = Weight(2), t = w;  // equal weights: both heavy
  auto s = Scores();
  EXPECT_EQ(s[4], w + (w + 16 * t));
  EXPECT_EQ(s[5], w + w);
  EXPECT_EQ(result_.results[0].second, Last(4));
}

TEST_F(Qe4Query, HeavyTermsNearTheStartEarnTheCloseBonusAndStayWithinTheNormaliser) {
  Add({{"aaa", "x", "bbb"}, {"aaa", "bbb", "ccc"}, {"bbb", "ccc", "aaa"}});
  ASSERT_EQ(Query("aaa bbb", ""), 0);
  int64_t w = Weight(3);
  auto s = Scores();
  EXPECT_EQ(s[0], 5 * w + 5 * (w + 16 * w));
  EXPECT_LE(s[0], result_.normaliser);
  // Three heavy terms of equal weight together.
  ASSERT_EQ(Query("aaa bbb ccc", ""), 0);
  for (const auto& [score, loc] : result_.results) {
    EXPECT_LE(score, result_.normaliser);
    EXPECT_LE(qe4_shown_score(score, result_.normaliser), 1000);
  }
  EXPECT_EQ(qe4_shown_score(result_.normaliser, result_.normaliser), 1000);
  EXPECT_EQ(qe4_shown_score(5, 0), 0);
}

TEST_F(Qe4Query, TermsAreReadWithTheirCountsAndFlags) {
  Add({{"cat", "dog"}, {"cat", "fish"}, {"cat", "dog", "fish"}});
  struct {
    const char* r;
    std::vector<Qe4ResultTerm> terms;
  } cases[] = {
      {"cat cat", {{"cat", kTermExact, 3}}},
      {"cat #2", {{"cat", kTermGiven | kTermExact, 2}}},
      {"cat #900", {{"cat", kTermGiven | kTermExact | kTermUnused, 900}}},
      {"cat #0", {{"cat", kTermGiven | kTermExact | kTermUnused, 0}}},
      {"zebra dog", {{"dog", kTermExact, 2}, {"zebra", kTermExact | kTermUnused, 0}}},
      {"(cat) fish", {{"fish", kTermExact, 2}, {"cat", kTermExact, 3}}},
      {"*** , \"\"", {}},
      {"\"cat dog\" fish", {{"cat dog", kTermPhrase | kTermExact, 2}, {"fish", kTermExact, 2}}},
      {"\"cat dog\"", {{"cat dog", kTermPhrase | kTermExact, 2}}},
      {"(cat AND NOT fish) dog", {{"cat AND NOT fish", kTermExact, 1}, {"dog", kTermExact, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    ASSERT_EQ(Query(c.r, ""), 0) << error_.text;
    ASSERT_EQ(result_.term_list.size(), c.terms.size());
    for (size_t i = 0; i < c.terms.size(); ++i) {
      EXPECT_EQ(result_.term_list[i].text, c.terms[i].text);
      EXPECT_EQ(result_.term_list[i].flags, c.terms[i].flags);
      EXPECT_EQ(result_.term_list[i].count, c.terms[i].count);
    }
  }
  // An unused only term and no expression: nothing is found.
  ASSERT_EQ(Query("cat #0", ""), 0);
  EXPECT_TRUE(result_.results.empty());
}

TEST_F(Qe4Query, AWordAtEveryLocationIsNotUsed) {
  Add({{"the", "the", "the"}});
  ASSERT_EQ(Query("the", ""), 0);
  ASSERT_EQ(result_.term_list.size(), 1u);
  EXPECT_EQ(result_.term_list[0].flags, kTermUnused | kTermExact);
  EXPECT_EQ(result_.term_list[0].count, 3);
  EXPECT_TRUE(result_.results.empty());
  EXPECT_EQ(result_.matches, 0);
}

// Many small matching documents first, a few long ones without the word
// after them: extrapolating over locations would promise more matches than
// the index holds documents.
TEST_F(Qe4Query, EstimatedMatchesNeverExceedTheDocuments) {
  std::vector<std::vector<std::string>> bodies(300, std::vector<std::string>{"cat"});
  for (int i = 0; i < 3; ++i) bodies.push_back(Filler(20000, static_cast<char>('a' + i)));
  Add(bodies);
  corpus_->Delete({"d0", "d1"});
  const int32_t live = 301;
  struct {
    const char* r;
    const char* e;
  } cases[] = {{"cat", ""}, {"", "cat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.r) + " / " + c.e);
    ASSERT_EQ(Query(c.r, c.e, 10), 0);
    EXPECT_EQ(result_.results.size(), 10u);
    EXPECT_GE(result_.matches, 10);
    EXPECT_LE(result_.matches, live);
  }
}

TEST_F(Qe4Query, LowerCaseWordsMatchEveryCapitalisation) {
  Add({{"Cat"}, {"CAT"}, {"cat"}, {"dog"}});
  struct {
    const char* e;
    size_t found;
  } cases[] = {{"cat", 3}, {"Cat", 1}, {"CAT", 1}, {"cat*", 3}, {"Cat*", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.e);
    ASSERT_EQ(Query("", c.e), 0);
    EXPECT_EQ(result_.results.size(), c.found);
  }
}

// A wildcard in the expression and the same one as a ranking word share
// the prefix's listing; each keeps its own rules over it ("?" is a wildcard
// only in the expression, case as the word asks), so the ranking term counts
// and the expression finds what each finds alone.
TEST_F(Qe4Query, WildcardInExpressionAndRankingCountsAsAlone) {
  // More words under the prefix than a wildcard keeps: the ranking term
  // still counts them all.
  std::vector<std::string> many;
  for (size_t i = 0; i < kMaxWildcardWords + 10; ++i)
    many.push_back("catm" + std::string(1, static_cast<char>('a' + i % 26)) +
                   static_cast<char>('a' + i / 26));
  Add({{"cat", "cat"}, {"cats"}, {"catfish", "Catnip"}, {"catalog"}, {"dog"}, {"Category"}, many});
  for (const char* w : {"cat*", "Cat*", "cat?*", "cats*", "catz*"}) {
    SCOPED_TRACE(w);
    ASSERT_EQ(Query(w, ""), 0);
    ASSERT_EQ(result_.term_list.size(), 1u);
    const Qe4ResultTerm alone = result_.term_list[0];
    ASSERT_EQ(Query("", w), 0);
    const auto found = result_.results;
    ASSERT_EQ(Query(w, w), 0);
    ASSERT_EQ(result_.term_list.size(), 1u);
    EXPECT_EQ(result_.term_list[0].count, alone.count);
    EXPECT_EQ(result_.term_list[0].flags, alone.flags);
    std::set<uint32_t> both, expression;
    for (const auto& r : result_.results) both.insert(r.second);
    for (const auto& r : found) expression.insert(r.second);
    EXPECT_EQ(both, expression);
  }
}

// Words of the expression that are ranking words too are looked up once
// and read by both: each expression finds the documents it finds without
// ranking words, and each ranking word counts as it does alone, whether a
// word appears once in the expression, twice, in a phrase, under NOT or as
// a wildcard's word (documents in two commits, so in two tiers).
TEST_F(Qe4Query, ExpressionWordsAlsoRankedMatchAsAlone) {
  Add({{"cat", "dog"}, {"cat", "cat", "bird"}, {"dog", "catfish"}, {"bird"}});
  Add({{"dog", "cat", "cat"}, {"catnip", "dog", "bird"}, {"cat"}, Filler(5, 'x')});
  const char* const ranking = "cat dog bird cat*";
  std::map<std::string, Qe4ResultTerm> alone;
  ASSERT_EQ(Query(ranking, ""), 0);
  for (const auto& t : result_.term_list) alone[t.text] = t;
  for (const char* e :
       {"cat AND dog", "\"cat cat\"", "cat NEAR cat", "cat* AND dog", "(cat OR dog) AND NOT bird",
        "cat OR dog OR bird", "bird AND cat* AND dog"}) {
    SCOPED_TRACE(e);
    ASSERT_EQ(Query("", e), 0);
    std::set<uint32_t> expression;
    for (const auto& r : result_.results) expression.insert(r.second);
    ASSERT_EQ(Query(ranking, e), 0);
    std::set<uint32_t> both;
    for (const auto& r : result_.results) both.insert(r.second);
    EXPECT_EQ(both, expression);
    ASSERT_EQ(result_.term_list.size(), alone.size());
    for (const auto& t : result_.term_list) {
      EXPECT_EQ(t.count, alone[t.text].count) << t.text;
      EXPECT_EQ(t.flags, alone[t.text].flags) << t.text;
    }
  }
}

// An expression that is the ranking words themselves (a word, an OR of
// words, a wildcard) is left to the ranking; a query gives what the same
// documents found through a general expression give: results, scores,
// counts, flags and whether the count is exact; other words in the
// expression or the ranking keep the expression. Limits put the heap at the
// pruning edges: pruning a term, stopping early, and never filling.
TEST_F(Qe4Query, RankingWordsAsTheExpressionRankAsAGeneralExpression) {
  auto docs = Corpus::Generate(300);
  // Documents opening with "cat" score a lone "cat" its most, so a small
  // limit fills with them and the walk stops early.
  for (int i = 0; i < 12; ++i)
    docs.push_back({"lead" + std::to_string(i), 883656000, {"cat", "dog"}, {}});
  corpus_->Add(docs);
  corpus_->Delete({"doc3", "doc10", "lead2"});
  Add({{"cat", "fish"}, {"abcxy", "pear", "pear"}, {"dog"}});
  struct {
    const char* ranking;
    const char* expression;
  } cases[] = {
      {"cat", "cat"},
      {"pear", "pear"},
      {"zzzab", "zzzab"},
      {"cat dog", "cat OR dog"},
      {"cat fish pear", "pear OR cat OR fish"},
      {"fish zzzaa zzzcd", "zzzaa OR fish OR zzzcd"},
      {"abc*", "abc*"},
      {"abc* pear", "abc* OR pear"},
      // Not the ranking words: the expression still decides.
      {"cat", "cat OR pear"},
      {"cat pear", "pear"},
      {"abc*", "abcxy"},
  };
  int stopped_early = 0;  // the table reaches the early stop
  for (const auto& c : cases) {
    for (int32_t limit : {1, 2, 5, 12, 100, 1000}) {
      SCOPED_TRACE(std::string(c.ranking) + " / " + c.expression + " / " + std::to_string(limit));
      const std::string general = "(" + std::string(c.expression) + ") AND (" + c.expression + ")";
      ASSERT_EQ(Query(c.ranking, general, limit), 0);
      const Qe4Result want = result_;
      stopped_early += want.exact ? 0 : 1;
      ASSERT_EQ(Query(c.ranking, c.expression, limit), 0);
      EXPECT_EQ(result_.results, want.results);
      EXPECT_EQ(result_.matches, want.matches);
      EXPECT_EQ(result_.exact, want.exact);
      EXPECT_EQ(result_.normaliser, want.normaliser);
      ASSERT_EQ(result_.term_list.size(), want.term_list.size());
      for (size_t i = 0; i < want.term_list.size(); ++i) {
        EXPECT_EQ(result_.term_list[i].text, want.term_list[i].text);
        EXPECT_EQ(result_.term_list[i].flags, want.term_list[i].flags);
        EXPECT_EQ(result_.term_list[i].count, want.term_list[i].count);
      }
    }
  }
  EXPECT_GT(stopped_early, 0);
}

// A long chain of proximity operators is evaluated like a short one; past
// the limit the query is too long.
TEST_F(Qe4Query, ProximityChainsRunUpToTheirLimit) {
  std::vector<std::string> words;
  for (int i = 0; i <= kMaxProximityOperators; ++i) words.push_back("w" + std::to_string(i));
  Add({words, {"w0", "w1"}});
  auto chain = [&](int operators) {
    std::string e = words[0];
    for (int i = 1; i <= operators; ++i) e += " NEAR " + words[static_cast<size_t>(i)];
    return e;
  };
  for (int operators : {199, kMaxProximityOperators}) {
    SCOPED_TRACE(operators);
    ASSERT_EQ(Query("", chain(operators)), 0);
    ASSERT_EQ(result_.results.size(), 1u);
    EXPECT_EQ(result_.results[0].second, Last(0));
  }
  EXPECT_EQ(Query("", words[0] + " NEAR " + chain(kMaxProximityOperators)), kQueryTooLong);
  EXPECT_EQ(error_.text, "Expression too long");
}

TEST_F(Qe4Query, BadQueriesFailWithTheirCodeAndText) {
  Add({{"cat"}});
  struct {
    std::string r, e;
    int code;
    std::string text;
  } cases[] = {
      {"\"a b", "", kQueryBadExpression, "Bad expression in query"},
      {"(a (b)", "", kQueryBadExpression, "Bad expression in query"},
      {"\"" + std::string(600, 'a') + "\"", "", kQueryTooLong, "Expression too long"},
      {"(a AND)", "", kQuerySyntax, "Syntax error(bad query)"},
      {"cat", "(cat", kQuerySyntax, "Syntax error(bad query)"},
      {"", "ab*", kQuerySyntax,
       "Sorry, wildcard (*) must be at least three characters from start of word: ab*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r + " / " + c.e);
    EXPECT_EQ(Query(c.r, c.e), c.code);
    EXPECT_EQ(error_.code, c.code);
    EXPECT_EQ(error_.text, c.text);
    EXPECT_TRUE(result_.results.empty());
    EXPECT_EQ(result_.matches, 0);
  }
}

// Random texts over the query language's bytes: every search ends with a
// result or a failure code, never a crash.
TEST_F(Qe4Query, RandomQueriesEndCleanly) {
  corpus_->Add(Corpus::Generate(40));
  const std::string alphabet[] = {
      "cat", "dog", "abc*", "ab*",  "*",      " ", " ",  "\"",  "(", ")", "[",    "]",
      "/",   "-",   "{",    "}",    ":",      "#", "&",  "|",   "!", "~", "<",    ">",
      "AND", "OR",  "NOT",  "NEAR", "WITHIN", "3", "98", "mar", "'", ",", "\xe9", "title"};
  std::mt19937 rng(42);
  for (int i = 0; i < 1500; ++i) {
    std::string r, e;
    for (int k = static_cast<int>(rng() % 8); k > 0; --k)
      r += alphabet[rng() % std::size(alphabet)];
    for (int k = static_cast<int>(rng() % 10); k > 0; --k)
      e += alphabet[rng() % std::size(alphabet)];
    SCOPED_TRACE(r + " / " + e);
    int rc = Query(r, e, 1 + static_cast<int32_t>(rng() % 20));
    ASSERT_TRUE(rc == 0 || rc == kQuerySyntax || rc == kQueryTooLong || rc == kQueryBadExpression);
    if (rc != 0) {
      EXPECT_FALSE(error_.text.empty());
      continue;
    }
    for (const auto& x : result_.results)
      EXPECT_LE(qe4_shown_score(x.first, result_.normaliser), 1000);
  }
}

}  // namespace
}  // namespace lumora::idx

namespace lumora::idx {
namespace {

// A wildcard's work in steps on the same text held once and four times:
// the listing does not grow with the text, and the readers' moves grow
// with it and no faster.
TEST(Qe4QueryWork, AWildcardsStepsGrowWithTheTextAndNoFaster) {
  // More words under the prefix than a wildcard keeps, at offsets that
  // reach every scoring band.
  std::vector<std::vector<std::string>> bodies;
  std::set<std::string> under;
  for (int d = 0; d < 30; ++d) {
    auto b = Filler(5 + d, 'q');
    for (int k = 0; k < 1 + d % 3; ++k) {
      const int w = 3 * d + k;
      b.push_back(std::string("iter") + static_cast<char>('a' + w % 26) +
                  static_cast<char>('a' + w / 26));
      under.insert(b.back());
    }
    bodies.push_back(b);
  }
  ASSERT_GT(under.size(), kMaxWildcardWords);
  struct Work {
    int32_t matches;
    uint64_t listed, moves;
  };
  auto run = [&](int copies) {
    Corpus corpus(testing::NewDir("idx"));
    std::vector<DocSpec> specs;
    for (int c = 0; c < copies; ++c)
      for (const auto& b : bodies) {
        DocSpec s;
        s.name = "d" + std::to_string(specs.size());
        s.time = 883656000;
        s.body = b;
        specs.push_back(s);
      }
    corpus.Add(specs);
    Qe4Instance* inst = qe4_read_lock(corpus.ctx()->engine);
    Qe4Result result;
    Qe4Error error;
    const int rc = qe4query("iter**", "iter**", 1000, 0, inst, 0, &result, &error);
    qe4_read_unlock(inst);
    EXPECT_EQ(rc, 0);
    return Work{result.matches, result.words_listed, result.reader_moves};
  };
  const Work once = run(1), four = run(4);
  ASSERT_GT(once.matches, 0);
  ASSERT_EQ(four.matches, 4 * once.matches);
  EXPECT_EQ(once.listed, under.size());
  EXPECT_EQ(four.listed, once.listed);
  EXPECT_GE(once.moves, static_cast<uint64_t>(once.matches));
  EXPECT_LE(four.moves, 4 * once.moves);
}

TEST(Qe4QueryEstimate, SparseReadersAreCountedExactlyAndDenseOnesEstimated) {
  std::string dir = testing::NewDir("est");
  uint32_t version = 0;
  Qe4Handle* h = qe4_open(dir, &version, 4, 6);
  ASSERT_NE(h, nullptr);
  std::vector<uint32_t> dense, sparse = {5, 17000, 29000};
  for (uint32_t x = 3; x <= 30000; x += 3) dense.push_back(x);
  qe4_add_batch(h, testing::MakeBatch({{"dense", dense}, {"sparse", sparse}}, 30001));
  ASSERT_EQ(qe4_commit(h, &version), 0);
  ASSERT_EQ(qe4_reopen(h), 0);
  Qe4Instance* inst = qe4_read_lock(h);
  const uint32_t n = qe4_maxloc(inst);
  struct {
    const char* word;
    int64_t low, high;
    bool exact;
  } cases[] = {{"sparse", 3, 3, true}, {"dense", 9000, 11000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Isr* r = qe4_lookup(inst, c.word);
    bool exact = !c.exact;
    int64_t count = EstimateCount(r, n, &exact);
    EXPECT_GE(count, c.low);
    EXPECT_LE(count, c.high);
    EXPECT_EQ(exact, c.exact);
    IsrClose(r);
  }
  qe4_read_unlock(inst);
  qe4_close(h);
}

}  // namespace
}  // namespace lumora::idx
