#include "index/query/query_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "index/core/index_core.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::MakeBatch;
using testing::NewDir;

// An index whose words the wildcard cases expand to.
class QueryParser : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = NewDir("idx");
    h_ = qe4_open(dir_, &version_, 4, 6);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    if (inst_ != nullptr) qe4_read_unlock(inst_);
    qe4_close(h_);
  }
  void Load(const std::map<std::string, std::vector<uint32_t>>& words) {
    uint32_t top = 1;
    for (const auto& w : words) top = std::max(top, w.second.back());
    qe4_add_batch(h_, MakeBatch(words, top + 1));
    ASSERT_EQ(qe4_commit(h_, &version_), 0);
    ASSERT_EQ(qe4_reopen(h_), 0);
    inst_ = qe4_read_lock(h_);
  }
  // The printed tree, or the error text.
  std::string Parse(const std::string& text, int32_t* limit = nullptr, size_t error_size = 100) {
    std::string error;
    int32_t l = -1;
    QTree t = qe4_parse(inst_, text, &error, error_size, &l);
    if (limit != nullptr) *limit = l;
    if (t == nullptr) return "error: " + error;
    EXPECT_EQ(error, "");
    return t->Description();
  }

  std::string dir_;
  Qe4Handle* h_ = nullptr;
  Qe4Instance* inst_ = nullptr;
  uint32_t version_ = 0;
};

TEST_F(QueryParser, QueryTextGivesTreeOrMessage) {
  Load({{"abcd", {1, 2, 3}},
        {"abcde", {4, 5, 6, 7, 8}},
        {"abcdefghij", {9}},
        {"abcxyz", {10, 11}},
        {"Abcx", {12, 13}}});
  const std::string wildcard_message =
      "error: Sorry, wildcard (*) must be at least three characters from start of word: ";
  struct {
    const char* text;
    std::string expected;
    int32_t limit;
  } cases[] = {
      {"apple pie", "PHRASE(apple, pie)", 0},
      {"apple AND pie", "AND(apple, pie)", 0},
      {"apple, pie", "PHRASE(apple, _, pie)", 0},
      {"a b AND c", "AND(PHRASE(a, b), c)", 0},
      {"a AND b OR c", "OR(AND(a, b), c)", 0},
      {"a OR b AND c", "OR(a, AND(b, c))", 0},
      {"a & b | !c", "OR(AND(a, b), NOT(c))", 0},
      {"a AND b AND c", "AND(a, b, c)", 0},
      {"(a b) (c d)", "PHRASE(a, b, c, d)", 0},
      {"don't", "PHRASE(don, _, t)", 0},
      {"-a", "PHRASE(_, a)", 0},
      {"\"a OR b\"", "PHRASE(a, OR, b)", 0},
      {"\"a (b)\" c", "PHRASE(a, _, b, _, c)", 0},
      {"NOT (NOT x)", "x", 0},
      {"NOT (a OR b)", "AND(NOT(a), NOT(b))", 0},
      {"NOT NOT x", "error: Syntax error(bad query)", 0},
      {"x ~~ 5 y", "NEAR/5(x, y)", 0},
      {"x WITHIN 5 y", "NEAR/5(x, y)", 0},
      {"x ~ y", "NEAR/10(x, y)", 0},
      {"x near y", "NEAR/10(x, y)", 0},
      {"x < y", "BEFORE(x, y)", 0},
      {"x > y", "BEFORE(y, x)", 0},
      {"x <~ y", "BEFORE/10(x, y)", 0},
      {"x >~ y", "BEFORE/10(y, x)", 0},
      {"title:cat", "title:(cat)", 0},
      {"title:cat dog", "title:(PHRASE(cat, dog))", 0},
      {"NOT title:cat", "NOT(title:(cat))", 0},
      {"a title:cat", "error: Syntax error(bad query)", 0},
      {"a {b c} d", "PHRASE(a, b c, d)", 0},
      {"[1/2/98]", "DATE(1998-02-01)", 0},
      {"[13/2/98]", "DATE(1998-02-13)", 0},
      {"[2/13/98]", "DATE(1998-02-13)", 0},
      {"[12/13/98]", "DATE(1998-12-13)", 0},
      {"[13/12/98]", "DATE(1998-12-13)", 0},
      {"[12/12/98]", "DATE(1998-12-12)", 0},
      {"[3/4/98]", "DATE(1998-04-03)", 0},
      {"[3/mar/98]", "DATE(1998-03-03)", 0},
      {"[mar/3/98]", "DATE(1998-03-03)", 0},
      {"[3/marzipan/98]", "DATE(1998-03-03)", 0},
      {"[3/Janvier/98]", "DATE(1998-01-03)", 0},
      {"[3/m\xe4rz/98]", "DATE(1998-03-03)", 0},
      {"[3/ma/98]", "error: Invalid month name\n", 0},
      {"[3/13/98]", "DATE(1998-03-13)", 0},
      {"[14/13/98]", "error: Invalid month name\n", 0},
      {"[1/2/05]", "DATE(2005-02-01)", 0},
      {"[1/2/68]", "error: Illegal date\n", 0},
      {"[1/2/69]", "DATE(1969-02-01)", 0},
      {"[1/2/70]", "DATE(1970-02-01)", 0},
      {"[1/2/1998]", "DATE(1998-02-01)", 0},
      {"[1/1/2039]", "error: Illegal date\n", 0},
      {"[1/3/98-5/3/98]", "RANGE(DATE(1998-03-01), DATE(1998-03-05))", 0},
      {"[-5/3/98]", "RANGE(DATE(1970-01-01), DATE(1998-03-05))", 0},
      {"[1/3/98-]", "RANGE(DATE(1998-03-01), DATE(2038-01-19))", 0},
      {"[5/3/98-1/3/98]", "error: end before start in date range\n", 0},
      {"[1/3]", "error: Syntax error(bad query)", 0},
      {"ab*", wildcard_message + "ab*", 0},
      {"{ab?c}", wildcard_message + "ab?c", 0},
      {"*", "*", 0},
      {"abc*", "OR(abcd, abcde, abcxyz)", 0},
      {"abc**", "OR(abcd, abcde, abcdefghij, abcxyz)", 0},
      {"{abcd?}", "abcde", 0},
      {"abcd?", "PHRASE(abcd, _)", 0},
      {"Abc*", "Abcx", 0},
      {"xyz*", "<none>", 0},
      {"cat #20", "cat", 20},
      {"cat #{-1}", "error: Bad query result count limit\n", 0},
      {"cat #-1", "error: Syntax error(bad query)", 0},
      {"(cat", "error: Syntax error(bad query)", 0},
      {"cat AND", "error: Syntax error(bad query)", 0},
      {"", "error: Syntax error(bad query)", 0},
      {"cat } dog", "cat", 0},
      {"cat ) dog", "error: Syntax error(bad query)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t limit = -1;
    EXPECT_EQ(Parse(c.text, &limit), c.expected);
    if (c.limit >= 0) {
      EXPECT_EQ(limit, c.limit);
    }
  }
}

TEST_F(QueryParser, WildcardKeepsTheFiftyMostFrequentWords) {
  std::map<std::string, std::vector<uint32_t>> words;
  uint32_t loc = 1;
  // zzzaa .. zzzfj; word i has i + 1 postings.
  for (int i = 0; i < 60; ++i) {
    std::string w = {'z', 'z', 'z', static_cast<char>('a' + i / 10),
                     static_cast<char>('a' + i % 10)};
    for (int k = 0; k <= i; ++k) words[w].push_back(loc++);
  }
  Load(words);
  std::string error;
  int32_t limit;
  QTree t = qe4_parse(inst_, "zzz*", &error, 100, &limit);
  ASSERT_NE(t, nullptr) << error;
  const QNode* o = t->children[0].get();
  ASSERT_EQ(o->kind, kQOr);
  ASSERT_EQ(o->children.size(), kMaxWildcardWords);
  for (const auto& c : o->children) EXPECT_GE(c->text, "zzzba");
}

TEST_F(QueryParser, FailuresAreCutToTheBufferAndNestingAndProximityAreBounded) {
  EXPECT_EQ(Parse("(cat", nullptr, 10), "error: Syntax er");
  std::string deep = std::string(200, '(') + "a" + std::string(200, ')');
  EXPECT_EQ(Parse(deep), "error: Yacc stack overflow");
  std::string ok = std::string(100, '(') + "a" + std::string(100, ')');
  EXPECT_EQ(Parse(ok), "a");
  // A chain of proximity operators takes no stack; the query's operators
  // are bounded by their own limit.
  auto chain = [](int operators, const char* op) {
    std::string text = "w0";
    for (int i = 1; i <= operators; ++i) text += op + ("w" + std::to_string(i));
    return text;
  };
  std::string near200;  // 200 words, each operator over the chain before it
  for (int i = 0; i < 199; ++i) near200 += "NEAR/10(";
  near200 += "w0";
  for (int i = 1; i < 200; ++i) near200 += ", w" + std::to_string(i) + ")";
  EXPECT_EQ(Parse(chain(199, " NEAR ")), near200);
  for (const char* op : {" ~ ", " < ", " WITHIN 3 ", " >~ "}) {
    SCOPED_TRACE(op);
    EXPECT_EQ(Parse(chain(kMaxProximityOperators, op)).rfind("error", 0), std::string::npos);
    EXPECT_EQ(Parse(chain(kMaxProximityOperators + 1, op)), "error: Expression too long");
    // Counted over the whole query, in groups too.
    EXPECT_EQ(Parse("(" + chain(kMaxProximityOperators / 2, op) + ") AND (" +
                    chain(kMaxProximityOperators / 2 + 1, op) + ")"),
              "error: Expression too long");
  }
  std::string fields;
  for (int i = 0; i < 5000; ++i) fields += "f:";
  EXPECT_EQ(Parse(fields + "a"), "error: Yacc stack overflow");
}

TEST_F(QueryParser, FlagsMarkTopLevelOrNodes) {
  std::string error;
  int32_t limit;
  struct {
    const char* text;
    int32_t flag;  // of the root's child
  } cases[] = {{"(a b) OR (c d)", 1}, {"a OR (c d)", 0}, {"(a b) OR NOT c", 0}, {"a AND b", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QTree t = qe4_parse(nullptr, c.text, &error, 100, &limit);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flag, 1);
    EXPECT_EQ(t->children[0]->flag, c.flag);
  }
  QTree f = qe4_parse(nullptr, "title:((a b) OR (c d))", &error, 100, &limit);
  EXPECT_EQ(f->children[0]->children[0]->flag, 1);
}

}  // namespace
}  // namespace lumora::idx
