#include "index/lms_Search.h"

#include <gtest/gtest.h>

#include "index/tests/search_corpus.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::Corpus;
using testing::DocSpec;

TEST(LmsSearch, ResultsComeBackWithTheirRecordsAndScores) {
  Corpus corpus(testing::NewDir("idx"));
  corpus.Add({{"first", 100, {"cat", "dog"}, {}},
              {"second", 200, {"dog"}, {}},
              {"third", 300, {"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "cat"}, {}}});
  int32_t matches, results, terms;
  LmsSearch* s = nullptr;
  EXPECT_EQ(lms_StartSearch(corpus.ctx(), "cat zebra", "", 0, &matches, &results, &terms, &s),
            kLmsBadLimit);
  ASSERT_EQ(lms_StartSearch(corpus.ctx(), "cat zebra", "", 10, &matches, &results, &terms, &s), 0);
  EXPECT_EQ(matches, 2);
  EXPECT_EQ(results, 2);
  EXPECT_EQ(terms, 2);
  ASSERT_EQ(lms_GetResult(s, kNextResult), 0);
  EXPECT_EQ(s->record.name, "first");
  EXPECT_EQ(s->record.time, 100);
  EXPECT_FLOAT_EQ(s->score, 1.0f);
  ASSERT_EQ(lms_GetResult(s, kNextResult), 0);
  EXPECT_EQ(s->record.name, "third");
  EXPECT_GT(s->score, 0.0f);
  EXPECT_LT(s->score, 1.0f);
  EXPECT_EQ(lms_GetResult(s, kNextResult), kLmsOutOfRange);
  ASSERT_EQ(lms_GetResult(s, 0), 0);
  EXPECT_EQ(s->record.name, "first");
  std::string text;
  int32_t count;
  ASSERT_EQ(lms_GetTerm(s, 1, &text, &count), 0);
  EXPECT_EQ(text, "zebra");
  EXPECT_EQ(count, 0);
  ASSERT_EQ(lms_GetTerm(s, 0, &text, &count), 0);
  EXPECT_EQ(text, "cat");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(lms_GetTerm(s, 2, &text, &count), kLmsOutOfRange);
  lms_EndSearch(s);

  // Driver failures keep the object, with no counts.
  struct {
    const char* r;
    const char* e;
    int code;
  } cases[] = {{"", "(cat", kLmsSyntax},
               {"\"a b", "", kLmsBadExpression},
               {"(cat OR dog #2", "", kLmsBadExpression}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    s = nullptr;
    EXPECT_EQ(lms_StartSearch(corpus.ctx(), c.r, c.e, 10, &matches, &results, &terms, &s), c.code);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(matches + results + terms, 0);
    EXPECT_EQ(lms_GetResult(s, kNextResult), kLmsOutOfRange);
    lms_EndSearch(s);
  }
}

}  // namespace
}  // namespace lumora::idx
