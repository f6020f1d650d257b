#include "index/documents/lms_Search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "index/core/index_core.h"
#include "index/file/xstdio.h"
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

// A result's record is read from where ranking found its document, in
// place when its data file is held in memory: it must be what a look-up of
// its location reads, in any order.
TEST(LmsSearch, ResultRecordsEqualAPlainReadOfTheirLocations) {
  Corpus corpus(testing::NewDir("idx"));
  std::vector<DocSpec> docs = Corpus::Generate(300);
  // The middle data file's long names make it too large to hold in memory.
  for (size_t i = 50; i < 250; ++i) docs[i].name += std::string(3000, 'n');
  for (size_t at : {0, 50, 250})
    corpus.Add(std::vector<DocSpec>(docs.begin() + static_cast<long>(at),
                                    docs.begin() + static_cast<long>(at == 50 ? 250 : at + 50)));
  std::vector<std::string> gone;
  for (size_t i = 0; i < docs.size(); i += 7) gone.push_back(docs[i].name);
  corpus.Delete(gone);

  struct {
    const char* r;
    const char* e;
    int32_t limit;
    bool some_known;  // ranking looks the results' documents up
  } cases[] = {
      {"cat fish", "", 500, true},          // ranking alone, every match
      {"cat dog apple", "", 5, true},       // ranking stops early
      {"fish", "fish AND cat", 500, true},  // with an expression
      {"zzzaa zzzbc pear", "", 40, true},   // rare words, deleted documents among them
      {"", "zzzaa OR zzzbc OR zzzcd OR zzzde", 50, false},  // an expression alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.r) + " | " + c.e);
    int32_t matches, results, terms;
    LmsSearch* s = nullptr;
    ASSERT_EQ(lms_StartSearch(corpus.ctx(), c.r, c.e, c.limit, &matches, &results, &terms, &s), 0);
    ASSERT_GT(results, 1);
    ASSERT_GT(s->snapshot->used_data, 1);
    const Qe4Result& res = s->result;
    const bool any_known = std::any_of(res.places.begin(), res.places.end(),
                                       [](const Qe4DocPlace& p) { return p.file >= 0; });
    EXPECT_EQ(any_known, c.some_known);
    std::set<std::string, std::less<>> live_names;
    for (const auto& d : corpus.docs())
      if (!d.deleted) live_names.insert(d.name);
    // Backwards, then forwards: no result leans on the one read before.
    std::vector<uint32_t> order;
    for (int32_t i = results - 1; i >= 0; --i) order.push_back(static_cast<uint32_t>(i));
    for (int32_t i = 0; i < results; ++i) order.push_back(static_cast<uint32_t>(i));
    std::set<int> data_files;
    std::set<bool> in_memory;
    for (uint32_t i : order) {
      ASSERT_EQ(lms_GetResult(s, i), kLmsOk);
      const uint32_t loc = res.results[i].second;
      LmsDocRecord plain;
      ASSERT_EQ(lms_ReadDocRecord(s->snapshot, loc, &plain), kLmsOk);
      char buf[kMaxRecord];
      const int32_t n =
          qe4_doc_data(s->snapshot, loc, nullptr, nullptr, nullptr, nullptr, buf, sizeof buf);
      ASSERT_GT(n, 0);
      LmsDocRecord decoded;
      ASSERT_TRUE(DecodeDocRecord(std::string_view(buf, static_cast<size_t>(n)), &decoded));
      for (const LmsDocRecord* r : {&plain, &decoded}) {
        EXPECT_EQ(s->record.name, r->name);
        EXPECT_EQ(s->record.data, r->data);
        EXPECT_EQ(s->record.time, r->time);
      }
      EXPECT_EQ(live_names.count(s->record.name), 1u) << s->record.name;
      const float norm = static_cast<float>(res.normaliser);
      EXPECT_FLOAT_EQ(s->score,
                      res.normaliser <= 0
                          ? 0.0f
                          : std::min(1.0f, static_cast<float>(res.results[i].first) / norm));
      Qe4DocPlace p;
      ASSERT_TRUE(FindDocument(s->snapshot, loc, &p));
      data_files.insert(p.file);
      in_memory.insert(s->snapshot->data[p.file].files[0]->View(0, 1) != nullptr);
    }
    EXPECT_GT(data_files.size(), 1u);
    EXPECT_EQ(in_memory.size(), 2u);
    lms_EndSearch(s);
  }
}

}  // namespace
}  // namespace lumora::idx
