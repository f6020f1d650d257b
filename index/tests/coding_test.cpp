// The index's byte formats, checked against their worked examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "applib/char_tables.h"
#include "index/AIdxException.h"
#include "index/core/batch.h"
#include "index/file/xstdio.h"
#include "index/format/data_file.h"
#include "index/format/location.h"
#include "index/format/posting_coding.h"
#include "index/format/word.h"
#include "index/format/word_file.h"
#include "index/readers/readers.h"
#include "index/tests/test_util.h"
#include "platform/kernel/work_count.h"

namespace lumora::idx {
namespace {

using testing::FaultOf;
using testing::Hex;
using testing::NewDir;
using testing::ReadBytes;
using testing::WriteBytes;

TEST(PostingCoding, WorkedValues) {
  struct {
    uint32_t v;
    const char* hex;
  } cases[] = {{0, "00"},
               {1, "02"},
               {127, "fe"},
               {128, "01 01"},
               {300, "59 02"},
               {16384, "01 80 01"},
               {0xFFFFFFFF, "ff ff ff ff 0f"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    std::string s;
    PutPosting(&s, c.v);
    EXPECT_EQ(Hex(s), c.hex);
    uint32_t back = 7;
    ASSERT_EQ(GetPostingPtr(s.data(), s.data() + s.size(), &back), s.data() + s.size());
    EXPECT_EQ(back, c.v);
    // No encoding but that of 0 holds a 0 byte.
    if (c.v != 0) {
      EXPECT_EQ(s.find('\0'), std::string::npos);
    }
    // Cut short, the decoder refuses rather than read on.
    if (s.size() > 1) {
      EXPECT_EQ(GetPostingPtr(s.data(), s.data() + s.size() - 1, &back), nullptr);
    }
  }
}

TEST(PostingCoding, OverlongIsRefused) {
  const std::string s("\x01\x80\x80\x80\x80\x01", 6);
  uint32_t v;
  EXPECT_EQ(GetPostingPtr(s.data(), s.data() + s.size(), &v), nullptr);
}

TEST(WordFile, WorkedExampleBytes) {
  std::string dir = NewDir("w");
  WordWriter w(CreateOrFault(dir + "/words"), true);
  w.WriteWord("abc", 5);
  w.WriteWord("abd", 9);
  ASSERT_EQ(w.Close(), 0);
  EXPECT_EQ(Hex(ReadBytes(dir + "/words")), "02 61 62 63 00 0a 00 06 64 00 12 00");
}

// Bytes from hex text ("02 61 62").
std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 3)
    bytes += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// What a reader makes of bytes written as one kind of file.
std::string DecodeAs(const std::string& kind, const std::string& path) {
  std::string out;
  if (kind == "postings") {
    const std::string bytes = ReadBytes(path);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != nullptr && p < end) {
      uint32_t v = 0;
      p = GetPostingPtr(p, end, &v);
      if (p != nullptr) out += (out.empty() ? "" : " ") + std::to_string(v);
    }
    if (p == nullptr) out += " <bad>";
  } else if (kind == "word file") {
    Isr* r = OpenFileReader(XFile::Open(path), nullptr, "", nullptr).release();
    for (; !r->word.empty(); r->NextWord()) {
      out += (out.empty() ? "" : " ") + r->word;
      for (uint32_t loc : testing::Drain(r)) out += ":" + std::to_string(loc);
    }
    EXPECT_EQ(IsrClose(r), 0);
  } else if (kind == "location field") {
    XFile* f = XFile::Open(path);
    out = LocationToText(ReadLocationField(f));
    f->Close();
  }
  return out;
}

TEST(WorkedBytes, DecodeAsTheFormatsSay) {
  struct {
    const char* kind;
    const char* hex;
    const char* decoded;
  } cases[] = {
      {"postings", "fe 01 01 59 02 01 80 01", "127 128 300 16384"},
      {"word file", "02 61 62 63 00 0a 00 06 64 00 12 00", "abc:5 abd:9"},
      {"location field", "ff ff ff ff 00 00 00 00", "$"},
  };
  std::string dir = NewDir("worked");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.hex);
    WriteBytes(dir + "/f", Unhex(c.hex));
    EXPECT_EQ(DecodeAs(c.kind, dir + "/f"), c.decoded);
  }
}

TEST(WordFile, WriterRefusesValuesThatWouldCorruptTheFile) {
  std::string dir = NewDir("w");
  struct {
    const char* what;
    std::function<void(WordWriter&)> fn;
  } cases[] = {
      {"first value 0", [](WordWriter& w) { w.WriteWord("a", 0); }},
      {"delta 0",
       [](WordWriter& w) {
         w.WriteWord("a", 3);
         w.WriteValue(3);
       }},
      {"descending",
       [](WordWriter& w) {
         w.WriteWord("a", 3);
         w.WriteValue(2);
       }},
      {"words not ascending",
       [](WordWriter& w) {
         w.WriteWord("b", 3);
         w.WriteWord("a", 4);
       }},
      {"word too long", [](WordWriter& w) { w.WriteWord(std::string(129, 'x'), 1); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    WordWriter w(CreateOrFault(dir + "/x"), true);
    EXPECT_EQ(FaultOf([&] { c.fn(w); }), kFaultInternal);
  }
}

TEST(WordFile, ReaderRefusesOverlongWords) {
  std::string dir = NewDir("w");
  std::string bytes = "\x02" + std::string(200, 'x') + std::string("\0\x02\0", 3);
  WriteBytes(dir + "/long", bytes);
  EXPECT_EQ(FaultOf([&] {
              Isr* r = OpenFileReader(XFile::Open(dir + "/long"), nullptr, "", nullptr).release();
              IsrClose(r);
            }),
            kFaultRead);
}

TEST(WordFile, SubIndexSeeksLongListsAndMatchesFullDecoding) {
  std::string dir = NewDir("w");
  // One word with many locations, written with checkpoints by the file-set
  // writer, then sought through the sub-index.
  std::vector<uint32_t> locs;
  for (uint32_t i = 1; i <= 30000; ++i) locs.push_back(i * 10 + (i % 7));
  std::vector<Isr*> parts;
  {
    WordWriter w(CreateOrFault(dir + "/src"), true);
    w.WriteWord("aaa", 1);
    w.WriteWord("mid", locs[0]);
    for (size_t i = 1; i < locs.size(); ++i) w.WriteValue(locs[i]);
    w.WriteWord("zzz", 2);
    ASSERT_EQ(w.Close(), 0);
  }
  Isr* src = OpenFileReader(XFile::Open(dir + "/src"), nullptr, "", nullptr).release();
  WordWriter base(CreateOrFault(dir + "/slot"), true);
  WriteFileSet(src, &base, dir + "/slot.1", dir + "/slot.2", dir + "/slot.3", kCheckpointBudget);
  ASSERT_EQ(base.Close(), 0);
  ASSERT_EQ(IsrClose(src), 0);
  EXPECT_GT(ReadBytes(dir + "/slot.1").size(), 100u);  // checkpoints were written

  for (uint32_t target : {1u, 2u, 500u, 45000u, 299990u, 300010u, 400000u}) {
    SCOPED_TRACE(target);
    Isr* r = OpenFileReader(XFile::Open(dir + "/slot"), new SubReader(XFile::Open(dir + "/slot.1")),
                            "mid", nullptr)
                 .release();
    ASSERT_EQ(r->word, "mid");
    EXPECT_EQ(r->Seek(target, kNoLocation), 1);
    auto it = std::lower_bound(locs.begin(), locs.end(), target);
    EXPECT_EQ(r->current, it == locs.end() ? kNoLocation : *it);
    if (it != locs.end() && it + 1 != locs.end()) {
      r->Advance();
      EXPECT_EQ(r->current, *(it + 1));
    }
    EXPECT_EQ(IsrClose(r), 0);
  }
  // Counts file and its sub-index.
  Isr* c = OpenFileReader(XFile::Open(dir + "/slot.2"), new SubReader(XFile::Open(dir + "/slot.3")),
                          "mi", nullptr)
               .release();
  EXPECT_EQ(c->word, "mid");
  EXPECT_EQ(c->current, 30000u);
  IsrClose(c);
}

// A sub-index read from memory finds, for every target, the last checkpoint
// below it and reads on from there, as its forks do. One whose last entry is
// cut off is read from its file instead, which faults only when reading
// reaches the cut.
TEST(WordFile, SubIndexFromMemoryFindsTheLastCheckpointBelowATarget) {
  std::string dir = NewDir("w");
  struct Cp {
    std::string word;
    uint32_t value;
    uint64_t offset;
  };
  std::vector<Cp> cps;
  for (int i = 0; i < 40; ++i)
    for (uint32_t v : {10u, 20u, 30u})
      cps.push_back({"w" + std::to_string(10 + i), v, 7 * cps.size() + 7});
  {
    SubWriter w(CreateOrFault(dir + "/sub"), true);
    for (const Cp& c : cps) w.WriteCheckpoint(c.word, c.value, c.offset);
    ASSERT_EQ(w.Close(), 0);
  }
  {
    auto bad = CreateOrFault(dir + "/bad");
    XFilePtr in(XFile::Open(dir + "/sub"));
    std::string bytes(in->size(), '\0');
    ASSERT_TRUE(in->ReadAt(0, bytes.data(), bytes.size()));
    bytes += '\x02';  // a value without its offset
    bad->Write(bytes.data(), bytes.size());
    ASSERT_TRUE(bad->Close());
  }
  auto same = [](const SubReader& r, const Cp* c) {
    return c == nullptr ? r.word.empty() && r.value == kNoLocation && r.offset == 0
                        : r.word == c->word && r.value == c->value && r.offset == c->offset;
  };
  const std::pair<std::string, uint32_t> targets[] = {
      {"", 0},    {"a", 5},    {"w10", 0},  {"w10", 10}, {"w10", 11}, {"w10", 31},
      {"w1", 99}, {"w25", 20}, {"w25", 21}, {"w3", 0},   {"w49", 30}, {"x", 0}};
  for (const auto& [word, value] : targets) {
    SCOPED_TRACE(word + " " + std::to_string(value));
    size_t below = 0;
    while (below < cps.size() && (word_compare(cps[below].word, word) < 0 ||
                                  (cps[below].word == word && cps[below].value < value)))
      ++below;
    SubReader r(XFile::Open(dir + "/sub"));
    r.Seek(word, value);
    EXPECT_TRUE(same(r, below > 0 ? &cps[below - 1] : nullptr));
    std::unique_ptr<SubReader> fork(r.Fork());
    for (size_t i = below; i <= cps.size(); ++i) {
      r.Next();
      ASSERT_TRUE(same(r, i < cps.size() ? &cps[i] : nullptr)) << i;
    }
    fork->Next();
    EXPECT_TRUE(same(*fork, below < cps.size() ? &cps[below] : nullptr));
    EXPECT_EQ(r.Close(), 0);
  }
  SubReader bad(XFile::Open(dir + "/bad"));
  bad.Seek("w10", 11);
  EXPECT_TRUE(same(bad, &cps[0]));
  for (size_t i = 1; i < cps.size(); ++i) bad.Next();
  EXPECT_TRUE(same(bad, &cps.back()));
  EXPECT_EQ(FaultOf([&] { bad.Next(); }), kFaultRead);
}

// Seeks in ascending steps, through runs of one-byte postings broken by
// longer ones and by the list's end, stop on the first location not below
// each target, with the one before it as previous, whether the reader
// jumps by the sub-index or reads on (the list written in runs by the
// file-set writer).
TEST(WordFile, AscendingSeeksStopOnTheFirstLocationNotBelow) {
  std::string dir = NewDir("w");
  std::vector<uint32_t> locs;
  for (uint32_t i = 1, at = 0; i <= 50000; ++i) {
    at += i % 97 == 0 ? 300 : i % 1009 == 0 ? 20000 : 1 + (i * 7) % 60;
    locs.push_back(at);
  }
  {
    WordWriter w(CreateOrFault(dir + "/src"), true);
    w.WriteWord("mid", locs[0]);
    w.WriteValues(locs.data() + 1, locs.size() - 1);
    w.WriteWord("next", 3);
    ASSERT_EQ(w.Close(), 0);
  }
  Isr* src = OpenFileReader(XFile::Open(dir + "/src"), nullptr, "", nullptr).release();
  WordWriter base(CreateOrFault(dir + "/slot"), true);
  WriteFileSet(src, &base, dir + "/slot.1", dir + "/slot.2", dir + "/slot.3", kCheckpointBudget);
  ASSERT_EQ(base.Close(), 0);
  ASSERT_EQ(IsrClose(src), 0);
  for (bool sub : {false, true}) {
    SCOPED_TRACE(sub ? "with the sub-index" : "reading on");
    Isr* r =
        OpenFileReader(XFile::Open(dir + "/slot"),
                       sub ? new SubReader(XFile::Open(dir + "/slot.1")) : nullptr, "mid", nullptr)
            .release();
    ASSERT_EQ(r->word, "mid");
    uint32_t target = 1;
    for (uint32_t k = 0; r->current != kNoLocation; ++k) {
      target += 1 + (k * 37) % (k % 50 == 0 ? 5000 : 700);
      r->Seek(target, kNoLocation);
      auto it = std::lower_bound(locs.begin(), locs.end(), target);
      ASSERT_EQ(r->current, it == locs.end() ? kNoLocation : *it) << target;
      if (it != locs.end() && it != locs.begin() && r->previous != kNoLocation) {
        ASSERT_EQ(r->previous, *(it - 1)) << target;
      }
    }
    EXPECT_EQ(IsrClose(r), 0);
  }
}

// Runs read in blocks (Take) give what location-by-location reading gives,
// through a merge of two word files whose lists interleave and share
// locations, across the streams' buffer refills and with varied bounds.
TEST(WordFile, RunsReadInBlocksMatchAdvancing) {
  std::string dir = NewDir("w");
  std::vector<uint32_t> a, b;
  for (uint32_t i = 1, at = 1; i <= 40000; ++i) {
    at += i % 13 == 0 ? 70000 : i % 7 == 0 ? 300 : 1 + i % 5;  // one- to three-byte postings
    (i % 3 == 0 ? b : a).push_back(at);
    if (i % 3 != 0 && i % 17 == 0) b.push_back(at);  // in both: given once
  }
  auto write = [&](const std::string& path, const std::vector<uint32_t>& mid) {
    WordWriter w(CreateOrFault(path), true);
    w.WriteWord("aaa", 5);
    w.WriteWord("mid", mid[0]);
    for (size_t i = 1; i < mid.size(); ++i) w.WriteValue(mid[i]);
    w.WriteWord("only", 9);
    w.WriteValue(12);
    ASSERT_EQ(w.Close(), 0);
  };
  write(dir + "/a", a);
  write(dir + "/b", b);
  auto open = [&] {
    std::vector<IsrPtr> both;
    both.push_back(OpenFileReader(XFile::Open(dir + "/a"), nullptr, "", nullptr));
    both.push_back(OpenFileReader(XFile::Open(dir + "/b"), nullptr, "", nullptr));
    return MakeWordMerge(std::move(both)).release();
  };
  // The model: word, location and previous location after each step.
  std::vector<std::tuple<std::string, uint32_t, uint32_t>> want, got;
  Isr* r = open();
  for (; !r->word.empty(); r->NextWord())
    for (; r->current != kNoLocation; r->Advance()) want.emplace_back(r->word, r->current, 0);
  ASSERT_EQ(IsrClose(r), 0);
  ASSERT_GT(want.size(), 40000u);

  for (size_t max : {1u, 7u, 256u, 100000u}) {
    SCOPED_TRACE(max);
    got.clear();
    r = open();
    std::vector<uint32_t> run(max);
    for (; !r->word.empty(); r->NextWord()) {
      for (size_t step = 0;; ++step) {
        // Now and then a bound a little or well above the current location
        // (well below the largest: short postings are read in bulk then).
        uint32_t below = kNoLocation;
        if (step % 4 == 1 && r->current < kNoLocation - 3) below = r->current + 3;
        if (step % 4 == 3 && r->current < kNoLocation - (1u << 20)) below = r->current + 200000;
        const size_t n = r->Take(run.data(), max, below);
        if (n == 0 && below == kNoLocation) break;
        for (size_t i = 0; i < n; ++i) {
          EXPECT_LT(run[i], below);
          got.emplace_back(r->word, run[i], 0);
        }
        if (n > 0) {
          EXPECT_EQ(r->previous, run[n - 1]);
        }
      }
      EXPECT_EQ(r->current, kNoLocation);
    }
    ASSERT_EQ(IsrClose(r), 0);
    EXPECT_EQ(got, want);
  }
}

// A word file's lists, by word.
using WordLists = std::map<std::string, std::vector<uint32_t>>;

// Locations from `at` up in steps cycling through one-, two- and
// three-byte postings.
std::vector<uint32_t> Steps(uint32_t at, size_t n) {
  std::vector<uint32_t> v;
  for (size_t i = 0; i < n; ++i)
    v.push_back(at += i % 11 == 5 ? 20000 : i % 7 == 3 ? 300 : 1 + i % 9);
  return v;
}

// Seeks and runs decode whole postings straight from the stream's buffer,
// a block at a time, and the last few before the buffer's end one by one;
// wherever a block, a run or the buffer ends, they give what stepping one
// posting at a time gives, the previous location too. The list is the
// file's last, and its length moves the postings' bytes across the end.
TEST(WordFile, SeeksAndRunsMatchTheListAcrossBufferEdges) {
  std::string dir = NewDir("w");
  for (size_t len = 3000; len < 3012; ++len) {
    SCOPED_TRACE(len);
    const std::vector<uint32_t> locs = Steps(1, len);
    const std::string path = dir + "/f" + std::to_string(len);
    {
      WordWriter w(CreateOrFault(path), true);
      w.WriteWord("aaa", 1);
      w.WriteWord("mid", locs[0]);
      for (size_t i = 1; i < locs.size(); ++i) w.WriteValue(locs[i]);
      ASSERT_EQ(w.Close(), 0);
    }
    auto open = [&] {
      // Without a sub-index the reader starts at the first word.
      Isr* r = OpenFileReader(XFile::Open(path), nullptr, "", nullptr).release();
      r->NextWord();
      EXPECT_EQ(r->word, "mid");
      return r;
    };
    for (uint32_t stride : {1u, 2u, 5u, 13u, 301u, 20001u}) {
      SCOPED_TRACE(stride);
      Isr* r = open();
      for (uint32_t target = locs[0] + 1; r->current != kNoLocation; target += stride) {
        if (target <= r->current) continue;
        r->Seek(target, kNoLocation);
        auto it = std::lower_bound(locs.begin(), locs.end(), target);
        ASSERT_EQ(r->current, it == locs.end() ? kNoLocation : *it) << target;
        if (it != locs.end()) {
          ASSERT_EQ(r->previous, *(it - 1)) << target;
        }
      }
      EXPECT_EQ(IsrClose(r), 0);
    }
    for (size_t max : {1u, 2u, 63u, 64u, 1000u}) {
      SCOPED_TRACE(max);
      Isr* r = open();
      std::vector<uint32_t> run(max), got;
      for (size_t step = 0; r->current != kNoLocation; ++step) {
        // Now and then a bound a little above the current location.
        const uint32_t below = step % 3 == 1 ? r->current + 40 : kNoLocation;
        const size_t n = r->Take(run.data(), max, below);
        ASSERT_GT(n, 0u);
        for (size_t i = 0; i < n; ++i) {
          EXPECT_LT(run[i], below);
          got.push_back(run[i]);
        }
        EXPECT_EQ(r->previous, run[n - 1]);
        auto next = std::upper_bound(locs.begin(), locs.end(), run[n - 1]);
        ASSERT_EQ(r->current, next == locs.end() ? kNoLocation : *next);
      }
      EXPECT_EQ(IsrClose(r), 0);
      EXPECT_EQ(got, locs);
    }
  }
}

// Locations from `at` up in steps of every posting length, one to five
// bytes: stretches of one-byte steps, of one- and two-byte steps and of
// all lengths, mixed so that each length starts and ends at every place of
// a 16-byte block. Five-byte steps every 1000th.
std::vector<uint32_t> MixedSteps(uint32_t at, size_t n) {
  std::mt19937 rng(n);
  std::vector<uint32_t> v;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t r = rng();
    const size_t stretch = i / 37 % 3;
    const uint32_t len = i % 1000 == 999 ? 5
                         : stretch == 0  ? 1
                         : stretch == 1  ? 1 + r % 2
                                         : 1 + r % 4;
    const uint32_t low[] = {1, 128, 1u << 14, 1u << 21, 1u << 28};
    const uint32_t spread = len == 5 ? 100 : len == 4 ? 1000 : low[len] - low[len - 1];
    v.push_back(at += low[len - 1] + (r >> 8) % spread);
  }
  return v;
}

// Many short lists, so that word costs alone reach the checkpoint budgets.
WordLists ManyWords(const char* prefix, uint32_t at) {
  WordLists w;
  for (int i = 0; i < 150; ++i) w[prefix + std::to_string(1000 + i)] = Steps(at + i, 1 + i % 3);
  return w;
}

void WriteLists(const std::string& path, const WordLists& lists) {
  WordWriter w(CreateOrFault(path), true);
  for (const auto& [word, locs] : lists) {
    w.WriteWord(word, locs[0]);
    w.WriteValues(locs.data() + 1, locs.size() - 1);
  }
  ASSERT_EQ(w.Close(), 0);
}

// The merge from the files' bytes writes the four files that the file-set
// writer writes from word readers merged, byte for byte: where the budget
// runs out inside a copied run, on its last posting, on the first newer
// location, on a word's start; for words only older, only newer, in both
// (interleaved or sharing locations: their union), and the special words.
TEST(WordFile, MergeFromBytesWritesWhatTheReaderMergeWrites) {
  const uint32_t big = kNoLocation - 10;
  // The first word's cost leaves room for this many deltas before the
  // first checkpoint.
  const size_t edge = kCheckpointBudget - kWordCost;
  const std::vector<uint32_t> newer10 = Steps(9000000, 10);
  const WordLists deleted_old = {{kDeleted, {5, 90, 400}}, {kEndDoc, Steps(1, 50)}};
  const WordLists deleted_new = {{kDeleted, {6, 90, 401, 100000}},
                                 {kEndDoc, Steps(5000000, 20)},
                                 {kBegBig16, {70}},
                                 {kBigEnd16, {71}}};
  struct {
    const char* what;
    WordLists older, newer;
    uint32_t first_checkpoint = 0;  // the value of the first checkpoint, when checked
  } cases[] = {
      {"both empty", {}, {}},
      {"only older", ManyWords("o", 1), {}},
      {"only newer", {}, ManyWords("n", 1)},
      {"words apart, counts budget reached", ManyWords("a", 1), ManyWords("b", 5000000)},
      {"same words", ManyWords("w", 1), ManyWords("w", 5000000)},
      {"budget inside both runs", {{"mid", Steps(1, 5000)}}, {{"mid", Steps(9000000, 7000)}}},
      {"budget on the older run's last",
       {{"mid", Steps(1, edge + 1)}},
       {{"mid", newer10}},
       Steps(1, edge + 1).back()},
      {"budget on the first newer", {{"mid", Steps(1, edge)}}, {{"mid", newer10}}, newer10[0]},
      {"budget on the second newer", {{"mid", Steps(1, edge - 1)}}, {{"mid", newer10}}, newer10[1]},
      // 99 older deltas and the first newer location leave edge - 100.
      {"budget on the newer run's last",
       {{"mid", Steps(1, 100)}},
       {{"mid", Steps(9000000, edge - 99)}, {"next", {4}}},
       Steps(9000000, edge - 99).back()},
      // "a" leaves exactly a word's cost.
      {"budget on a word in both's first",
       {{"a", Steps(1, edge - 29)}, {"b", {7, 8}}},
       {{"b", newer10}},
       7},
      {"interleaved", {{"mid", Steps(1, 3000)}}, {{"mid", Steps(2, 3000)}}},
      {"postings of every length",
       {{"a", MixedSteps(1, 1)}, {"b", MixedSteps(1, 15)}, {"c", MixedSteps(1, 2500)}},
       {{"b", MixedSteps(2000000000, 17)}, {"c", MixedSteps(2000000000, 2100)}}},
      {"postings of every length, one list", {}, {{"d", MixedSteps(7, 4000)}}},
      {"postings of every length, interleaved",
       {{"e", MixedSteps(1, 300)}},
       {{"e", MixedSteps(2, 300)}}},
      {"newer starts on the older's last", {{"mid", {3, 8, 20}}}, {{"mid", {20, 21}}}},
      {"newer below the older", {{"mid", {300, 301}}}, {{"mid", {1, 2}}}},
      {"highest locations", {{"hi", {1, big - 5}}}, {{"hi", {big - 4, big}}}},
      {"special words", deleted_old, deleted_new},
  };
  const std::string dir = NewDir("w");
  const char* const tails[] = {"", ".1", ".2", ".3"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLists(dir + "/old", c.older);
    WriteLists(dir + "/new", c.newer);
    {
      std::vector<IsrPtr> both;
      both.push_back(OpenFileReader(XFile::Open(dir + "/new"), nullptr, "", nullptr));
      both.push_back(OpenFileReader(XFile::Open(dir + "/old"), nullptr, "", nullptr));
      Isr* merged = MakeWordMerge(std::move(both)).release();
      WordWriter base(CreateOrFault(dir + "/plain"), true);
      WriteFileSet(merged, &base, dir + "/plain.1", dir + "/plain.2", dir + "/plain.3",
                   kCheckpointBudget);
      ASSERT_EQ(base.Close(), 0);
      ASSERT_EQ(IsrClose(merged), 0);
    }
    const std::string older = ReadBytes(dir + "/old"), newer = ReadBytes(dir + "/new");
    WordWriter base(CreateOrFault(dir + "/fast"), true);
    MergeFileSet(older, dir + "/old", newer, dir + "/new", &base, dir + "/fast.1", dir + "/fast.2",
                 dir + "/fast.3", kCheckpointBudget);
    ASSERT_EQ(base.Close(), 0);
    for (const char* t : tails) {
      SCOPED_TRACE(t);
      EXPECT_EQ(Hex(ReadBytes(dir + "/fast" + t)), Hex(ReadBytes(dir + "/plain" + t)));
    }
    if (c.first_checkpoint != 0) {
      SubReader sub(XFile::Open(dir + "/fast.1"));
      EXPECT_EQ(sub.value, c.first_checkpoint);
      EXPECT_EQ(sub.Close(), 0);
    }
  }
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A file that does not decode is fault 4 naming it, never a read past its
// end.
TEST(WordFile, MergeFromBytesRefusesFilesThatDoNotDecode) {
  using std::string_literals::operator""s;
  const std::string ok = "\2ab\0\4\2\0"s;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in the list", "\2ab\0\4\2"s},
      {"cut in the word", "\2ab"s},
      {"posting cut by the end byte", "\2ab\0\4\3\0"s},
      {"three-byte posting cut by the end byte", "\2ab\0\4\3\201\0"s},
      {"zero first location", "\2ab\0\0"s},
      {"prefix past the last word", ok + "\10c\0\2\0"s},
      {"empty word", "\2\0\2\0"s},
      {"first location out of range", "\2a\0\377\377\377\377\17\0"s},
      {"location past the last", "\2a\0\341\377\377\377\17\40\0"s},
      // Past 16 bytes of short postings.
      {"posting cut by the end byte after a block", "\2a\0\2"s + std::string(21, '\3') + "\0"s},
      {"posting cut by the end byte in two-byte ones",
       "\2a\0\2"s + std::string(20, '\3') + "\2\3\0"s},
      {"six-byte posting in a long block", "\2a\0\2"s + std::string(40, '\2') +
                                               "\3\200\200\200\200\1"s + std::string(30, '\2') +
                                               "\0"s},
      {"six-byte posting in a block",
       "\2a\0\2\2\2\2\3\200\200\200\200\1"s + std::string(20, '\2') + "\0"s},
      // kNoLocation - 1000, then steps of 16383.
      {"location past the last in a block",
       "\2a\0\57\370\377\377\17"s + Repeat("\377\177", 16) + "\0"s},
  };
  const std::string dir = NewDir("w");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool as_older : {true, false}) {
      WordWriter base(CreateOrFault(dir + "/out"), true);
      EXPECT_EQ(FaultOf([&] {
                  MergeFileSet(as_older ? c.bytes : ok, dir + "/old", as_older ? ok : c.bytes,
                               dir + "/new", &base, dir + "/out.1", dir + "/out.2", dir + "/out.3",
                               kCheckpointBudget);
                }),
                kFaultRead);
      base.Close();
    }
  }
}

TEST(DataFile, RecordSizes) {
  struct {
    uint32_t length, units;
  } cases[] = {{0, 1}, {4, 1}, {5, 2}, {20, 2}, {21, 3}, {65535, 4097}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(RecordUnits(c.length), c.units);
  }
}

Qe4DocRecord Doc(uint32_t first, uint16_t day, std::string data) {
  Qe4DocRecord d;
  d.first = first;
  d.day = day;
  d.data = std::move(data);
  return d;
}

TEST(DataFile, LayoutOfRecordsStepsAndCheckpoints) {
  std::string dir = NewDir("d");
  DocWriter w(dir + "/dat_A", "", 0, 0, 0);
  auto d1 = Doc(10, 100, "abcd");   // one unit
  auto d2 = Doc(15, 101, "hello");  // two units
  auto d3 = Doc(20015, 101, "x");   // 20000 after d2: does not pack
  w.Write(&d1, false);
  w.Write(&d2, false);
  w.Write(&d3, false);
  w.Write(nullptr, true);
  w.Close();
  EXPECT_EQ(Hex(ReadBytes(dir + "/dat_A")),
            "04 00 64 00 0a 00 00 00 00 00 00 00 61 62 63 64 "
            "05 00 65 00 0f 00 00 00 00 00 00 00 68 65 6c 6c 6f 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 "
            "01 00 65 00 2f 4e 00 00 00 00 00 00 78 00 00 00");
  // d1 -> d2: step 5, 1 unit, day +1 -> 5 | 1<<14 | 17<<19; d2 -> d3: 0; d3: 0.
  uint32_t e = PackStep(5, 1, 1);
  EXPECT_EQ(e, 5u | (1u << 14) | (17u << 19));
  char b[3] = {static_cast<char>(e), static_cast<char>(e >> 8), static_cast<char>(e >> 16)};
  EXPECT_EQ(ReadBytes(dir + "/dat_A.1"), std::string(b, 3) + std::string(6, '\0'));
  // Checkpoints: the first document; d3 after the entry 0.
  EXPECT_EQ(Hex(ReadBytes(dir + "/dat_A.2")),
            "00 00 00 00 00 00 00 00 64 00 00 00 00 00 0a 00 00 00 00 00 00 00 "
            "03 00 00 00 00 00 00 00 65 00 02 00 00 00 2f 4e 00 00 00 00 00 00");
}

TEST(LocationMap, WorkedExample) {
  LocMap* m = LocMap::FromEntries({{100, 150}});
  EXPECT_EQ(m->map(99), 99u);
  EXPECT_EQ(m->map(100), 150u);
  EXPECT_EQ(m->map(120), 170u);
  uint32_t c = 0, f = 149;
  EXPECT_EQ(m->find_by_former(&c, &f), -1);
  EXPECT_EQ(c, 0u);
  f = 160;
  EXPECT_EQ(m->find_by_former(&c, &f), 0);
  EXPECT_EQ(c, 100u);
  EXPECT_EQ(f, 150u);
  EXPECT_EQ(m->entry(1, &c, &f), 0);
  EXPECT_EQ(c, kNoLocation);
  // Former 100..149 were deleted: they come to the next live compacted
  // location, 100.
  const struct {
    uint32_t former, compacted;
  } kCases[] = {{99, 99}, {100, 100}, {120, 100}, {149, 100}, {150, 100}, {170, 120}};
  for (const auto& t : kCases) EXPECT_EQ(m->to_compacted(t.former), t.compacted) << t.former;
  EXPECT_EQ(m->release(), 0);
}

// A reader of compacted postings shows former locations; a seek to a
// former location in the deleted run before the map's first entry stands
// on the next live document, skipping none.
TEST(LocationMap, AReaderSeekingIntoADeletedRunStandsOnTheNextLiveDocument) {
  std::string dir = NewDir("m");
  {
    WordWriter w(CreateOrFault(dir + "/words"), true);
    w.WriteWord("w", 2);
    for (uint32_t raw : {5u, 6u, 20u}) w.WriteValue(raw);
    ASSERT_EQ(w.Close(), 0);
  }
  // Compacted 5 is former 31: former 5..30 were deleted.
  LocMap* map = LocMap::FromEntries({{5, 31}});
  Isr* r = OpenFileReader(XFile::Open(dir + "/words"), nullptr, "", map).release();
  EXPECT_EQ(r->current, 2u);
  EXPECT_EQ(r->Seek(16, kNoLocation), 1);
  EXPECT_EQ(r->current, 31u);
  r->Advance();
  EXPECT_EQ(r->current, 32u);
  EXPECT_EQ(IsrClose(r), 0);
}

TEST(LocationMap, LoadsSixteenByteEntriesOnly) {
  std::string dir = NewDir("m");
  {
    auto f = CreateOrFault(dir + "/locmap");
    WriteMapEntry(f.get(), 100, 150);
    WriteMapEntry(f.get(), 200, 300);
    ASSERT_TRUE(f->Close());
  }
  LocMap* m = LocMap::Load(XFile::Open(dir + "/locmap"));
  EXPECT_EQ(m->size(), 2u);
  EXPECT_EQ(m->map(250), 350u);
  m->release();
  WriteBytes(dir + "/bad", std::string(24, '\0'));
  EXPECT_EQ(FaultOf([&] { LocMap::Load(XFile::Open(dir + "/bad")); }), kFaultInternal);
}

TEST(LocationText, ParsesAndFormats) {
  struct {
    const char* text;
    uint32_t loc;
  } cases[] = {{"$", kNoLocation}, {"12x", 12}, {"", 0}, {"4294967294", 4294967294u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToLocation(std::string(c.text)), c.loc);
  }
  EXPECT_EQ(LocationToText(kNoLocation), "$");
  EXPECT_EQ(LocationToText(77), "77");
  std::string field;
  PutLocationField(&field, kNoLocation);
  EXPECT_EQ(Hex(field), "ff ff ff ff 00 00 00 00");
}

TEST(Word, MatchTable) {
  struct {
    const char* word;
    const char* pattern;
    int one;
    int expect;
  } cases[] = {
      {"abcdef", "ab*", '?', 1},
      {"abcdefghi", "ab*", '?', 0},
      {"abcdefghi", "ab**", '?', 1},
      {"abcdef", "ab**", '?', 1},
      {"ab", "ab*", '?', 1},
      {"abc1", "ab*", '?', 0},
      {"abcx", "a?cx", '?', 1},
      {"abcx", "a?cx", kNoWildcard, 0},
      {"a?cx", "a?cx", kNoWildcard, 1},
      {"xabcy", "*abc*", '?', 1},
      {"abc", "abd", '?', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " ~ " + c.pattern);
    EXPECT_EQ(word_match(c.word, c.pattern, kNoWildcard, c.one, '*'), c.expect);
  }
}

// The limited wildcard's letters are the word tables' letters, so "x*"
// matches a query word's letter the way the words were cut.
TEST(Word, LimitedWildcardTakesTheWordTablesLetters) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string word = "x";
    word += static_cast<char>(b);
    bool letter = (__ctype8(b) & (kCtypeLower | kCtypeUpper)) != 0;
    EXPECT_EQ(word_match(word, "x*", kNoWildcard, '?', '*'), letter ? 1 : 0);
  }
}

TEST(Word, BacktrackingIsBounded) {
  std::string pattern;
  for (int i = 0; i < 60; ++i) pattern += "a**";
  EXPECT_EQ(word_match(std::string(200, 'a'), pattern + "b", kNoWildcard, '?', '*'), 0);
}

TEST(Word, HashCompareAndLogCode) {
  // h = h ^ (c + (h >> 1) + h * 8) over five unsigned bytes.
  uint32_t h = 0;
  for (unsigned char c : std::string("\xe9t\xe9s!")) h = h ^ (c + (h >> 1) + h * 8);
  EXPECT_EQ(word_hash5("\xe9t\xe9s!xyz"), h);
  EXPECT_EQ(word_hash5("abcde"), word_hash5("abcdefgh"));
  EXPECT_LT(word_compare("abc", "\xe9"), 0);  // unsigned order
  EXPECT_LT(word_compare("ab", "abc"), 0);
  EXPECT_EQ(word_is_prefix("abcdef", "abc"), 1);
  struct {
    uint32_t v, code;
  } cases[] = {{0, 0}, {1, 0}, {2, 16}, {3, 24}, {0xFFFFFFFF, 511}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(log_code(c.v), c.code);
  }
}

TEST(XStdio, StreamsShareOneDescriptorAndReadWholeOrStreamed) {
  std::string dir = NewDir("x");
  struct {
    size_t size;
    bool mapped;
  } cases[] = {{0, false}, {XFile::kWholeFileLimit, true}, {XFile::kWholeFileLimit + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 7);
    WriteBytes(dir + "/f", bytes);
    size_t before = qe4_xopen_count();
    XFile* a = XFile::Open(dir + "/f", "r");
    XFile* b = XFile::Open(dir + "/f", "rb");
    EXPECT_EQ(qe4_xopen_count(), before + 1);
    EXPECT_EQ(a->mapped(), c.mapped);
    if (c.size == 0) {
      EXPECT_EQ(a->getc(), -1);
      EXPECT_TRUE(a->eof());
    } else {
      ASSERT_EQ(a->Seek(static_cast<int64_t>(c.size) - 2, 0), 0);
      EXPECT_EQ(a->getc(), static_cast<uint8_t>(bytes[c.size - 2]));
      EXPECT_EQ(a->Seek(0, 2), 0);
      EXPECT_TRUE(a->eof());
      EXPECT_EQ(a->Tell(), static_cast<int64_t>(c.size));
      EXPECT_EQ(a->getc(), -1);
    }
    EXPECT_EQ(a->Close(), 0);
    EXPECT_EQ(b->getc(), c.size == 0 ? -1 : 0);
    EXPECT_EQ(qe4_xnotopen(dir + "/g"), 0);
    EXPECT_EQ(FaultOf([&] { qe4_xnotopen(dir + "/f"); }), kFaultStillOpen);
    EXPECT_EQ(b->Close(), 0);
    EXPECT_EQ(qe4_xnotopen(dir + "/f"), 0);
  }
  EXPECT_EQ(XFile::Open(dir + "/f", "w"), nullptr);
  EXPECT_EQ(XFile::Open("", "r"), nullptr);
}

TEST(XStdio, ReadAtReadsWholeHeapAndStreamedFilesWithoutMovingTheStream) {
  std::string dir = NewDir("x");
  struct {
    size_t size;
    bool mapping;
  } cases[] = {{0, true},
               {XFile::kWholeFileLimit, true},
               {XFile::kWholeFileLimit, false},
               {XFile::kWholeFileLimit + 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << (c.mapping ? " mapped" : " heap"));
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
    WriteBytes(dir + "/f", bytes);
    qe4_set_mapping(c.mapping);
    XFile* f = XFile::Open(dir + "/f");
    qe4_set_mapping(true);
    ASSERT_NE(f, nullptr);
    char buf[16];
    EXPECT_TRUE(f->ReadAt(c.size, buf, 0));
    EXPECT_FALSE(f->ReadAt(c.size, buf, 1));
    EXPECT_FALSE(f->ReadAt(c.size + 1, buf, 0));
    if (c.size > 0) {
      ASSERT_EQ(f->getc(), static_cast<uint8_t>(bytes[0]));
      for (uint64_t at : {uint64_t{0}, uint64_t{8190}, uint64_t{c.size - 16}}) {
        ASSERT_TRUE(f->ReadAt(at, buf, sizeof buf));
        EXPECT_EQ(std::string(buf, sizeof buf), bytes.substr(at, sizeof buf));
      }
      EXPECT_FALSE(f->ReadAt(c.size - 15, buf, sizeof buf));
      // The stream goes on where it was, flags untouched.
      EXPECT_EQ(f->Tell(), 1);
      EXPECT_EQ(f->getc(), static_cast<uint8_t>(bytes[1]));
      EXPECT_FALSE(f->eof());
    }
    EXPECT_EQ(f->Close(), 0);
  }
}

TEST(XStdio, PathStaysOpenUntilTheLastDuplicateCloses) {
  std::string dir = NewDir("x");
  WriteBytes(dir + "/f", "abc");
  size_t before = qe4_xopen_count();
  XFile* a = XFile::Open(dir + "/f");
  XFile* b = a->Dup();
  XFile* c = b->Dup();
  EXPECT_EQ(a->Close(), 0);
  EXPECT_EQ(c->getc(), 'a');
  EXPECT_EQ(b->Close(), 0);
  EXPECT_EQ(FaultOf([&] { qe4_xnotopen(dir + "/f"); }), kFaultStillOpen);
  EXPECT_EQ(qe4_xopen_count(), before + 1);
  EXPECT_EQ(c->Close(), 0);
  EXPECT_EQ(qe4_xnotopen(dir + "/f"), 0);
  EXPECT_EQ(qe4_xopen_count(), before);
  // A file opened again after its last close gets a descriptor of its own.
  XFile* d = XFile::Open(dir + "/f");
  EXPECT_EQ(qe4_xopen_count(), before + 1);
  EXPECT_EQ(d->getc(), 'a');
  EXPECT_EQ(d->Close(), 0);
  EXPECT_EQ(qe4_xopen_count(), before);
}

TEST(XStdio, AStreamDuplicatedWhereItStandsReadsOnWithoutReadingItsSourcesBytesAgain) {
  std::string dir = NewDir("x");
  const size_t size = XFile::kWholeFileLimit + 20000;
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 11 + 3);
  WriteBytes(dir + "/f", bytes);
  WriteBytes(dir + "/w", bytes.substr(0, XFile::kWholeFileLimit));
  auto expect_reads = [&](XFile* f, uint64_t at, size_t n) {
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(f->getc(), static_cast<uint8_t>(bytes[at + i])) << "at " << at + i;
  };
  // Where the source stands: read into its buffer, or only placed by Seek.
  for (const char* name : {"f", "w"}) {
    for (bool read : {true, false}) {
      SCOPED_TRACE(::testing::Message() << name << (read ? " read" : " placed"));
      const bool streamed = name[0] == 'f';
      XFile* a = XFile::Open(dir + "/" + name);
      ASSERT_NE(a, nullptr);
      ASSERT_EQ(a->Seek(5000, 0), 0);
      if (read) expect_reads(a, 5000, 100);
      const uint64_t at = read ? 5100 : 5000;
      const uint64_t reads = lumora::CountOf(kStreamRefills);
      XFile* b = a->DupHere();
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->Tell(), static_cast<int64_t>(at));
      // What the source held unread comes from its copy.
      const size_t held = read && streamed ? 5000 + XFile::kPrivateBuffer - at : 0;
      expect_reads(b, at, held);
      EXPECT_EQ(lumora::CountOf(kStreamRefills), reads);
      expect_reads(b, at + held, 10);
      EXPECT_EQ(lumora::CountOf(kStreamRefills), reads + (streamed ? 1 : 0));
      // The two streams go on apart.
      ASSERT_EQ(b->Seek(static_cast<int64_t>(at) + 1, 0), 0);
      expect_reads(b, at + 1, 3);
      expect_reads(a, at, 3);
      EXPECT_EQ(b->Close(), 0);
      EXPECT_EQ(a->Close(), 0);
    }
  }
}

TEST(XStdio, Get64KeepsTheLowHalf) {
  std::string dir = NewDir("x");
  WriteBytes(dir + "/f", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9));
  XFile* f = XFile::Open(dir + "/f");
  EXPECT_EQ(f->Get64(), 0x04030201u);
  EXPECT_EQ(f->getc(), 9);
  f->Close();
}

}  // namespace
}  // namespace lumora::idx
