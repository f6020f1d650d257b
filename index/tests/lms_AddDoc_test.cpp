// The document layer: word cutting, special words, begin modes, deletion,
// enumeration, and the deleted-documents map.
#include "index/documents/lms_AddDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "index/core/DocList.h"
#include "index/core/index_core.h"
#include "index/core/propagate.h"
#include "index/file/xstdio.h"
#include "index/format/doc_words.h"
#include "index/format/fingerprint.h"
#include "index/format/word.h"
#include "index/readers/isr.h"
#include "index/tests/test_util.h"
#include "platform/kernel/work_count.h"

namespace lumora::idx {
namespace {

using testing::Drain;
using testing::NewDir;

class LmsAddDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = NewDir("idx");
    ASSERT_EQ(lms_OpenIndex(dir_, "rw", 6, &ctx_), kLmsOk);
  }
  void TearDown() override { lms_CloseIndex(ctx_); }

  int Add(const std::string& name, int32_t time, const std::string& data, const std::string& text,
          int mode = 0) {
    int r = lms_BeginDoc(ctx_, name.data(), static_cast<uint32_t>(name.size()), time, mode);
    if (r != kLmsOk) return r;
    if (!data.empty()) {
      EXPECT_EQ(lms_SetDocData(ctx_, data.data(), static_cast<uint16_t>(data.size())), kLmsOk);
    }
    uint32_t n = 0;
    EXPECT_EQ(lms_AddWords(ctx_, text.data(), static_cast<uint32_t>(text.size()), 0, &n), 0);
    return lms_EndDoc(ctx_, nullptr);
  }
  void Commit() { ASSERT_EQ(lms_Commit(ctx_, 0), kLmsOk); }
  // Committed locations of a word.
  std::vector<uint32_t> Lookup(const std::string& word) {
    Qe4Instance* inst = qe4_read_lock(ctx_->engine);
    Isr* r = qe4_lookup(inst, word);
    auto v = Drain(r);
    EXPECT_EQ(IsrClose(r), 0);
    qe4_read_unlock(inst);
    return v;
  }
  // Batch locations of a word, relative to `start`.
  std::vector<uint32_t> Pending(const std::string& word, uint32_t start) {
    std::vector<uint32_t> v;
    for (uint32_t l : ctx_->batch->Postings(word)) v.push_back(l - start);
    return v;
  }
  // name -> (time, data) of every live document, by enumeration.
  std::map<std::string, std::pair<int32_t, std::string>> Enumerate(uint32_t* count = nullptr) {
    std::map<std::string, std::pair<int32_t, std::string>> m;
    LmsFind* f;
    uint32_t n;
    EXPECT_EQ(lms_FindFirst(ctx_, "*", &f, &n), kLmsOk);
    char name[256], data[kMaxRecord];
    uint32_t nl, dl;
    while (lms_FindNext(f) == kLmsOk) {
      EXPECT_EQ(lms_FindName(f, name, sizeof name, &nl), kLmsOk);
      EXPECT_EQ(lms_FindData(f, data, sizeof data, &dl), kLmsOk);
      EXPECT_TRUE(
          m.emplace(std::string(name, nl), std::make_pair(lms_FindTime(f), std::string(data, dl)))
              .second);
    }
    lms_FindClose(f);
    EXPECT_EQ(n, m.size());
    if (count != nullptr) *count = n;
    return m;
  }

  std::string dir_;
  LmsContext* ctx_ = nullptr;
};

TEST_F(LmsAddDoc, TextIsCutIntoWordsAndTheirFoldedForms) {
  using Want = std::map<std::string, std::vector<uint32_t>>;
  struct Case {
    const char* label;
    std::vector<std::string> blocks;
    Want want;
    std::vector<std::string> absent;
  } cases[] = {
      {"folding",
       {"\xC9"
        "COLE cafe 42"},
       {{"\xC9"
         "COLE",
         {0}},
        {"ECOLE", {0}},
        {"\xE9"
         "cole",
         {0}},
        {"ecole", {0}},
        {"cafe", {1}},
        {"42", {2}}},
       {"Cafe"}},
      {"long run", {std::string(200, 'x') + " y"}, {{std::string(127, 'x'), {0}}, {"y", {1}}}, {}},
      {"pending across blocks and at the end",
       {"hel", "lo, wor"},
       {{"hello", {0}}, {"wor", {1}}},
       {"hel", "lo"}},
      // Words longer than the five bytes of the short hash, cut before and
      // after them, in mixed case: every form must be found again.
      {"long words across blocks",
       {"Ab", "cdefgH", "I z Abcdefg", "HI"},
       {{"AbcdefgHI", {0, 2}}, {"abcdefghi", {0, 2}}, {"z", {1}}},
       {"Ab", "Abcdefg"}},
      // The cut length reached inside a block and across blocks: letters
      // past it start no word of their own.
      {"cut at the block edge",
       {std::string(126, 'q'), "rSTU\xC9 v"},
       {{std::string(126, 'q') + "r", {0}}, {"v", {1}}},
       {std::string(126, 'q') + "rs", "STU"}},
      {"cut word in upper case with 8-bit letters beyond",
       {std::string(127, 'K') + "\xE9\xE9 Ok"},
       {{std::string(127, 'K'), {0}}, {std::string(127, 'k'), {0}}, {"Ok", {1}}, {"ok", {1}}},
       {}},
      // Short-hash edges: words of five and six bytes, ended by a block
      // edge, by separators of every kind and by the document's end.
      {"five and six bytes",
       {"abcde", " ABCDEF\t\nabcdef,,ABCDE", "\xC9t\xC9"},
       {{"abcde", {0}},
        {"ABCDEF", {1}},
        {"abcdef", {1, 2}},
        {"ABCDE\xC9t\xC9", {3}},
        {"abcde\xE9t\xE9", {3}},
        {"ABCDEEtE", {3}},
        {"abcdeete", {3}}},
       {"ABCDE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(lms_BeginDoc(ctx_, c.label, 3, 1, 0), kLmsOk);
    uint32_t start = ctx_->current_start, offset = 0;
    for (const auto& b : c.blocks) {
      uint32_t n;
      ASSERT_EQ(lms_AddWords(ctx_, b.data(), static_cast<uint32_t>(b.size()), offset, &n), 0);
      offset += n;
    }
    uint32_t n;
    ASSERT_EQ(lms_EndDoc(ctx_, &n), kLmsOk);
    for (const auto& [w, locs] : c.want) EXPECT_EQ(Pending(w, start), locs) << w;
    for (const auto& w : c.absent) EXPECT_TRUE(Pending(w, start).empty()) << w;
  }
}

TEST_F(LmsAddDoc, SpecialWordsOfEmptyAndBigDocuments) {
  ASSERT_EQ(Add("empty", 86400 * 3, "", ""), kLmsOk);
  uint32_t start = 1;
  EXPECT_EQ(Pending(IdentityWord("empty", 5), start), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Pending(TimeWord(86400 * 3), start), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Pending(" D3_0", start), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Pending(" D1_1", start), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Pending(kEndDoc, start), (std::vector<uint32_t>{0}));
  EXPECT_EQ(ctx_->batch->next_location, 2u);

  // last = first + 16384 makes a big document; first + 16383 does not.
  for (uint32_t span : {16384u, 16383u}) {
    SCOPED_TRACE(span);
    ASSERT_EQ(lms_BeginDoc(ctx_, "big", 3, static_cast<int32_t>(span), 0), kLmsOk);
    uint32_t s = ctx_->current_start;
    ASSERT_EQ(lms_AddLiteral(ctx_, "edge", span), kLmsOk);
    ASSERT_EQ(lms_EndDoc(ctx_, nullptr), kLmsOk);
    auto ends = Pending(kEndDoc, s);
    EXPECT_EQ(ends.back(), span);
    bool big = span == 16384;
    EXPECT_EQ(Pending(kBegBig16, s) == std::vector<uint32_t>{0}, big);
    EXPECT_EQ(Pending(kBigEnd16, s) == std::vector<uint32_t>{span}, big);
  }
}

TEST_F(LmsAddDoc, AttributesAndRefusals) {
  ASSERT_EQ(lms_BeginDoc(ctx_, "a", 1, 1, 0), kLmsOk);
  uint32_t s = ctx_->current_start;
  EXPECT_EQ(lms_AddAttribute(ctx_, "Title", 2, 5), kLmsOk);
  EXPECT_EQ(lms_AddAttribute(ctx_, "Empty", 5, 5), kLmsOk);
  EXPECT_EQ(lms_AddAttribute(ctx_, std::string(123, 'n').c_str(), 0, 1), kLmsNameTooLong);
  EXPECT_EQ(lms_AddAttribute(ctx_, std::string(122, 'n').c_str(), 0, 1), kLmsOk);
  EXPECT_EQ(Pending(" [title", s), (std::vector<uint32_t>{2}));
  EXPECT_EQ(Pending(" ]title", s), (std::vector<uint32_t>{4}));
  EXPECT_TRUE(Pending(" [empty", s).empty());
  EXPECT_EQ(lms_BeginDoc(ctx_, "b", 1, 1, 0), kLmsDocState);
  // Data that would pass 4096 bytes is refused and the record stays.
  std::string big(4096 - 16 + 1, 'd');
  EXPECT_EQ(lms_SetDocData(ctx_, big.data(), static_cast<uint16_t>(big.size())), kLmsDataFull);
  EXPECT_EQ(ctx_->record_used, 9u);
  EXPECT_EQ(lms_SetDocData(ctx_, big.data(), static_cast<uint16_t>(big.size() - 1)), kLmsOk);
  ASSERT_EQ(lms_EndDoc(ctx_, nullptr), kLmsOk);
  EXPECT_EQ(lms_EndDoc(ctx_, nullptr), kLmsDocState);
  uint32_t n;
  EXPECT_EQ(lms_AddWords(ctx_, "x ", 2, 0, &n), kLmsDocState);
  std::string name(4096 - 12 + 1, 'n');  // with the data length, 4097
  EXPECT_EQ(lms_BeginDoc(ctx_, name.data(), static_cast<uint32_t>(name.size()), 1, 0),
            kLmsNameFull);
  name.pop_back();
  EXPECT_EQ(lms_BeginDoc(ctx_, name.data(), static_cast<uint32_t>(name.size()), 1, 0), kLmsOk);
  ASSERT_EQ(lms_EndDoc(ctx_, nullptr), kLmsOk);
  Commit();
  LmsContext* r;
  EXPECT_EQ(lms_OpenIndex(dir_ + "/missing", "r", 6, &r), kLmsNotReadable);
}

TEST_F(LmsAddDoc, BeginModes) {
  ASSERT_EQ(Add("doc", 100, "v1", "one"), kLmsOk);
  Commit();
  EXPECT_EQ(lms_FindDoc(ctx_, "doc", 3, 100), kLmsOk);
  EXPECT_EQ(lms_FindDoc(ctx_, "doc", 3, 101), kLmsOtherTime);
  EXPECT_EQ(lms_FindDoc(ctx_, "dog", 3, 100), kLmsAbsent);
  EXPECT_EQ(Add("doc", 100, "v2", "two", kRefuseUnchanged), kLmsUnchanged);
  EXPECT_EQ(Add("new", 100, "v2", "two", kRefuseAbsent), kLmsAbsent);
  EXPECT_FALSE(ctx_->current_start != kNoDocument);
  // Mode 4 keeps the copy with another time beside the new one.
  ASSERT_EQ(Add("doc", 200, "v2", "two", kKeepOtherTimes), kLmsOk);
  Commit();
  LmsFind* f;
  uint32_t n;
  ASSERT_EQ(lms_FindFirst(ctx_, "*", &f, &n), kLmsOk);
  lms_FindClose(f);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(lms_FindDoc(ctx_, "doc", 3, 100), kLmsOk);
  EXPECT_EQ(lms_FindDoc(ctx_, "doc", 3, 200), kLmsOk);
  // Mode 1 with another time replaces every copy.
  ASSERT_EQ(Add("doc", 300, "v3", "three", kRefuseUnchanged), kLmsOk);
  Commit();
  auto docs = Enumerate();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs["doc"], std::make_pair(300, std::string("v3")));
}

TEST_F(LmsAddDoc, RefusedBeginKeepsTheOldCopy) {
  ASSERT_EQ(Add("keep", 100, "old", "kept"), kLmsOk);
  Commit();
  ASSERT_EQ(lms_BeginDoc(ctx_, "other", 5, 1, 0), kLmsOk);
  // Refused because a document is open: the old copy must not be marked.
  EXPECT_EQ(lms_BeginDoc(ctx_, "keep", 4, 100, 0), kLmsDocState);
  ASSERT_EQ(lms_EndDoc(ctx_, nullptr), kLmsOk);
  Commit();
  EXPECT_EQ(lms_FindDoc(ctx_, "keep", 4, 100), kLmsOk);
  auto docs = Enumerate();
  EXPECT_EQ(docs["keep"].second, "old");
}

TEST_F(LmsAddDoc, DeletionCountsAndPendingMarks) {
  ASSERT_EQ(Add("gone", 1, "", "x"), kLmsOk);
  ASSERT_EQ(Add("stay", 1, "", "x"), kLmsOk);
  Commit();
  uint32_t n;
  ASSERT_EQ(lms_DeleteDoc(ctx_, "gone", 4, &n), kLmsOk);
  EXPECT_EQ(n, 1u);
  ASSERT_EQ(lms_DeleteDoc(ctx_, "gone", 4, &n), kLmsOk);
  EXPECT_EQ(n, 1u);  // the first mark is still pending
  Commit();
  ASSERT_EQ(lms_DeleteDoc(ctx_, "gone", 4, &n), kLmsOk);
  EXPECT_EQ(n, 0u);
  auto docs = Enumerate();
  EXPECT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs.count("stay"), 1u);
  // A pattern restricts the walk to documents holding the word.
  ASSERT_EQ(Add("third", 1, "", "special x"), kLmsOk);
  Commit();
  LmsFind* f;
  ASSERT_EQ(lms_FindFirst(ctx_, "special", &f, &n), kLmsOk);
  EXPECT_EQ(n, 1u);
  ASSERT_EQ(lms_FindNext(f), kLmsOk);
  char name[8];
  uint32_t len;
  EXPECT_EQ(lms_FindName(f, name, 2, &len), kLmsBufferSmall);
  EXPECT_EQ(len, 5u);
  EXPECT_EQ(lms_FindNext(f), kLmsNoMore);
  lms_FindClose(f);
}

// Documents 0..299 are added, a third deleted, some re-added with new data
// and words; each document's record and words are exactly the last written.
TEST_F(LmsAddDoc, ManyDocumentsMatchAModel) {
  std::map<std::string, std::pair<int32_t, std::string>> model;
  std::map<std::string, std::string> word_of;  // name -> its unique word
  auto add = [&](int i, int version) {
    std::string name = "doc" + std::to_string(i);
    std::string data = "data" + std::to_string(i) + "-v" + std::to_string(version);
    std::string word = "u" + std::to_string(i) + "v" + std::to_string(version);
    int32_t time = 1000 * i + version;
    ASSERT_EQ(Add(name, time, data, "common " + word + " g" + std::to_string(i % 7)), kLmsOk);
    model[name] = {time, data};
    word_of[name] = word;
  };
  for (int i = 0; i < 300; ++i) {
    add(i, 1);
    if (i % 100 == 99) Commit();
  }
  Commit();
  for (int i = 0; i < 300; i += 3) {
    std::string name = "doc" + std::to_string(i);
    uint32_t n;
    ASSERT_EQ(lms_DeleteDoc(ctx_, name.data(), static_cast<uint32_t>(name.size()), &n), kLmsOk);
    EXPECT_EQ(n, 1u);
    model.erase(name);
  }
  Commit();
  for (int i = 0; i < 300; i += 5) add(i, 2);  // replaces or re-adds
  Commit();

  EXPECT_EQ(Enumerate(), model);
  Qe4Instance* inst = qe4_read_lock(ctx_->engine);
  std::set<std::string> seen;
  for (int i = 0; i < 300; ++i) {
    std::string name = "doc" + std::to_string(i);
    for (int v = 1; v <= 2; ++v) {
      std::string w = "u" + std::to_string(i) + "v" + std::to_string(v);
      Isr* r = qe4_lookup(inst, w);
      auto locs = Drain(r);
      IsrClose(r);
      bool current = model.count(name) && word_of[name] == w;
      if (!current) continue;  // a superseded copy may keep its words
      ASSERT_EQ(locs.size(), 1u) << w;
      LmsDocRecord rec;
      ASSERT_EQ(lms_ReadDocRecord(inst, locs[0], &rec), kLmsOk);
      EXPECT_EQ(rec.name, name);
      EXPECT_EQ(rec.data, model[name].second);
    }
  }
  qe4_read_unlock(inst);
  EXPECT_EQ(Lookup("common").size(), 300u + 60u);  // every copy ever added
}

// Look-ups in any order, across deletions, second copies and commits,
// answer as a model does: the lists kept between look-ups never serve one
// that asks below where they stand.
TEST_F(LmsAddDoc, FindDocAgreesWithAModelInEveryOrder) {
  std::map<std::string, std::set<int32_t>> live;  // name -> times stored
  auto name_of = [](int i) { return "doc" + std::to_string(i); };
  auto add = [&](int i, int32_t time, int mode) {
    ASSERT_EQ(Add(name_of(i), time, "", "w" + std::to_string(i), mode), kLmsOk);
    if (mode != kKeepOtherTimes) live[name_of(i)].clear();
    live[name_of(i)].insert(time);
  };
  auto remove = [&](int i) {
    const std::string n = name_of(i);
    uint32_t count;
    ASSERT_EQ(lms_DeleteDoc(ctx_, n.data(), static_cast<uint32_t>(n.size()), &count), kLmsOk);
    live.erase(n);
  };
  constexpr int kDocs = 200;
  for (int i = 0; i < kDocs; ++i) {
    add(i, 10 * i + 1, 0);
    if (i % 50 == 49) Commit();
  }
  for (int i = 0; i < kDocs; i += 3) remove(i);
  Commit();
  // Second copies beside the first, and copies of deleted documents.
  for (int i = 0; i < kDocs; i += 7) add(i, 10 * i + 2, kKeepOtherTimes);
  Commit();

  auto check = [&](const std::vector<int>& order) {
    for (int i : order) {
      const std::string n = name_of(i);
      auto it = live.find(n);
      for (int32_t t : {10 * i + 1, 10 * i + 2, 10 * i + 3}) {
        int want = kLmsAbsent;
        if (it != live.end()) want = it->second.count(t) != 0 ? kLmsOk : kLmsOtherTime;
        ASSERT_EQ(lms_FindDoc(ctx_, n.data(), static_cast<uint32_t>(n.size()), t), want)
            << n << " at " << t;
      }
    }
  };
  std::vector<int> order(kDocs);
  for (int i = 0; i < kDocs; ++i) order[i] = i;
  const std::vector<int> ascending = order;
  const std::vector<int> descending(order.rbegin(), order.rend());
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  const struct {
    const char* name;
    const std::vector<int>* order;
  } kOrders[] = {{"ascending", &ascending},
                 {"descending", &descending},
                 {"shuffled", &order},
                 {"ascending again", &ascending}};
  for (const auto& o : kOrders) {
    SCOPED_TRACE(o.name);
    check(*o.order);
  }
  // A commit between look-ups: they read the new generation.
  for (int i = 1; i < kDocs; i += 5) remove(i);
  add(kDocs, 10 * kDocs + 1, 0);
  Commit();
  order.push_back(kDocs);
  check(order);
}

// A reopen drops the look-ups' kept readers with the generation they read:
// later commits write over that generation's files, which nothing of this
// process may hold open then.
TEST_F(LmsAddDoc, KeptReadersGoWithTheGenerationTheyRead) {
  constexpr int kRounds = 6;
  for (int i = 0; i < kRounds; ++i) {
    const std::string n = "doc" + std::to_string(i);
    ASSERT_EQ(Add(n, i + 1, "", "word" + std::to_string(i)), kLmsOk);
    Commit();
    // Only the first generation is looked up: its readers stay kept.
    if (i == 0) {
      ASSERT_EQ(lms_FindDoc(ctx_, n.data(), static_cast<uint32_t>(n.size()), 1), kLmsOk);
    }
  }
  for (int i = 0; i < kRounds; ++i) {
    const std::string n = "doc" + std::to_string(i);
    EXPECT_EQ(lms_FindDoc(ctx_, n.data(), static_cast<uint32_t>(n.size()), i + 1), kLmsOk) << n;
  }
  EXPECT_EQ(Lookup("word3").size(), 1u);
}

// A crawl looks its documents up in the order they were stored: the
// end-of-document and deleted lists are opened once for all of them, and
// the word files of the names and times once per file. A crawl over the
// same documents again opens the lists again and no word file.
TEST_F(LmsAddDoc, LookUpsInStoredOrderOpenTheDocumentListsOnce) {
  constexpr int kDocs = 100;
  for (int i = 0; i < kDocs; ++i)
    ASSERT_EQ(Add("doc" + std::to_string(i), i + 1, "", "word"), kLmsOk);
  Commit();
  auto streams_of = [&](int i) {
    const std::string n = "doc" + std::to_string(i);
    const uint64_t before = lumora::CountOf(kStreamsMade);
    EXPECT_EQ(lms_FindDoc(ctx_, n.data(), static_cast<uint32_t>(n.size()), i + 1), kLmsOk);
    return lumora::CountOf(kStreamsMade) - before;
  };
  const uint64_t first = streams_of(0);  // all four lists
  ASSERT_GT(first, 0u);
  uint64_t rest = 0;
  for (int i = 1; i < kDocs; ++i) rest += streams_of(i);
  // Two streams (word file and sub-index) per word file met; fewer than
  // the look-ups.
  const uint64_t files = uint64_t{2} * static_cast<uint64_t>(ctx_->engine->current->nb *
                                                             ctx_->engine->current->nonempty);
  EXPECT_LE(rest, files * 2);
  // Again from the first: the lists once more, no word file.
  uint64_t second = 0;
  for (int i = 0; i < kDocs; ++i) second += streams_of(i);
  EXPECT_LE(second, first);
}

// Records of every length read back whole from data files too big to be
// held in memory, which are read from the file record by record.
TEST_F(LmsAddDoc, RecordsOfStreamedDataFilesReadBackWhole) {
  std::map<std::string, std::pair<int32_t, std::string>> model;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "doc" + std::to_string(i);
    // Around the length read along with a record's head, and far past it.
    const size_t length = i % 4 == 0 ? 4000 : static_cast<size_t>(900 + (i * 37) % 300);
    std::string data(length, static_cast<char>('a' + i % 26));
    data[0] = static_cast<char>('0' + i % 10);
    ASSERT_EQ(Add(name, i + 1, data, "w"), kLmsOk);
    model[name] = {i + 1, data};
  }
  Commit();
  uint64_t largest = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    if (e.path().filename().string().rfind("dat_", 0) == 0)
      largest = std::max<uint64_t>(largest, e.file_size());
  ASSERT_GT(largest, XFile::kWholeFileLimit);
  // The walk reads such files a block at a time, not a record at a time.
  const uint64_t reads = lumora::CountOf(kPieceReads);
  EXPECT_EQ(Enumerate(), model);
  EXPECT_LE(lumora::CountOf(kPieceReads) - reads, 2 * (largest / Qe4RecordBlock::kSize + 2));
}

TEST_F(LmsAddDoc, RebuildStartsFromEmptyFiles) {
  ASSERT_EQ(Add("a", 1, "", "x"), kLmsOk);
  Commit();
  lms_CloseIndex(ctx_);
  ASSERT_EQ(lms_OpenIndex(dir_, "rw+", 6, &ctx_), kLmsOk);
  EXPECT_TRUE(ctx_->created);
  EXPECT_TRUE(Enumerate().empty());
  EXPECT_TRUE(Lookup("x").empty());
}

TEST_F(LmsAddDoc, DeletedMapJoinsAdjacentRuns) {
  // Documents [1,100) [100,150) [150,160) [160,300) [300,310) [310,320).
  const uint32_t bounds[] = {1, 100, 150, 160, 300, 310, 320};
  for (int i = 0; i < 6; ++i) {
    std::string name = "d" + std::to_string(i);
    ASSERT_EQ(lms_BeginDoc(ctx_, name.data(), 2, 1, 0), kLmsOk);
    ASSERT_EQ(ctx_->current_start, bounds[i]);
    ASSERT_EQ(lms_AddLiteral(ctx_, "fill", bounds[i + 1] - bounds[i] - 1), kLmsOk);
    ASSERT_EQ(lms_EndDoc(ctx_, nullptr), kLmsOk);
  }
  Commit();
  uint32_t n;
  for (const char* name : {"d1", "d2", "d4"}) ASSERT_EQ(lms_DeleteDoc(ctx_, name, 2, &n), 0);
  Commit();
  Qe4Instance* inst = qe4_read_lock(ctx_->engine);
  EXPECT_EQ(lms_WriteDeletedMap(inst), 1);
  qe4_read_unlock(inst);
  EXPECT_EQ(testing::Hex(testing::ReadBytes(dir_ + "/locmap")),
            "64 00 00 00 00 00 00 00 a0 00 00 00 00 00 00 00 "
            "f0 00 00 00 00 00 00 00 36 01 00 00 00 00 00 00");
}

}  // namespace
}  // namespace lumora::idx
