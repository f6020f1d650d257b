#include "index/core/index_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "index/AIdxException.h"
#include "index/core/idxcheck.h"
#include "index/file/xstdio.h"
#include "index/format/dataset.h"
#include "index/format/word.h"
#include "index/readers/readers.h"
#include "index/tests/test_util.h"
#include "platform/kernel/work_count.h"

namespace lumora::idx {
namespace {

using testing::Drain;
using testing::FaultOf;
using testing::MakeBatch;
using testing::NewDir;
using testing::ReadBytes;
using testing::WriteBytes;

Qe4DocRecord Doc(uint32_t first, uint32_t end, uint16_t day, std::string data) {
  Qe4DocRecord d;
  d.first = first;
  d.end = end;
  d.day = day;
  d.data = std::move(data);
  return d;
}

std::vector<uint32_t> Lookup(Qe4Handle* h, const std::string& word) {
  Qe4Instance* inst = qe4_read_lock(h);
  Isr* r = qe4_lookup(inst, word);
  auto v = Drain(r);
  EXPECT_EQ(IsrClose(r), 0);
  qe4_read_unlock(inst);
  return v;
}

void ExpectSound(const std::string& dir) {
  std::string report;
  EXPECT_EQ(qe4_check(dir, &report), 0) << report;
}

class IndexCore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = NewDir("idx");
    h_ = qe4_open(dir_, &version_, 4, 6);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override { qe4_close(h_); }
  void Commit() {
    ASSERT_EQ(qe4_commit(h_, &version_), 0);
    ASSERT_EQ(qe4_reopen(h_), 0);
  }
  // Commits one bucket (the words share their first five letters): fifty
  // short lists side by side, named in `near`, then one long list that
  // takes the file past the whole-file limit. Returns every word's
  // locations.
  std::map<std::string, std::vector<uint32_t>> CommitStreamedBucket(
      std::vector<std::string>* near) {
    std::map<std::string, std::vector<uint32_t>> words;
    uint32_t loc = 1;
    for (int i = 0; i < 50; ++i) near->push_back("sharea" + std::to_string(100 + i));
    for (int k = 0; k < 20; ++k)
      for (const auto& w : *near) words[w].push_back(loc++);
    for (int k = 0; k < 300000; ++k, loc += 200) words["sharez"].push_back(loc);
    words[kEndDoc].push_back(loc++);
    qe4_add_batch(h_, MakeBatch(words, loc));
    Commit();
    return words;
  }
  std::string dir_;
  Qe4Handle* h_ = nullptr;
  uint32_t version_ = 0;
};

TEST_F(IndexCore, BatchesCommittedTogetherKeepEveryWordsLocations) {
  // Several batches and a deletion flushed by one commit: words in some
  // batches only, in all of them, differing in case, in 8-bit letters or
  // as each other's prefixes, and special words.
  qe4_add_batch(h_, MakeBatch({{"old", {1}}, {kEndDoc, {2}}}, 3));
  Commit();
  using Words = std::map<std::string, std::vector<uint32_t>>;
  const std::pair<Words, uint32_t> batches[] = {
      {{{"apple", {1, 4}}, {"Apple", {2}}, {"\xE9t\xE9", {3}}, {"app", {5}}, {kEndDoc, {6}}}, 7},
      {{{"apple", {2}}, {"applesauce", {1}}, {"ete", {3}}, {kEndDoc, {4}}}, 5},
      {{{"a", {1}}, {"apple", {1, 3}}, {"\xE9t\xE9", {2}}, {"zz", {4}}, {kEndDoc, {5}}}, 6},
  };
  Words want{{"old", {1}}, {kEndDoc, {2}}, {kDeleted, {2}}};
  uint32_t base = h_->current->maxloc;
  for (const auto& [words, count] : batches) {
    for (const auto& [w, locs] : words)
      for (uint32_t l : locs) want[w].push_back(base + l);
    base += count;
    qe4_add_batch(h_, MakeBatch(words, count));
  }
  qe4_add_deleted(h_, 2);
  Commit();
  for (const auto& [w, locs] : want) EXPECT_EQ(Lookup(h_, w), locs) << w;
  ExpectSound(dir_);
}

TEST_F(IndexCore, CommitsFillTierOneThenMerge) {
  EXPECT_EQ(version_, 0u);
  EXPECT_EQ(h_->current->nonempty, 1);
  EXPECT_EQ(h_->current->nb, 3);
  // Batch 1: relative locations 1..4, count 5 -> locations 1..4.
  qe4_add_batch(h_, MakeBatch({{"apple", {1, 3}}, {"pear", {2}}, {kEndDoc, {4}}}, 5,
                              {Doc(1, 4, 10, "doc one")}));
  Commit();
  EXPECT_EQ(version_, 1u);
  EXPECT_EQ(h_->current->nonempty, 2);  // filled tier 1
  EXPECT_EQ(h_->current->maxloc, 4u);
  EXPECT_EQ(Lookup(h_, "apple"), (std::vector<uint32_t>{1, 3}));
  ExpectSound(dir_);

  qe4_add_batch(h_, MakeBatch({{"apple", {2}}, {"zebra", {1}}, {kEndDoc, {3}}}, 4,
                              {Doc(1, 3, 11, "doc two")}));
  Commit();
  EXPECT_EQ(h_->current->nonempty, 2);  // merged into tier 1
  EXPECT_EQ(h_->current->maxloc, 7u);
  EXPECT_EQ(Lookup(h_, "apple"), (std::vector<uint32_t>{1, 3, 6}));
  EXPECT_EQ(Lookup(h_, kEndDoc), (std::vector<uint32_t>{4, 7}));
  EXPECT_EQ(Lookup(h_, "zebra"), (std::vector<uint32_t>{5}));
  EXPECT_TRUE(Lookup(h_, "missing").empty());
  ExpectSound(dir_);

  Qe4Instance* inst = qe4_read_lock(h_);
  EXPECT_EQ(qe4_word_count(inst, "apple"), 3u);
  EXPECT_EQ(qe4_word_count(inst, "appl"), 0u);
  // Prefix enumeration with counts.
  Isr* c = qe4_lookup_counts(inst, "ap");
  EXPECT_EQ(c->word, "apple");
  EXPECT_EQ(c->current, 3u);
  c->NextWord();
  EXPECT_EQ(c->word, "pear");
  IsrClose(c);
  // Document records by any location of the document.
  char buf[64];
  uint32_t off;
  uint16_t day;
  struct {
    uint32_t loc;
    int32_t len;
    uint32_t off;
    uint16_t day;
  } cases[] = {{1, 7, 0, 10}, {4, 7, 3, 10}, {5, 7, 0, 11},
               {7, 7, 2, 11}, {8, -1, 0, 0}, {0, -1, 0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.loc);
    EXPECT_EQ(qe4_doc_data(inst, k.loc, &off, &day, nullptr, nullptr, buf, sizeof buf), k.len);
    if (k.len > 0) {
      EXPECT_EQ(off, k.off);
      EXPECT_EQ(day, k.day);
    }
  }
  auto reject = [](void*, uint16_t d) { return d == 10 ? 0 : 1; };
  EXPECT_EQ(qe4_doc_data(inst, 2, &off, &day, reject, nullptr, buf, sizeof buf), -2);
  EXPECT_EQ(qe4_doc_data(inst, 6, &off, &day, reject, nullptr, buf, 3), 7);
  EXPECT_EQ(std::string(buf, 3), "doc");
  qe4_read_unlock(inst);
}

TEST_F(IndexCore, CommitWithoutBatchesRaisesOnlyTheVersion) {
  Commit();
  Commit();
  EXPECT_EQ(version_, 2u);
  EXPECT_EQ(h_->current->maxloc, 0u);
  EXPECT_EQ(qe4_maxloc(h_->current), 1u);
  EXPECT_EQ(h_->current->nonempty, 1);
}

TEST_F(IndexCore, SetTierswantedClampsAndPersists) {
  struct {
    int n, prev_after;
  } cases[] = {{1, 2}, {99, 5}, {-1, 5}, {3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    qe4_set_tierswanted(h_, c.n);
    EXPECT_EQ(qe4_set_tierswanted(h_, -1), c.prev_after);
  }
  EXPECT_EQ(qe4_set_mode(h_, 7), 0);
  EXPECT_EQ(qe4_set_mode(h_, 1), 0);
  Commit();
  int create = 0;
  auto ds = ReadDatasetFile(dir_ + "/dataset", &create, 0, 0);
  EXPECT_EQ(*GetParameter(*ds, "tierswanted"), "3");
  EXPECT_EQ(*GetParameter(*ds, "mode"), "1");
}

TEST(IndexCoreOpen, SixteenTierIndexClampsTierswantedToFifteen) {
  std::string dir = NewDir("i");
  uint32_t v;
  Qe4Handle* h = qe4_open(dir, &v, 20, 16);
  ASSERT_NE(h, nullptr);
  qe4_set_tierswanted(h, 99);
  EXPECT_EQ(qe4_set_tierswanted(h, -1), 15);
  qe4_set_tierswanted(h, 1);
  EXPECT_EQ(qe4_set_tierswanted(h, -1), 2);
  qe4_close(h);
}

TEST(IndexCoreOpen, BrokenDatasetsAreCorrupt) {
  std::string ok =
      "ind_Aa:index::0:0:\nind_Ab:index::0:-1:\n"
      "ind_Ba:index::1:-1:\nind_Bb:index::1:-1:\n"
      "dat_A:data::0:-1:\ndat_B:data::0:-1:\ndat_C:data::0:-1:\n";
  struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"tier 3 used while tier 2 is empty",
       ok + "ind_Ca:index::2:-1:\nind_Cb:index::2:-1:\nind_Da:index::3:0:\nind_Db:index::3:-1:\n"},
      {"tier 40", ok + "ind_x:index::40:-1:\n"},
      {"gap in buckets", "ind_Aa:index::0:1:\nind_Ab:index::0:-1:\n" + ok.substr(39)},
      {"no empty tier", "ind_Aa:index::0:0:\nind_Ab:index::0:-1:\n" + ok.substr(79)},
      {"two data files", ok.substr(0, 79) + "dat_A:data::0:-1:\ndat_B:data::0:-1:\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = NewDir("c" + std::to_string(n++));
    WriteBytes(dir + "/dataset", c.text);
    for (const char* f : {"ind_Aa", "ind_Aa.1", "ind_Aa.2", "ind_Aa.3"})
      WriteBytes(dir + "/" + f, "");
    uint32_t v;
    EXPECT_EQ(FaultOf([&] { qe4_close(qe4_open_existing(dir, &v)); }), kFaultCorrupt);
  }
  std::string dir = NewDir("good");
  WriteBytes(dir + "/dataset", ok);
  for (const char* f : {"ind_Aa", "ind_Aa.1", "ind_Aa.2", "ind_Aa.3"})
    WriteBytes(dir + "/" + f, "");
  uint32_t v;
  Qe4Handle* h = qe4_open_existing(dir, &v);
  ASSERT_NE(h, nullptr);
  qe4_close(h);
  // A data file of a committed index is missing: fault 10 (before the
  // first commit, missing files count as empty).
  WriteBytes(dir + "/dataset", "version:param:1:0:0:\n" + ok.substr(0, 79) +
                                   "dat_A:data::0:0:\ndat_B:data::0:-1:\ndat_C:data::0:-1:\n");
  EXPECT_EQ(FaultOf([&] { qe4_open_existing(dir, &v); }), kFaultMissing);
}

TEST_F(IndexCore, PrefixLookupsSearchAllBucketsOnlyBelowFiveCharacters) {
  // Words of one 5-byte prefix share a bucket; shorter prefixes span all.
  std::map<std::string, std::vector<uint32_t>> words;
  uint32_t loc = 1;
  for (const char* w : {"abcdefg", "abcdezz", "abq", "abz", "abzzzzz"}) words[w] = {loc++};
  qe4_add_batch(h_, MakeBatch(words, loc));
  Commit();
  Qe4Instance* inst = qe4_read_lock(h_);
  struct {
    const char* prefix;
    std::vector<std::string> words;
  } cases[] = {{"ab", {"abcdefg", "abcdezz", "abq", "abz", "abzzzzz"}},
               {"abcde", {"abcdefg", "abcdezz"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    Isr* r = qe4_lookup_counts(inst, c.prefix);
    std::vector<std::string> got;
    for (; !r->word.empty() && word_is_prefix(r->word, c.prefix); r->NextWord())
      got.push_back(r->word);
    IsrClose(r);
    EXPECT_EQ(got, c.words);
  }
  EXPECT_EQ(FaultOf([&] { IsrClose(qe4_lookup(inst, "")); }), -1);
  qe4_read_unlock(inst);
}

// A prefix's listing gives every word under it once, in word order, with
// its occurrences summed over the tiers that hold it: words in one tier
// only, in several, in every bucket, and sub-index checkpoints inside the
// listed range.
TEST_F(IndexCore, PrefixListingSumsEachWordOverTheTiersInWordOrder) {
  qe4_set_tierswanted(h_, 4);
  std::map<std::string, uint32_t> expected;
  for (uint32_t k = 0; k < 3; ++k) {
    std::map<std::string, std::vector<uint32_t>> words;
    uint32_t loc = 1;
    for (int i = 0; i < 400; ++i) {
      if (i % 3 == static_cast<int>(k)) continue;  // each word in two batches of three
      const std::string w = (i % 2 == 0 ? "ab" : "ba") + std::to_string(1000 + i * 7);
      for (int j = 0; j <= i % 4; ++j) words[w].push_back(loc++);
      expected[w] += static_cast<uint32_t>(i % 4 + 1);
    }
    words[kEndDoc].push_back(loc++);
    expected[kEndDoc] += 1;
    qe4_add_batch(h_, MakeBatch(words, loc));
    Commit();
  }
  ASSERT_GE(h_->current->nonempty, 3);
  ReadSnapshot snapshot(h_);
  for (const std::string prefix : {"ab", "ab1", "ab2", "ba12", "ab1007", "ab10", "c", ""}) {
    SCOPED_TRACE(prefix);
    std::vector<std::pair<std::string, uint32_t>> want;
    for (const auto& [w, n] : expected)
      if (word_is_prefix(w, prefix)) want.emplace_back(w, n);
    EXPECT_EQ(qe4_list_prefix(snapshot.get(), prefix), want);
  }
}

// Words opened together give the readers each lookup alone would, and so
// do the second readers of the same walk: same locations, same seeks
// through the sub-index, in every tier and bucket, for words missing,
// repeated or out of order.
TEST_F(IndexCore, WordsOpenedTogetherReadAsEachAlone) {
  qe4_set_tierswanted(h_, 4);
  for (uint32_t k = 0; k < 3; ++k) {
    std::map<std::string, std::vector<uint32_t>> words;
    uint32_t loc = 1;
    for (int i = 0; i < 300; ++i) {
      // Long lists, so that the sub-index has checkpoints inside them.
      for (int j = 0; j <= (i % 7 == 0 ? 400 : 2); ++j) {
        words["w" + std::to_string(1000 + i)].push_back(loc);
        loc += 2;
      }
    }
    words[kEndDoc].push_back(loc++);
    qe4_add_batch(h_, MakeBatch(words, loc));
    Commit();
  }
  ASSERT_GE(h_->current->nonempty, 3);
  const std::vector<std::string> words = {"w1070", "w1000", "w1001", "none", "w1299",
                                          kEndDoc, "w1000", "w1150", "w0",   "w1300"};
  ReadSnapshot snapshot(h_);  // released however the test ends
  Qe4Instance* inst = snapshot.get();
  std::vector<IsrPtr> second_owned;
  std::vector<Isr*> first = testing::Raw(qe4_lookup_words(inst, words, &second_owned));
  std::vector<Isr*> second = testing::Raw(std::move(second_owned));
  ASSERT_EQ(first.size(), words.size());
  ASSERT_EQ(second.size(), words.size());
  std::vector<Isr*> together = first;
  together.insert(together.end(), second.begin(), second.end());
  for (size_t k = 0; k < together.size(); ++k) {
    const size_t i = k % words.size();
    SCOPED_TRACE(words[i] + (k < words.size() ? " first" : " second"));
    Isr* alone = qe4_lookup(inst, words[i]);
    EXPECT_EQ(together[k]->word, alone->word);
    const uint32_t max = qe4_maxloc(inst);
    for (uint32_t target : {max / 3, max / 2, max - 10}) {
      together[k]->Seek(target, kNoLocation);
      alone->Seek(target, kNoLocation);
      EXPECT_EQ(together[k]->current, alone->current);
    }
    EXPECT_EQ(Drain(together[k]), Drain(alone));
    EXPECT_EQ(IsrClose(together[k]), 0);
    EXPECT_EQ(IsrClose(alone), 0);
  }
}

// Words opened together from a file too large to be held whole read the
// bytes their walk already read from its buffer, not from the file again,
// and read as each alone.
TEST_F(IndexCore, WordsOpenedTogetherInAStreamedFileReadTheWalksBytesOnce) {
  std::vector<std::string> near;
  std::map<std::string, std::vector<uint32_t>> words = CommitStreamedBucket(&near);
  ReadSnapshot snapshot(h_);
  Qe4Instance* inst = snapshot.get();
  const uint64_t before = lumora::CountOf(kStreamRefills);
  std::vector<Isr*> together = testing::Raw(qe4_lookup_words(inst, near));
  std::vector<std::vector<uint32_t>> read;
  for (Isr* r : together) read.push_back(Drain(r));
  // A read per buffer the walk fills, not one per word.
  EXPECT_LE(lumora::CountOf(kStreamRefills) - before, 3u);
  EXPECT_GT(lumora::CountOf(kStreamRefills), before);  // the file is streamed
  for (size_t i = 0; i < near.size(); ++i) {
    SCOPED_TRACE(near[i]);
    EXPECT_EQ(read[i], words[near[i]]);
    Isr* alone = qe4_lookup(inst, near[i]);
    EXPECT_EQ(Drain(alone), read[i]);
    EXPECT_EQ(IsrClose(alone), 0);
    EXPECT_EQ(IsrClose(together[i]), 0);
  }
}

// What a look-up through the handle's kept readers gives, with their lock
// held until the reader closes, as lms_FindDoc does.
class KeptLookup {
 public:
  KeptLookup(Qe4Handle* h, Qe4Instance* inst, const std::string& word)
      : lock_(h->lists.mu), r_(qe4_lookup_kept(inst, &h->lists, word)) {}
  ~KeptLookup() { delete r_; }
  Isr* operator->() const { return r_; }
  Isr* get() const { return r_; }
  int Close() {
    Isr* r = r_;
    r_ = nullptr;
    return IsrClose(r);
  }

 private:
  std::lock_guard<std::mutex> lock_;
  Isr* r_;
};

// Kept readers moved from word to word read as new ones do: the same word
// standing, the same locations after the same seeks, in every tier, for
// words absent, repeated, in any order, left part-read, looked up while
// another reader of the same slot is out, and across commits.
TEST_F(IndexCore, KeptReadersMovedFromWordToWordReadAsNewOnes) {
  qe4_set_tierswanted(h_, 4);
  uint32_t loc = 1;
  // Words that are each other's prefixes, of the longest length, sharing
  // most of it, and of 8-bit bytes, beside plain ones.
  auto word_of = [](int i) {
    const std::string w = "w" + std::to_string(1000 + i);
    if (i % 11 == 3) return w + std::string(kMaxWordLength - w.size(), 'x');
    if (i % 11 == 4) return w.substr(0, 4) + "\xE9" + w.substr(4);
    return i % 11 == 5 ? w.substr(0, 4) : w;
  };
  std::map<std::string, std::vector<uint32_t>> model;
  auto add = [&](int from, int to) {
    std::map<std::string, std::vector<uint32_t>> words;
    // A batch's locations follow those committed before it.
    const uint32_t base = h_->current->maxloc;
    loc = 1;
    for (int i = from; i < to; ++i) {
      // Long lists, so that the sub-index has checkpoints inside them.
      for (int j = 0; j <= (i % 7 == 0 ? 400 : 2); ++j) {
        words[word_of(i)].push_back(loc);
        loc += 2;
      }
    }
    words[kEndDoc].push_back(loc++);
    for (const auto& [w, locations] : words)
      for (uint32_t l : locations) model[w].push_back(base + l);
    qe4_add_batch(h_, MakeBatch(words, loc));
    Commit();
  };
  for (int k = 0; k < 3; ++k) add(k * 50, 300);
  ASSERT_GE(h_->current->nonempty, 3);

  std::vector<std::string> ascending = {
      "w0", "none", "w1300", "w10005", "w1070a", kEndDoc, "w107", "w1003" + std::string(200, 'x')};
  for (int i = 0; i < 300; ++i) ascending.push_back(word_of(i));
  std::sort(ascending.begin(), ascending.end(),
            [](const std::string& a, const std::string& b) { return word_compare(a, b) < 0; });
  ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
  const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
  std::vector<std::string> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
  std::vector<std::string> twice;
  for (const auto& w : shuffled) twice.insert(twice.end(), {w, w});

  std::mt19937 random(5);
  // One look-up read both ways: whole, sought and left, or only its first
  // location.
  auto check = [&](Qe4Instance* inst, const std::string& word) {
    SCOPED_TRACE(word);
    KeptLookup kept(h_, inst, word);
    IsrPtr fresh(qe4_lookup(inst, word));
    ASSERT_EQ(kept->word, fresh->word);
    ASSERT_EQ(kept->current, fresh->current);
    const uint32_t how = static_cast<uint32_t>(random() % 3);
    if (how == 0) {
      const std::vector<uint32_t> got = Drain(kept.get());
      EXPECT_EQ(got, Drain(fresh.get()));
      auto it = model.find(word);
      EXPECT_EQ(got, it != model.end() ? it->second : std::vector<uint32_t>{});
    } else if (how == 1) {
      const uint32_t target = static_cast<uint32_t>(random() % qe4_maxloc(inst));
      kept->Seek(target, kNoLocation);
      fresh->Seek(target, kNoLocation);
      EXPECT_EQ(kept->current, fresh->current);
    }
    EXPECT_EQ(kept.Close(), 0);
  };
  const struct {
    const char* name;
    const std::vector<std::string>* words;
  } kOrders[] = {{"ascending", &ascending},
                 {"descending", &descending},
                 {"shuffled", &shuffled},
                 {"each twice", &twice}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& o : kOrders) {
      SCOPED_TRACE(o.name);
      ReadSnapshot snapshot(h_);
      for (const auto& w : *o.words) check(snapshot.get(), w);
    }
    {
      // A second reader of a slot whose kept reader is out reads alone.
      ReadSnapshot snapshot(h_);
      KeptLookup outer(h_, snapshot.get(), "w1007");
      outer->Seek(qe4_maxloc(snapshot.get()) / 2, kNoLocation);
      IsrPtr inner(qe4_lookup_kept(snapshot.get(), &h_->lists, "w1007"));
      IsrPtr fresh(qe4_lookup(snapshot.get(), "w1007"));
      EXPECT_EQ(Drain(inner.get()), Drain(fresh.get()));
      EXPECT_EQ(IsrClose(inner.release()), 0);
      EXPECT_EQ(outer.Close(), 0);
    }
    // A commit between look-ups: they read the new generation.
    add(300, 320);
    ascending.push_back(word_of(310));
    shuffled.push_back(word_of(310));
  }
  ExpectSound(dir_);
}

// A look-up nested in another, of a word of the same slot (as a document's
// time is looked up inside the walk over its name's copies), reads alone:
// the kept reader that is out stays where it stands and reads on as a new
// one would.
TEST_F(IndexCore, ANestedLookUpOfTheSameSlotLeavesTheReaderOutWhereItStands) {
  std::map<std::string, std::vector<uint32_t>> words;
  uint32_t loc = 1;
  // One bucket: the words share their first five letters.
  for (int k = 0; k < 40; ++k)
    for (const char* w : {"nesta1", "nesta2"}) words[w].push_back(loc++);
  words[kEndDoc].push_back(loc++);
  qe4_add_batch(h_, MakeBatch(words, loc));
  Commit();
  ReadSnapshot snapshot(h_);
  for (const char* inner_word : {"nesta1", "nesta2"}) {
    SCOPED_TRACE(inner_word);
    const std::vector<uint32_t>& outer_list = words["nesta1"];
    KeptLookup outer(h_, snapshot.get(), "nesta1");
    outer->Seek(outer_list[10], kNoLocation);
    {
      IsrPtr inner(qe4_lookup_kept(snapshot.get(), &h_->lists, inner_word));
      EXPECT_EQ(Drain(inner.get()), words[inner_word]);
      EXPECT_EQ(IsrClose(inner.release()), 0);
    }
    EXPECT_EQ(Drain(outer.get()), std::vector<uint32_t>(outer_list.begin() + 10, outer_list.end()));
    EXPECT_EQ(outer.Close(), 0);
  }
}

// Kept readers make no stream per look-up, and a look-up of a word ahead
// in the block the last one read reads nothing from a streamed file.
TEST_F(IndexCore, KeptLookUpsOpenAndReadNothingTheLastOneHeld) {
  std::vector<std::string> near;
  std::map<std::string, std::vector<uint32_t>> words = CommitStreamedBucket(&near);
  ReadSnapshot snapshot(h_);
  Qe4Instance* inst = snapshot.get();
  {
    KeptLookup first(h_, inst, near[0]);  // opens the slot's reader
    EXPECT_EQ(Drain(first.get()), words[near[0]]);
    EXPECT_EQ(first.Close(), 0);
  }
  const uint64_t streams = lumora::CountOf(kStreamsMade);
  const uint64_t reads = lumora::CountOf(kStreamRefills);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < near.size(); ++i) {
      // Forward, then back again.
      const std::string& w = pass == 0 ? near[i] : near[near.size() - 1 - i];
      SCOPED_TRACE(w);
      KeptLookup kept(h_, inst, w);
      EXPECT_EQ(Drain(kept.get()), words[w]);
      EXPECT_EQ(kept.Close(), 0);
    }
  }
  EXPECT_EQ(lumora::CountOf(kStreamsMade) - streams, 0u);
  EXPECT_EQ(lumora::CountOf(kStreamRefills) - reads, 0u);
}

// The two readers one look-up gives a word, moved in turns by seeks, steps
// and runs as a ranking term and an expression's keyword move them, each
// read exactly as a reader of its own would (each may jump to where the
// other landed, never past a location it must give).
TEST_F(IndexCore, TwinReadersReadAsEachAlone) {
  qe4_set_tierswanted(h_, 4);
  for (uint32_t k = 0; k < 2; ++k) {
    std::map<std::string, std::vector<uint32_t>> words;
    uint32_t loc = 1;
    for (int i = 0; i < 3000; ++i) {
      // One long list with gaps of every size, and short ones around it.
      words["many"].push_back(loc);
      words[i % 2 == 0 ? "even" : "odd"].push_back(loc + 1);
      loc += 2 + static_cast<uint32_t>((i * 7919) % (i % 50 == 0 ? 40000 : 9));
    }
    words[kEndDoc].push_back(loc++);
    qe4_add_batch(h_, MakeBatch(words, loc));
    Commit();
  }
  // Held however the test ends, so that a failed check does not leave the
  // fixture waiting for this reader.
  ReadSnapshot snapshot(h_);
  Qe4Instance* inst = snapshot.get();
  const uint32_t max = qe4_maxloc(inst);
  const std::vector<std::string> words = {"even", "many", "odd"};
  std::vector<IsrPtr> second_owned;
  std::vector<Isr*> first = testing::Raw(qe4_lookup_words(inst, words, &second_owned));
  std::vector<Isr*> second = testing::Raw(std::move(second_owned));
  std::mt19937 random(7);
  for (size_t w = 0; w < words.size(); ++w) {
    SCOPED_TRACE(words[w]);
    Isr* pair[2] = {first[w], second[w]};
    Isr* alone[2] = {qe4_lookup(inst, words[w]), qe4_lookup(inst, words[w])};
    for (int step = 0; step < 4000 && pair[0]->current != kNoLocation; ++step) {
      const int side = static_cast<int>(random() % 2);
      Isr* r = pair[side];
      Isr* a = alone[side];
      const uint32_t op = static_cast<uint32_t>(random() % 4);
      // Targets just past the other reader's place, as the readers of a
      // query chase each other, or anywhere ahead.
      const uint32_t other = pair[1 - side]->current;
      uint32_t target = op == 0 && other != kNoLocation
                            ? other + static_cast<uint32_t>(random() % 3)
                            : r->current + static_cast<uint32_t>(random() % (max / 50));
      if (op <= 1) {
        r->Seek(target, kNoLocation);
        a->Seek(target, kNoLocation);
      } else if (op == 2) {
        r->Advance();
        a->Advance();
      } else {
        uint32_t got[64], want[64];
        const size_t n = r->Take(got, 64, target);
        ASSERT_EQ(n, a->Take(want, 64, target));
        ASSERT_TRUE(std::equal(got, got + n, want)) << step;
      }
      ASSERT_EQ(r->current, a->current) << step << " op " << op << " side " << side;
    }
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ(Drain(pair[side]), Drain(alone[side]));
      EXPECT_EQ(IsrClose(pair[side]), 0);
      EXPECT_EQ(IsrClose(alone[side]), 0);
    }
  }
}

TEST_F(IndexCore, SpecialWordsGoToTheLastBucket) {
  qe4_add_batch(h_, MakeBatch({{kEndDoc, {1}}, {kBigEnd16, {2}}}, 3));
  qe4_add_deleted(h_, 1);
  Commit();
  int last = h_->current->nb - 1;
  for (int b = 0; b <= last; ++b) {
    SCOPED_TRACE(b);
    const Qe4Slot& s = h_->current->tiers[1][b];
    Isr* r = OpenFileReader(s.files[0]->Dup(), nullptr, "", nullptr).release();
    std::vector<std::string> words;
    for (; !r->word.empty(); r->NextWord()) words.push_back(r->word);
    IsrClose(r);
    std::vector<std::string> want;
    if (b == last) want = {kBigEnd16, kDeleted, kEndDoc};
    EXPECT_EQ(words, want);
  }
  EXPECT_EQ(Lookup(h_, kDeleted), (std::vector<uint32_t>{1}));
}

TEST_F(IndexCore, DeletedListsOfSeveralTiersComeInOneOrder) {
  qe4_add_batch(h_, MakeBatch({{"a", {1, 2, 3}}}, 10));
  qe4_add_deleted(h_, 8);
  Commit();
  qe4_set_tierswanted(h_, 3);
  qe4_add_deleted(h_, 3);
  qe4_add_deleted(h_, 9);
  qe4_add_deleted(h_, 3);
  Commit();
  EXPECT_EQ(h_->current->nonempty, 3);
  EXPECT_EQ(Lookup(h_, kDeleted), (std::vector<uint32_t>{3, 8, 9}));
}

TEST_F(IndexCore, LocationsNeverWrapPastThirtyTwoBits) {
  qe4_add_batch(h_, MakeBatch({{"a", {1}}}, 0xFFFFFFF0u));
  Commit();
  qe4_add_batch(h_, MakeBatch({{"b", {100}}}, 200));
  EXPECT_EQ(FaultOf([&] { qe4_commit(h_, &version_); }), kFaultInternal);
  // The failed commit left the index as it was.
  ExpectSound(dir_);
  EXPECT_EQ(Lookup(h_, "a"), (std::vector<uint32_t>{1}));
}

TEST_F(IndexCore, DocumentsOnManyCheckpointsAndDataFiles) {
  // 250 documents per commit over 3 commits: packed steps, checkpoints every
  // 100 entries, a step too far and a day step too large.
  std::vector<std::pair<uint32_t, uint16_t>> firsts;  // absolute first, day
  uint32_t maxloc = 0;
  for (int c = 0; c < 3; ++c) {
    auto b = std::make_shared<Qe4Batch>();
    uint32_t rel = 1;
    uint16_t day = static_cast<uint16_t>(100 + c * 40);
    for (int d = 0; d < 250; ++d) {
      uint32_t len = d == 17 ? 20000 : 3 + d % 5;
      if (d == 30) day += 20;
      b->docs.push_back(Doc(rel, rel + len - 1, day, std::string(d % 40, 'a' + d % 26)));
      b->words["w"].push_back(rel);
      firsts.push_back({maxloc + rel, day});
      rel += len;
    }
    b->location_count = rel;
    maxloc += rel - 1;
    qe4_add_batch(h_, b);
    Commit();
    EXPECT_EQ(h_->current->maxloc, maxloc);
  }
  // Each commit starts a new data file while more than two stay free.
  EXPECT_EQ(h_->current->used_data, 3);
  ExpectSound(dir_);
  Qe4Instance* inst = qe4_read_lock(h_);
  char buf[64];
  for (size_t i = 0; i < firsts.size(); i += 7) {
    uint32_t off;
    uint16_t day;
    uint32_t probe = i + 1 < firsts.size() ? firsts[i + 1].first - 1 : maxloc;
    SCOPED_TRACE(probe);
    ASSERT_GE(qe4_doc_data(inst, probe, &off, &day, nullptr, nullptr, buf, sizeof buf), 0);
    EXPECT_EQ(off, probe - firsts[i].first);
    EXPECT_EQ(day, firsts[i].second);
  }
  EXPECT_EQ(qe4_doc_data(inst, maxloc + 1, nullptr, nullptr, nullptr, nullptr, buf, 1), -1);
  qe4_read_unlock(inst);
}

TEST_F(IndexCore, EveryLocationFindsItsDocumentAcrossStepsCheckpointsAndFiles) {
  // Packed steps, checkpoints every 100 entries, steps too far (entry 0),
  // day steps too large and three data files; then every document's first,
  // second and last location, from several threads at once on one fresh
  // instance, and with the files read into memory instead of mapped; a
  // document cursor finds the same places.
  struct Expect {
    uint32_t first, end;
    uint16_t day;
  };
  std::vector<Expect> docs;
  uint32_t maxloc = 0;
  for (int c = 0; c < 3; ++c) {
    auto b = std::make_shared<Qe4Batch>();
    uint32_t rel = 1;
    uint16_t day = static_cast<uint16_t>(200 + c * 40);
    for (int d = 0; d < 260; ++d) {
      uint32_t len = d % 97 == 17 ? 20000 : 1 + d % 6;
      if (d % 50 == 30) day += 20;
      b->docs.push_back(Doc(rel, rel + len - 1, day, "r"));
      b->words["w"].push_back(rel);
      docs.push_back({maxloc + rel, maxloc + rel + len, day});
      rel += len;
    }
    b->location_count = rel;
    maxloc += rel - 1;
    qe4_add_batch(h_, b);
    Commit();
  }
  ASSERT_EQ(h_->current->used_data, 3);
  auto check_all = [&](Qe4Instance* inst) {
    int wrong = 0;
    for (const Expect& e : docs) {
      for (uint32_t loc : {e.first, e.first + 1, e.end - 1}) {
        if (loc >= e.end) continue;
        Qe4DocPlace p;
        if (!FindDocument(inst, loc, &p) || p.first != e.first || p.end != e.end || p.day != e.day)
          ++wrong;
      }
    }
    Qe4DocPlace p;
    if (FindDocument(inst, maxloc + 1, &p)) ++wrong;
    // A cursor gives FindDocument's places walking forward document by
    // document, and jumping ahead by runs and back.
    auto same = [](const Qe4DocPlace& a, const Qe4DocPlace& b) {
      return a.file == b.file && a.unit == b.unit && a.day == b.day && a.entry == b.entry &&
             a.first == b.first && a.end == b.end;
    };
    Qe4DocCursor walk(inst), jump(inst);
    auto check_cursor = [&](Qe4DocCursor* c, uint32_t loc) {
      Qe4DocPlace want, got;
      const bool found = FindDocument(inst, loc, &want);
      if (c->Find(loc, &got) != found || (found && !same(got, want))) ++wrong;
    };
    for (const Expect& e : docs)
      for (uint32_t loc : {e.first, e.end - 1, e.first}) check_cursor(&walk, loc);
    for (size_t i = 0, k = 0; k < docs.size(); ++k, i = (i + 37 + k % 3 * 200) % docs.size())
      check_cursor(&jump, docs[i].first + (docs[i].end - docs[i].first) / 2);
    for (uint32_t loc : {maxloc + 1, 0u, 1u, kNoLocation, maxloc}) check_cursor(&jump, loc);
    return wrong;
  };
  for (bool mapping : {true, false}) {
    SCOPED_TRACE(mapping ? "mapped" : "in memory");
    qe4_set_mapping(mapping);
    ASSERT_EQ(qe4_reopen(h_), 0);
    qe4_set_mapping(true);
    Qe4Instance* inst = qe4_read_lock(h_);
    std::vector<int> wrong(4, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { wrong[t] = check_all(inst); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    // Look-ups going on from the last document found give the places that
    // look-ups from nothing give; those are made in turn with another
    // instance, which leaves this thread nothing of the first to go on from.
    ASSERT_EQ(qe4_reopen(h_), 0);
    Qe4Instance* other = qe4_read_lock(h_);
    ASSERT_NE(other, inst);
    auto afresh = [&](uint32_t loc, Qe4DocPlace* p) {
      Qe4DocPlace ignored;
      FindDocument(other, 1, &ignored);
      return FindDocument(inst, loc, p);
    };
    std::vector<uint32_t> probes;
    for (const Expect& e : docs) probes.insert(probes.end(), {e.first, e.end - 1});
    for (size_t i = 0, k = 0; k < docs.size(); ++k, i = (i + 37 + k % 3 * 200) % docs.size())
      probes.push_back(docs[i].first + (docs[i].end - docs[i].first) / 2);
    probes.push_back(maxloc + 1);
    std::vector<std::pair<bool, Qe4DocPlace>> want;
    for (uint32_t loc : probes) {
      Qe4DocPlace p;
      const bool found = afresh(loc, &p);
      want.emplace_back(found, p);
    }
    int differ = 0;
    for (size_t i = 0; i < probes.size(); ++i) {
      Qe4DocPlace p;
      const bool found = FindDocument(inst, probes[i], &p);
      const Qe4DocPlace& w = want[i].second;
      if (found != want[i].first ||
          (found && (p.file != w.file || p.unit != w.unit || p.day != w.day || p.entry != w.entry ||
                     p.first != w.first || p.end != w.end)))
        ++differ;
    }
    EXPECT_EQ(differ, 0);
    qe4_read_unlock(other);
    qe4_read_unlock(inst);
  }
}

TEST_F(IndexCore, DocumentsOfTwoInstancesStayApartWhenLookedUpInTurn) {
  // The same locations hold other documents in another index and in this
  // index's next generation: looked up in turn from one thread, each
  // instance gives its own.
  qe4_add_batch(h_, MakeBatch({{"a", {1}}}, 31, {Doc(1, 10, 1, "x"), Doc(11, 30, 1, "y")}));
  Commit();
  const std::string other_dir = NewDir("other");
  uint32_t other_version = 0;
  Qe4Handle* other = qe4_open(other_dir, &other_version, 4, 6);
  ASSERT_NE(other, nullptr);
  qe4_add_batch(other, MakeBatch({{"a", {1}}}, 31, {Doc(1, 5, 1, "p"), Doc(6, 30, 1, "q")}));
  ASSERT_EQ(qe4_commit(other, &other_version), 0);
  ASSERT_EQ(qe4_reopen(other), 0);
  Qe4Instance* mine = qe4_read_lock(h_);
  Qe4Instance* theirs = qe4_read_lock(other);
  struct Case {
    Qe4Instance* inst;
    uint32_t loc, first, end;
  };
  const Case cases[] = {{mine, 3, 1, 11},   {theirs, 3, 1, 6},  {mine, 7, 1, 11},
                        {theirs, 7, 6, 31}, {mine, 12, 11, 31}, {theirs, 4, 1, 6},
                        {mine, 31, 0, 0},   {theirs, 30, 6, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.inst == mine ? "mine " : "theirs ") + std::to_string(c.loc));
    Qe4DocPlace p;
    ASSERT_EQ(FindDocument(c.inst, c.loc, &p), c.end != 0);
    if (c.end == 0) continue;
    EXPECT_EQ(p.first, c.first);
    EXPECT_EQ(p.end, c.end);
  }
  qe4_read_unlock(theirs);
  qe4_close(other);
  // The next generation holds a document past the end of this one.
  qe4_add_batch(h_, MakeBatch({{"b", {1}}}, 6, {Doc(1, 5, 2, "z")}));
  ASSERT_EQ(qe4_commit(h_, &version_), 0);
  ASSERT_EQ(qe4_reopen(h_), 0);
  Qe4Instance* next = qe4_read_lock(h_);
  ASSERT_NE(next, mine);
  Qe4DocPlace p;
  ASSERT_TRUE(FindDocument(next, 33, &p));
  EXPECT_EQ(p.first, 31u);
  EXPECT_EQ(p.day, 2);
  EXPECT_FALSE(FindDocument(mine, 33, &p));
  ASSERT_TRUE(FindDocument(mine, 5, &p));
  EXPECT_EQ(p.end, 11u);
  qe4_read_unlock(next);
  qe4_read_unlock(mine);
}

TEST_F(IndexCore, LocationBeforeTheFirstDocumentIsNotFound) {
  qe4_add_batch(h_, MakeBatch({{"a", {1}}}, 20, {Doc(10, 19, 1, "late")}));
  Commit();
  Qe4Instance* inst = qe4_read_lock(h_);
  char buf[8];
  EXPECT_EQ(qe4_doc_data(inst, 5, nullptr, nullptr, nullptr, nullptr, buf, sizeof buf), -1);
  EXPECT_EQ(qe4_doc_data(inst, 10, nullptr, nullptr, nullptr, nullptr, buf, sizeof buf), 4);
  qe4_read_unlock(inst);
}

TEST_F(IndexCore, ReaderOfThePreviousGenerationKeepsReadingAcrossCommits) {
  qe4_add_batch(h_, MakeBatch({{"old", {1, 2}}}, 3));
  Commit();
  Qe4Instance* inst = qe4_read_lock(h_);
  Isr* r = qe4_lookup(inst, "old");
  // The reopen keeps the read instance as the previous one (a further
  // commit would wait for its readers).
  qe4_add_batch(h_, MakeBatch({{"old", {1}}, {"new", {2}}}, 3));
  ASSERT_EQ(qe4_commit(h_, &version_), 0);
  ASSERT_EQ(qe4_reopen(h_), 0);
  EXPECT_EQ(h_->previous, inst);
  EXPECT_EQ(Lookup(h_, "old"), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(Drain(r), (std::vector<uint32_t>{1, 2}));
  IsrClose(r);
  qe4_read_unlock(inst);
  ExpectSound(dir_);
}

TEST(IndexCoreOpen, SecondWriterIsRefusedWhileTheFirstHoldsTheIndex) {
  std::string dir = NewDir("i");
  uint32_t v;
  qe4_set_writer_wait(2, 10);
  Qe4Handle* a = qe4_open(dir, &v, 4, 6);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(qe4_open(dir, &v, 4, 6), nullptr);
  Qe4Handle* r = qe4_open_existing(dir, &v);
  EXPECT_NE(r, nullptr);
  qe4_close(r);
  qe4_close(a);
  Qe4Handle* b = qe4_open(dir, &v, 4, 6);
  EXPECT_NE(b, nullptr);
  qe4_close(b);
}

TEST(IndexCoreOpen, RemoveDeletesEveryFileOfTheIndex) {
  std::string dir = NewDir("i");
  uint32_t v;
  Qe4Handle* h = qe4_open(dir, &v, 4, 6);
  qe4_add_batch(h, MakeBatch({{"a", {1}}}, 2, {Doc(1, 1, 1, "d")}));
  ASSERT_EQ(qe4_commit(h, &v), 0);
  ASSERT_EQ(qe4_reopen(h), 0);
  WriteBytes(dir + "/unrelated", "x");
  EXPECT_EQ(qe4_remove(h), 0);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"dataset.lock", "unrelated", "writer.lock"}));
}

}  // namespace
}  // namespace lumora::idx
