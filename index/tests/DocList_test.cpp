#include "index/core/DocList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace lumora::idx {
namespace {

using Words = std::vector<std::pair<std::string, std::vector<uint32_t>>>;

// A batch's words in the order handed over.
Words WordsOf(const Qe4Batch& b) {
  Words v;
  for (const Qe4BatchWord& w : b.sorted_words)
    v.emplace_back(std::string(w.text), std::vector<uint32_t>(w.locations, w.locations + w.count));
  return v;
}

TEST(DocList, PostingsStayAscendingAndUnique) {
  DocList d;
  for (uint32_t loc : {5u, 9u, 9u, 2u, 7u, 5u, 1u, 12u}) d.AddWord("w", loc);
  EXPECT_EQ(d.Postings("w"), (std::vector<uint32_t>{1, 2, 5, 7, 9, 12}));
  EXPECT_EQ(d.next_location, 12u);
}

TEST(DocList, LongListsTakeLateLocationsInOrderThroughEveryGrowth) {
  // Against a set: ascending runs, late locations landing before, between
  // and after them, and repeats, over lists that outgrow the pool's chunks.
  DocList d;
  std::set<uint32_t> model;
  auto add = [&](uint32_t loc) {
    d.AddWord("w", loc);
    model.insert(loc);
  };
  for (uint32_t i = 1; i <= 6000; ++i) add(10 * i);
  for (int i = 6000; i >= 1; i -= 7) add(10 * static_cast<uint32_t>(i) - 3);
  for (uint32_t loc : {1u, 5u, 10u, 60000u, 59997u, 60001u, 2u}) add(loc);
  d.AddWord("v", 4);
  std::vector<uint32_t> want(model.begin(), model.end());
  EXPECT_EQ(d.Postings("w"), want);
  Qe4BatchRef b = d.TakeBatch();
  EXPECT_EQ(WordsOf(*b), (Words{{"v", {4}}, {"w", want}}));
  EXPECT_TRUE(d.Postings("w").empty());
}

TEST(DocList, OverlongWordsAreDroppedAndManyWordsKeepTheirOwnLists) {
  DocList d;
  d.AddWord(std::string(128, 'a'), 3);
  d.AddWord(std::string(129, 'b'), 4);
  EXPECT_EQ(d.Postings(std::string(128, 'a')), (std::vector<uint32_t>{3}));
  EXPECT_TRUE(d.Postings(std::string(129, 'b')).empty());
  // Enough words to chain buckets and fill several pool chunks.
  for (uint32_t i = 0; i < 50000; ++i) d.AddWord("w" + std::to_string(i % 40000), i + 10);
  EXPECT_EQ(d.Postings("w7"), (std::vector<uint32_t>{17, 40017}));
  d.AddDocument(1, 50009, 3, "rec");
  Qe4BatchRef b = d.TakeBatch();
  EXPECT_EQ(b->location_count, 50010u);
  const Words words = WordsOf(*b);
  ASSERT_EQ(words.size(), 40001u);
  EXPECT_EQ(words.front(), (Words::value_type{std::string(128, 'a'), {3}}));
  EXPECT_EQ(words.back(), (Words::value_type{"w9999", {10009, 50009}}));
  ASSERT_EQ(b->docs.size(), 1u);
  EXPECT_EQ(b->docs[0].end, 50010u);
  EXPECT_EQ(b->docs[0].day, 3);
}

TEST(DocList, LookalikeWordsKeepTheirOwnListsAndComeOutInByteOrder) {
  // Words of one length sharing their first five bytes (one short hash),
  // differing only in case, in 8-bit letters or past the eighth byte, over
  // enough of them that buckets collide; each against a model. Words come
  // as whole strings and from cut-word buffers.
  DocList d;
  std::map<std::string, std::vector<uint32_t>> model;
  const std::string stems[] = {"abcdefgh", "ABCDEFGH", "abcde\xE9gh", "abcde\xC9gh", "abcdefg"};
  uint32_t loc = 1;
  for (int round = 0; round < 3; ++round)
    for (const auto& stem : stems)
      for (int i = 0; i < 3000; i += 1 + round) {
        std::string w = stem + std::to_string(i);
        if (round == 1) {
          // From a cut-word buffer, with other bytes after the word.
          char buffer[136];
          std::memset(buffer, 'x', sizeof buffer);
          std::memcpy(buffer, w.data(), w.size());
          uint32_t sh, h;
          DocListHash(w.data(), w.size(), &sh, &h);
          d.AddWordHashed(buffer, w.size(), sh, h, loc);
        } else {
          d.AddWord(w, loc);
        }
        model[w].push_back(loc++);
      }
  for (const auto& [w, locs] : model) ASSERT_EQ(d.Postings(w), locs) << w;
  Qe4BatchRef b = d.TakeBatch();
  EXPECT_TRUE(WordsOf(*b) == Words(model.begin(), model.end()));
}

}  // namespace
}  // namespace lumora::idx
