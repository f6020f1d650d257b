#include "index/idx_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/documents/lms_AddDoc.h"
#include "index/file/env.h"
#include "index/file/xstdio.h"
#include "index/format/dataset.h"
#include "index/interface/idx_shared.h"
#include "index/tests/test_util.h"
#include "platform/kernel/work_count.h"
#include "platform/testing/test_root.h"

namespace {

using namespace std::chrono_literals;

std::string Folder() { return lumora::testing::TestRoot() + "/idx"; }

struct Doc {
  std::string name;
  int32_t time;
  std::string text;
};

void Add(IdxHandle h, const Doc& d) {
  ASSERT_EQ(IdxAddDoc(h, 1, d.name.data(), static_cast<uint32_t>(d.name.size()), d.time), 0u);
  ASSERT_EQ(IdxSetDocData(h, "data", 4), 0u);
  uint32_t n = 0;
  ASSERT_EQ(IdxAddAttribute(h, "tiva", "xx3", &n), 0u);
  ASSERT_EQ(n, 1u);
  ASSERT_EQ(IdxAddWord(h, d.text.data(), static_cast<uint32_t>(d.text.size()), &n), 0u);
  ASSERT_EQ(IdxAddDocEnd(h, &n), 0u);
}

// Commits the same five documents `rounds` times, each round a new time
// and text: every round but the last leaves replaced copies to compact.
void CommitReplacedRounds(IdxHandle h, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < 5; ++i)
      Add(h, {"doc" + std::to_string(i), 1000 + round,
              "word" + std::to_string(i) + " round" + std::to_string(round)});
    ASSERT_EQ(IdxCommit(h), 0u);
  }
}

IdxHandle OpenWith(const std::vector<Doc>& docs) {
  IdxHandle h = nullptr;
  EXPECT_EQ(IdxOpen(kIdxOpenCreate, Folder().c_str(), &h), 0u);
  for (const Doc& d : docs) Add(h, d);
  EXPECT_EQ(IdxCommit(h), 0u);
  return h;
}

// Matches of a search in the default folder, or the failing status + 1000.
int64_t Matches(const char* expression, const char* ranking = "") {
  int32_t m = 0, r = 0, t = 0;
  IdxSearchHandle s = nullptr;
  IDXSTATUS st = IdxStartSearch(nullptr, expression, ranking, &m, &r, &t, &s);
  if (st != 0) {
    EXPECT_EQ(s, nullptr);
    return int64_t{st};
  }
  EXPECT_EQ(IdxEndSearch(s), 0u);
  return m;
}

// The status of each failing call, on a three-document index held open.
TEST(IdxInterface, FailingCallsGiveTheirStatus) {
  IdxHandle h = OpenWith({{"a", 10, "apple pear"}, {"b", 20, "apple"}, {"c", 30, "plum"}});
  int32_t m, r, t;
  IdxSearchHandle s = nullptr;
  ASSERT_EQ(IdxStartSearch(Folder().c_str(), "apple", "", &m, &r, &t, &s), 0u);
  ASSERT_EQ(r, 2);
  IdxHandle other = nullptr;
  IdxSearchHandle other_search = nullptr;
  int dummy = 0;
  auto* stray = reinterpret_cast<IdxHandle>(&dummy);
  std::string missing = lumora::testing::TestRoot() + "/missing";
  std::string empty = lumora::idx::testing::NewDir("empty");
  char buf[64];
  uint32_t len, dlen;
  int32_t count, time, score;

  struct Case {
    const char* what;
    IDXSTATUS got;
    IDXSTATUS want;
  } cases[] = {
      {"open flags 0", IdxOpen(0, Folder().c_str(), &other), IDX_E_BAD_FLAGS},
      {"open no out", IdxOpen(4, Folder().c_str(), nullptr), IDX_E_BAD_ARGUMENT},
      {"must-exist, no folder", IdxOpen(2, missing.c_str(), &other), IDX_E_NO_DIRECTORY},
      {"must-exist, no dataset", IdxOpen(2, empty.c_str(), &other), IDX_E_NO_DATASET},
      {"another folder while open", IdxOpen(4, empty.c_str(), &other), IDX_E_INDEX_BUSY},
      {"close null", IdxClose(nullptr, nullptr), IDX_E_BAD_ARGUMENT},
      {"close stray", IdxClose(stray, nullptr), IDX_E_BAD_ARGUMENT},
      {"commit stray", IdxCommit(stray), IDX_E_BAD_ARGUMENT},
      {"add mode 5", IdxAddDoc(h, 5, "x", 1, 0), IDX_E_BAD_ARGUMENT},
      {"add null name", IdxAddDoc(h, 1, nullptr, 1, 0), IDX_E_BAD_ARGUMENT},
      {"word outside a document", IdxAddWord(h, "x", 1, &len), IDX_E_DOC_STATE},
      {"end outside a document", IdxAddDocEnd(h, &len), IDX_E_DOC_STATE},
      {"unchanged document", IdxAddDoc(h, 1, "a", 1, 10), IDX_E_DOC_UNCHANGED},
      {"find present", IdxFindDoc(h, 0, 10, "a", 1), IDX_OK},
      {"find other time", IdxFindDoc(h, 0, 11, "a", 1), IDX_E_DOC_NOT_FOUND},
      {"find other time, mode 2", IdxFindDoc(h, 2, 11, "a", 1), IDX_OK},
      {"find absent", IdxFindDoc(h, 0, 10, "zz", 2), IDX_E_DOC_ABSENT},
      {"search null expression", IdxStartSearch(nullptr, nullptr, "", &m, &r, &t, &s),
       IDX_E_BAD_ARGUMENT},
      {"search other folder", IdxStartSearch(empty.c_str(), "apple", "", &m, &r, &t, &other_search),
       IDX_E_INDEX_BUSY},
      {"term = count", IdxGetSearchTerm(s, t, buf, sizeof buf, &len, &count), IDX_E_TERM_RANGE},
      {"term null length", IdxGetSearchTerm(s, 0, buf, sizeof buf, nullptr, &count),
       IDX_E_BAD_ARGUMENT},
      {"term null search", IdxGetSearchTerm(nullptr, 0, buf, sizeof buf, &len, &count),
       IDX_E_BAD_ARGUMENT},
      {"result null time", IdxGetSearchResult(s, 0, buf, 64, &len, buf, 64, &dlen, nullptr, &score),
       IDX_E_BAD_ARGUMENT},
      {"result index 2", IdxGetSearchResult(s, 2, buf, 64, &len, buf, 64, &dlen, &time, &score),
       IDX_E_RESULT_RANGE},
      {"result 1", IdxGetSearchResult(s, 1, buf, 64, &len, buf, 64, &dlen, &time, &score), IDX_OK},
      {"result next past the end",
       IdxGetSearchResult(s, -1, buf, 64, &len, buf, 64, &dlen, &time, &score),
       IDX_E_NO_MORE_RESULTS},
      {"end null search", IdxEndSearch(nullptr), IDX_E_BAD_ARGUMENT},
      {"default folder, no room", IdxGetDefaultDirectory(0, buf), IDX_E_BUFFER_TOO_SMALL},
      {"find first, no out", IdxFindFirstDoc(h, "*", nullptr, &len), IDX_E_BAD_ARGUMENT},
      {"find close null", IdxFindCloseDoc(nullptr), IDX_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_EQ(IdxEndSearch(s), 0u);
  EXPECT_EQ(IdxEndSearch(s), IDX_E_BAD_ARGUMENT);  // already ended
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
  EXPECT_EQ(IdxCommit(h), IDX_E_BAD_ARGUMENT);  // closed
}

TEST(IdxInterface, RefusedResultIsDeliveredOnceMore) {
  IdxHandle h = OpenWith({{"first", 10, "cat"}, {"second", 20, "cat"}});
  int32_t m, r, t;
  IdxSearchHandle s = nullptr;
  ASSERT_EQ(IdxStartSearch(Folder().c_str(), "cat", "cat", &m, &r, &t, &s), 0u);
  char name[16], data[16];
  uint32_t nl = 0, dl = 0;
  int32_t time = 0, score = -1;
  ASSERT_EQ(IdxGetSearchResult(s, -1, name, 0, &nl, data, 16, &dl, &time, &score),
            IDX_E_BUFFER_TOO_SMALL);
  std::string refused_len = std::to_string(nl) + "/" + std::to_string(time);
  EXPECT_EQ(dl, 4u);
  EXPECT_GE(score, 0);
  EXPECT_LE(score, 1000);
  // The next call delivers that result, whatever index it names; the one
  // after moves on.
  ASSERT_EQ(IdxGetSearchResult(s, 1, name, 16, &nl, data, 16, &dl, &time, &score), 0u);
  std::string first(name, nl);
  EXPECT_EQ(std::to_string(nl) + "/" + std::to_string(time), refused_len);
  ASSERT_EQ(IdxGetSearchResult(s, -1, name, 16, &nl, data, 16, &dl, &time, &score), 0u);
  std::string second(name, nl);
  EXPECT_NE(first, second);
  EXPECT_EQ(std::string(data, dl), "data");
  EXPECT_EQ(IdxGetSearchResult(s, -1, name, 16, &nl, data, 16, &dl, &time, &score),
            IDX_E_NO_MORE_RESULTS);

  char term[8];
  uint32_t tl = 0;
  int32_t count = 0;
  EXPECT_EQ(IdxGetSearchTerm(s, 0, term, 3, &tl, &count), IDX_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(tl, 4u);
  ASSERT_EQ(IdxGetSearchTerm(s, 0, term, sizeof term, &tl, &count), 0u);
  EXPECT_STREQ(term, "cat");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(IdxEndSearch(s), 0u);
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
}

TEST(IdxInterface, OpensShareOneObjectThatTheLastCloseCloses) {
  IdxHandle a = OpenWith({{"a", 1, "apple"}});
  IdxHandle b = nullptr;
  ASSERT_EQ(IdxOpen(kIdxOpenOrCreate, (Folder() + "/").c_str(), &b), 0u);
  EXPECT_EQ(a, b);
  uint32_t size = 7;
  EXPECT_EQ(IdxClose(a, &size), 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(IdxCommit(b), 0u);  // still open
  EXPECT_EQ(IdxClose(b, &size), 0u);
  uint32_t walked = 0;
  EXPECT_EQ(IdxGetIndexSize(Folder().c_str(), &walked), 1);
  EXPECT_GT(size, 0u);
  EXPECT_EQ(size, walked);
  EXPECT_EQ(IdxCommit(b), IDX_E_BAD_ARGUMENT);
  EXPECT_EQ(IdxGetIndexSize((Folder() + "/none").c_str(), &walked), 0);
  EXPECT_EQ(walked, 0u);
  // Now another folder may be opened.
  ASSERT_EQ(IdxOpen(kIdxOpenOrCreate, (Folder() + "2").c_str(), &a), 0u);
  EXPECT_EQ(IdxClose(a, nullptr), 0u);
}

TEST(IdxInterface, DefaultFolderIsKept) {
  char buf[256];
  ASSERT_EQ(IdxSetDefaultDirectory(Folder().c_str()), 0u);
  ASSERT_EQ(IdxGetDefaultDirectory(sizeof buf, buf), 0u);
  EXPECT_EQ(std::string(buf), Folder());
  EXPECT_EQ(IdxGetDefaultDirectory(static_cast<uint32_t>(Folder().size()), buf),
            IDX_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(Matches("apple"), int64_t{IDX_E_NO_DATASET});
}

// Adds documents of `words` words each ("fill<i>" and "big").
void AddBig(IdxHandle h, int i, int words) {
  std::string text;
  for (int k = 0; k < words; ++k) text += "w" + std::to_string(k) + " ";
  text += "big";
  Add(h, {"big" + std::to_string(i), i, text});
}

TEST(IdxInterface, AddingFlushesBy300000LocationsAndBusyWhenNothingMatches) {
  ASSERT_EQ(IdxSetDefaultDirectory(Folder().c_str()), 0u);
  IdxHandle h = OpenWith({{"small", 1, "apple"}});
  AddBig(h, 1, 150000);
  // Not committed yet: nothing matches while the writer holds the index.
  EXPECT_EQ(Matches("big"), int64_t{IDX_E_INDEX_BUSY});
  EXPECT_EQ(Matches("tiva:xx3"), 1);
  AddBig(h, 2, 150000);  // reaches 300000: commits by itself
  EXPECT_EQ(Matches("big"), 2);
  AddBig(h, 3, 10);  // the count started again
  EXPECT_EQ(Matches("big"), 2);
  EXPECT_EQ(Matches("tiva:xx3"), 3);
  EXPECT_EQ(IdxClose(h, nullptr), 0u);  // flushes the rest
  EXPECT_EQ(Matches("big"), 3);
  EXPECT_EQ(Matches("nothing"), 0);  // no writer: an empty answer
}

TEST(IdxInterface, WriterWaitsForTheReadersOfAReadOnlyIndex) {
  for (uint32_t flags : {kIdxOpenOrCreate, kIdxOpenCreate}) {
    SCOPED_TRACE(flags);
    IdxClose(OpenWith({{"a", 1, "apple"}}), nullptr);
    int32_t m, r, t;
    IdxSearchHandle s = nullptr;
    ASSERT_EQ(IdxStartSearch(Folder().c_str(), "apple", "", &m, &r, &t, &s), 0u);
    std::atomic<bool> opened{false};
    IdxHandle h = nullptr;
    std::thread writer([&] {
      EXPECT_EQ(IdxOpen(flags, Folder().c_str(), &h), 0u);
      opened = true;
    });
    // An open that did not wait for the reader would be done within this time.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(opened);
    // A search that comes later waits behind the writer.
    std::atomic<bool> late_done{false};
    std::thread late([&] {
      int32_t lm, lr, lt;
      IdxSearchHandle ls = nullptr;
      IDXSTATUS st = IdxStartSearch(Folder().c_str(), "apple", "", &lm, &lr, &lt, &ls);
      late_done = true;
      // After a rebuild's open nothing matches while the writer holds it.
      EXPECT_EQ(st, flags == kIdxOpenCreate ? IDX_E_INDEX_BUSY : 0u);
      if (st == 0) {
        EXPECT_EQ(IdxEndSearch(ls), 0u);
      }
    });
    // Nor may the late search overtake the waiting writer in this time.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(late_done);
    EXPECT_EQ(IdxEndSearch(s), 0u);
    writer.join();
    late.join();
    // The writer got a context it can write through.
    Add(h, {"b", 2, "apple"});
    EXPECT_EQ(IdxCommit(h), 0u);
    EXPECT_EQ(IdxClose(h, nullptr), 0u);
    EXPECT_EQ(IdxStartSearch(Folder().c_str(), "apple", "", &m, &r, &t, &s), 0u);
    EXPECT_EQ(m, flags == kIdxOpenCreate ? 1 : 2);
    EXPECT_EQ(IdxEndSearch(s), 0u);
  }
}

TEST(IdxInterface, SearchesRunWhileAWriterAddsAndCommitsWaitForThem) {
  IdxHandle h = OpenWith({{"seed", 0, "common"}});
  constexpr int kDocs = 60;
  std::atomic<bool> done{false};
  auto searcher = [&] {
    int32_t last = 1;
    while (!done) {
      int32_t m, r, t;
      IdxSearchHandle s = nullptr;
      ASSERT_EQ(IdxStartSearch(Folder().c_str(), "common", "", &m, &r, &t, &s), 0u);
      EXPECT_GE(m, last);  // commits only ever add
      EXPECT_EQ(r, std::min(m, 200));
      char name[32], data[8];
      uint32_t nl, dl;
      int32_t time, score;
      int read = 0;
      while (IdxGetSearchResult(s, -1, name, 32, &nl, data, 8, &dl, &time, &score) == 0) ++read;
      EXPECT_EQ(read, r);
      last = m;
      EXPECT_EQ(IdxEndSearch(s), 0u);
      std::this_thread::yield();
    }
  };
  std::thread s1(searcher), s2(searcher);
  for (int i = 0; i < kDocs; ++i) {
    Add(h, {"doc" + std::to_string(i), i, "common words " + std::to_string(i)});
    if (i % 10 == 9) {
      ASSERT_EQ(IdxCommit(h), 0u);
    }
  }
  done = true;
  s1.join();
  s2.join();

  // A commit waits for a running search.
  int32_t m, r, t;
  IdxSearchHandle s = nullptr;
  ASSERT_EQ(IdxStartSearch(Folder().c_str(), "common", "", &m, &r, &t, &s), 0u);
  EXPECT_EQ(m, kDocs + 1);
  std::atomic<bool> committed{false};
  std::thread committer([&] {
    EXPECT_EQ(IdxCommit(h), 0u);
    committed = true;
  });
  // A commit that did not wait for the search would be done within this time.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(committed);
  EXPECT_EQ(IdxEndSearch(s), 0u);
  committer.join();
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
}

// Searches keep what they opened of the index for the next one, which
// opens nothing while the index's generation is the same. Another writer's
// commit (as another process's) makes the next search read the new
// generation; a writer of this process finds none of the kept files open
// when its commits write over them.
TEST(IdxInterface, SearchesKeepTheIndexOpenWhileItsGenerationIsCurrent) {
  IdxClose(OpenWith({{"a", 1, "apple"}}), nullptr);
  ASSERT_EQ(IdxSetDefaultDirectory(Folder().c_str()), 0u);
  EXPECT_EQ(Matches("apple"), 1);
  const uint64_t opened = lumora::CountOf(lumora::idx::kDescriptorsMade);
  EXPECT_EQ(Matches("apple"), 1);
  EXPECT_EQ(Matches("pear"), 0);
  EXPECT_EQ(lumora::CountOf(lumora::idx::kDescriptorsMade), opened);

  {
    using namespace lumora::idx;
    LmsContext* other = nullptr;
    ASSERT_EQ(lms_OpenIndex(Folder(), "rw", 16, &other), kLmsOk);
    ASSERT_EQ(lms_BeginDoc(other, "b", 1, 2, 0), kLmsOk);
    uint32_t n = 0;
    ASSERT_EQ(lms_AddWords(other, "apple pear ", 11, 0, &n), kLmsOk);
    ASSERT_EQ(lms_EndDoc(other, nullptr), kLmsOk);
    ASSERT_EQ(lms_Commit(other, 0), kLmsOk);
    lms_CloseIndex(other);
  }
  EXPECT_EQ(Matches("pear"), 1);
  EXPECT_EQ(Matches("apple"), 2);

  IdxHandle h = nullptr;
  ASSERT_EQ(IdxOpen(kIdxOpenOrCreate, Folder().c_str(), &h), 0u);
  for (int i = 0; i < 4; ++i) {
    Add(h, {"c" + std::to_string(i), i, "apple"});
    ASSERT_EQ(IdxCommit(h), 0u);
  }
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
  EXPECT_EQ(Matches("apple"), 6);
}

// Searches from threads while writers of this process come and go: each
// search reads a generation at least as new as the last one its thread
// read, whether it takes the kept context back, shares the writer's or
// opens its own.
TEST(IdxInterface, SearchesFromThreadsWhileWritersComeAndGo) {
  IdxClose(OpenWith({{"seed", 0, "common"}}), nullptr);
  ASSERT_EQ(IdxSetDefaultDirectory(Folder().c_str()), 0u);
  constexpr int kWriters = 6, kDocsEach = 3;
  std::atomic<bool> done{false};
  auto searcher = [&] {
    int64_t last = 1;
    while (!done) {
      const int64_t m = Matches("common");
      ASSERT_GE(m, last);
      ASSERT_LE(m, 1 + kWriters * kDocsEach);
      last = m;
      std::this_thread::yield();
    }
  };
  std::vector<std::thread> searchers;
  for (int i = 0; i < 3; ++i) searchers.emplace_back(searcher);
  // In a function of its own, so that a failure still stops the searchers.
  [&] {
    for (int w = 0; w < kWriters; ++w) {
      IdxHandle h = nullptr;
      ASSERT_EQ(IdxOpen(kIdxOpenOrCreate, Folder().c_str(), &h), 0u);
      for (int i = 0; i < kDocsEach; ++i)
        Add(h, {"doc" + std::to_string(w) + "." + std::to_string(i), i, "common"});
      ASSERT_EQ(IdxCommit(h), 0u);
      ASSERT_EQ(IdxClose(h, nullptr), 0u);
    }
  }();
  done = true;
  for (auto& t : searchers) t.join();
  EXPECT_EQ(Matches("common"), 1 + kWriters * kDocsEach);
}

// Look-ups of one handle from several threads while it adds and commits:
// every committed document is found with its time, whichever thread's
// look-up keeps the handle's lists and whatever commit came between.
TEST(IdxInterface, LookUpsFromThreadsFindEveryCommittedDocumentWhileCommitsGoOn) {
  IdxHandle h = OpenWith({{"doc0", 1, "common"}});
  constexpr int kDocs = 60;
  std::atomic<int> committed{1};
  std::atomic<bool> done{false};
  auto finder = [&] {
    while (!done) {
      const int n = committed.load();
      for (int i = 0; i < n; ++i) {
        const std::string name = "doc" + std::to_string(i);
        ASSERT_EQ(IdxFindDoc(h, 0, i + 1, name.data(), static_cast<uint32_t>(name.size())), 0u)
            << name;
      }
      std::this_thread::yield();
    }
  };
  std::thread f1(finder), f2(finder);
  for (int i = 1; i < kDocs; ++i) {
    Add(h, {"doc" + std::to_string(i), i + 1, "common words " + std::to_string(i)});
    if (i % 10 == 9) {
      ASSERT_EQ(IdxCommit(h), 0u);
      committed = i + 1;
    }
  }
  done = true;
  f1.join();
  f2.join();
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
}

TEST(IdxInterface, EnumerationSetsLengthsEvenWhenBuffersAreSmall) {
  IdxHandle h = OpenWith({{"alpha", 5, "x"}, {"beta", 6, "y"}});
  IdxFindHandle f = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(IdxFindFirstDoc(h, "*", &f, &count), 0u);
  EXPECT_EQ(count, 2u);
  char name[8], data[8];
  uint32_t nl = 0, dl = 0;
  int32_t time = 0;
  EXPECT_EQ(IdxFindNextDoc(f, &time, name, 2, &nl, data, 8, &dl), IDX_E_BUFFER_TOO_SMALL);
  std::vector<std::string> seen = {std::to_string(nl) + "/" + std::to_string(time)};
  ASSERT_EQ(IdxFindNextDoc(f, &time, name, 8, &nl, data, 8, &dl), 0u);  // moved on
  seen.push_back(std::string(name, nl) + "/" + std::to_string(time));
  EXPECT_EQ(std::string(data, dl), "data");
  EXPECT_EQ(IdxFindNextDoc(f, &time, name, 8, &nl, data, 8, &dl), IDX_E_NO_MORE_RESULTS);
  EXPECT_TRUE((seen == std::vector<std::string>{"5/5", "beta/6"} ||
               seen == std::vector<std::string>{"4/6", "alpha/5"}));
  // The enumeration keeps the index open past the handle's close.
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
  EXPECT_EQ(IdxFindCloseDoc(f), 0u);
  EXPECT_EQ(IdxCommit(h), IDX_E_BAD_ARGUMENT);
}

TEST(IdxInterface, EngineFaultPassesOutAndAFailedCloseKeepsTheReference) {
  IdxHandle h = OpenWith({});
  Add(h, {"a", 1, "apple"});
  lumora::idx::testing::FaultEnv env;
  lumora::idx::Env::SetCurrent(&env);
  env.Arm(lumora::idx::testing::FaultEnv::kFail, 1);
  AIdxException* fault = nullptr;
  try {
    IdxClose(h, nullptr);
  } catch (AIdxException* e) {
    fault = e;
  }
  lumora::idx::Env::SetCurrent(nullptr);
  ASSERT_NE(fault, nullptr);
  // Locks were given back and the reference kept.
  EXPECT_EQ(IdxFindDoc(h, 0, 1, "zz", 2), IDX_E_DOC_ABSENT);
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
  EXPECT_EQ(IdxCommit(h), IDX_E_BAD_ARGUMENT);
}

}  // namespace

namespace {

// Documents replaced in later commits leave data files whose every record
// was deleted: compaction must still come to an end, keeping the live ones.
TEST(IdxInterface, CompactionOfReplacedDocumentsComesToAnEnd) {
  for (int rounds = 1; rounds <= 4; ++rounds) {
    SCOPED_TRACE(rounds);
    IdxHandle h = nullptr;
    ASSERT_EQ(IdxOpen(kIdxOpenCreate, Folder().c_str(), &h), 0u);
    CommitReplacedRounds(h, rounds);
    uint32_t more = 1;
    int steps = 0;
    while (more == 1 && steps < 200) {
      ASSERT_EQ(IdxCompact(h, &more), 0u);
      ++steps;
    }
    EXPECT_EQ(more, 0u) << "after " << steps << " steps";
    ASSERT_EQ(IdxSetDefaultDirectory(Folder().c_str()), 0u);
    const std::string latest = "round" + std::to_string(rounds - 1);
    EXPECT_EQ(Matches(latest.c_str()), 5);
    // Nothing matches while this writer holds the index: "busy".
    if (rounds > 1) {
      EXPECT_EQ(Matches("round0"), int64_t{IDX_E_INDEX_BUSY});
    }
    ASSERT_EQ(IdxClose(h, nullptr), 0u);
  }
}

}  // namespace

namespace {

// Every word file of a closed index cut to half its length: a search
// through it meets the end of a file where postings should be.
void TruncateWordFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  int cut = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name.rfind("ind_", 0) != 0 || e.file_size() < 2) continue;
    std::string bytes = lumora::idx::testing::ReadBytes(e.path().string());
    // A new file in place of the old one: indexes are never changed in place.
    lumora::idx::testing::WriteBytes(e.path().string() + ".new", bytes.substr(0, bytes.size() / 2));
    fs::rename(e.path().string() + ".new", e.path());
    ++cut;
  }
  ASSERT_GT(cut, 0);
}

using lumora::idx::testing::PausingEnv;

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Points between the steps of a commit (or compaction step) of this
// process's writer, as PausingEnv holds it.
struct CommitPause {
  const char* where;
  std::function<bool(const PausingEnv::Op&)> at;
};

bool IsSwitch(const PausingEnv::Op& op) {
  return op.kind == PausingEnv::kRename && EndsWith(op.path, "/dataset");
}

std::vector<CommitPause> CommitPauses() {
  return {
      {"before it writes its first file",
       [](const auto& op) { return op.kind == PausingEnv::kCreate; }},
      {"before the dataset switch", IsSwitch},
      {"after the dataset switch",
       [seen = false](const auto& op) mutable {
         if (IsSwitch(op)) return seen = true, false;
         return seen;
       }},
      {"while the writer reopens",
       [seen = false](const auto& op) mutable {
         if (IsSwitch(op)) return seen = true, false;
         return seen && op.kind == PausingEnv::kFileId;
       }},
  };
}

// Searches started from threads of their own while the test holds a
// commit, so that one that waits for the commit fails the test instead of
// holding it for ever.
class SearchesApart {
 public:
  SearchesApart(const char* expression, int n)
      : handles_(static_cast<size_t>(n)), matches_(static_cast<size_t>(n)) {
    for (size_t i = 0; i < handles_.size(); ++i)
      threads_.emplace_back([this, expression, i] {
        int32_t r, t;
        EXPECT_EQ(
            IdxStartSearch(Folder().c_str(), expression, "", &matches_[i], &r, &t, &handles_[i]),
            0u);
        ++started_;
      });
  }
  ~SearchesApart() { Join(); }
  bool AllStarted() {
    return lumora::testing::Eventually(
        [&] { return started_ == static_cast<int>(handles_.size()); });
  }
  // REQUIRES: whatever held the searches has let them go.
  void Join() {
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  IdxSearchHandle operator[](size_t i) const { return handles_[i]; }
  int32_t matches(size_t i) const { return matches_[i]; }

 private:
  std::vector<IdxSearchHandle> handles_;
  std::vector<int32_t> matches_;
  std::atomic<int> started_{0};
  std::vector<std::thread> threads_;
};

// The names of every result of the search, sorted; the search ends.
std::vector<std::string> ReadAndEnd(IdxSearchHandle s) {
  std::vector<std::string> names;
  char name[64], data[8];
  uint32_t nl, dl;
  int32_t time, score;
  IDXSTATUS st;
  while ((st = IdxGetSearchResult(s, -1, name, sizeof name, &nl, data, sizeof data, &dl, &time,
                                  &score)) == 0)
    names.emplace_back(name, nl);
  EXPECT_EQ(st, IDX_E_NO_MORE_RESULTS);
  EXPECT_EQ(IdxEndSearch(s), 0u);
  std::sort(names.begin(), names.end());
  return names;
}

// A search that starts while this process's writer commits does not wait
// for the commit: it reads the generation before it, whole, wherever the
// commit stands, the first search of the index included. What it reads
// stays readable after the commit, and the next commit, which writes over
// that generation's free files, waits for it, holding off no look-up.
TEST(IdxInterface, ASearchThatMeetsACommitReadsTheGenerationBeforeItWhole) {
  IdxHandle h = OpenWith({{"a0", 1, "apple"}, {"a1", 2, "apple"}});
  std::vector<std::string> committed = {"a0", "a1"};
  int made = 0;
  for (const CommitPause& pause : CommitPauses()) {
    SCOPED_TRACE(pause.where);
    for (int i = 0; i < 3; ++i) {
      const std::string name = "d" + std::to_string(made++);
      Add(h, {name, made, "apple pear"});
    }
    PausingEnv env;
    env.Arm(pause.at);
    lumora::idx::Env::SetCurrent(&env);
    std::thread committer([&] { EXPECT_EQ(IdxCommit(h), 0u); });
    const bool held = env.WaitHeld();
    EXPECT_TRUE(held);
    SearchesApart searches("apple", 2);
    const bool started = held && searches.AllStarted();
    EXPECT_TRUE(started) << "a search waited for the commit";
    if (started) {
      EXPECT_EQ(ReadAndEnd(searches[0]), committed);
    }
    env.Release();
    committer.join();
    searches.Join();
    lumora::idx::Env::SetCurrent(nullptr);
    if (!started) {
      IdxEndSearch(searches[0]);
      IdxEndSearch(searches[1]);
      break;
    }
    // The second reads its generation after the commit, while the next
    // commit waits for it.
    const std::string late = "d" + std::to_string(made++);
    Add(h, {late, made, "apple"});
    std::thread next([&] { EXPECT_EQ(IdxCommit(h), 0u); });
    // It waits for that search without holding off look-ups.
    const lumora::idx::Qe4Instance* read = searches[1]->search->snapshot;
    EXPECT_TRUE(lumora::testing::Eventually([&] { return read->lock.waiting_writers() == 1; }));
    std::atomic<bool> found{false};
    std::thread finder([&] {
      EXPECT_EQ(IdxFindDoc(h, 0, 1, "a0", 2), 0u);
      found = true;
    });
    EXPECT_TRUE(lumora::testing::Eventually([&] { return found.load(); }))
        << "a look-up waited behind the search";
    EXPECT_EQ(ReadAndEnd(searches[1]), committed);
    finder.join();
    next.join();
    for (int i = made - 4; i < made; ++i) committed.push_back("d" + std::to_string(i));
    std::sort(committed.begin(), committed.end());
    int32_t m, r, t;
    IdxSearchHandle s = nullptr;
    ASSERT_EQ(IdxStartSearch(Folder().c_str(), "apple", "", &m, &r, &t, &s), 0u);
    EXPECT_EQ(ReadAndEnd(s), committed);
  }
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
}

// Many threads search, and one looks documents up, while a writer commits:
// while each commit stands before its dataset switch, searches of every
// thread go on and end; each reads a whole generation, never older than
// the one its thread read last.
TEST(IdxInterface, SearchesFromManyThreadsGoOnWhileCommitsStand) {
  IdxHandle h = OpenWith({{"seed", 0, "common"}});
  PausingEnv env;
  lumora::idx::Env::SetCurrent(&env);
  constexpr int kSearchers = 6, kCommits = 5, kDocsEach = 8;
  std::atomic<bool> done{false};
  std::atomic<int> ended{0};
  std::atomic<int> committed{0};  // documents committed beside the seed
  auto searcher = [&] {
    int32_t last = 1;
    while (!done) {
      int32_t m, r, t;
      IdxSearchHandle s = nullptr;
      ASSERT_EQ(IdxStartSearch(Folder().c_str(), "common", "", &m, &r, &t, &s), 0u);
      EXPECT_GE(m, last);
      EXPECT_LE(m, 1 + kCommits * kDocsEach);
      const std::vector<std::string> names = ReadAndEnd(s);
      EXPECT_EQ(static_cast<int32_t>(names.size()), m);
      EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end());
      last = m;
      ++ended;
    }
  };
  auto finder = [&] {
    while (!done) {
      const int n = committed.load();
      for (int i = 0; i < n; ++i) {
        const std::string name = "doc" + std::to_string(i);
        ASSERT_EQ(IdxFindDoc(h, 0, i + 1, name.data(), static_cast<uint32_t>(name.size())), 0u);
      }
      std::this_thread::yield();
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kSearchers; ++i) threads.emplace_back(searcher);
  threads.emplace_back(finder);
  [&] {
    for (int c = 0; c < kCommits; ++c) {
      for (int i = c * kDocsEach; i < (c + 1) * kDocsEach; ++i)
        Add(h, {"doc" + std::to_string(i), i + 1, "common words " + std::to_string(i)});
      env.Arm(IsSwitch);
      std::thread committer([&] { EXPECT_EQ(IdxCommit(h), 0u); });
      const bool held = env.WaitHeld();
      const int before = ended;
      EXPECT_TRUE(held &&
                  lumora::testing::Eventually([&] { return ended >= before + 2 * kSearchers; }))
          << "searches waited for commit " << c;
      env.Release();
      committer.join();
      committed = (c + 1) * kDocsEach;
    }
  }();
  done = true;
  for (auto& t : threads) t.join();
  lumora::idx::Env::SetCurrent(nullptr);
  EXPECT_EQ(Matches("common"), 1 + kCommits * kDocsEach);
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
}

// After every step of a compaction pass the documents of a search read
// whole, between the pass's index and data phases too.
TEST(IdxInterface, EveryStepOfACompactionPassLeavesTheResultsReadable) {
  IdxHandle h = nullptr;
  ASSERT_EQ(IdxOpen(kIdxOpenCreate, Folder().c_str(), &h), 0u);
  CommitReplacedRounds(h, 3);
  uint32_t more = 1;
  int steps = 0;
  while (more == 1 && steps < 200) {
    ++steps;
    ASSERT_EQ(IdxCompact(h, &more), 0u);
    int32_t matches = 0, results = 0, terms = 0;
    IdxSearchHandle s = nullptr;
    ASSERT_EQ(IdxStartSearch(Folder().c_str(), "round2", "", &matches, &results, &terms, &s), 0u);
    EXPECT_EQ(ReadAndEnd(s), (std::vector<std::string>{"doc0", "doc1", "doc2", "doc3", "doc4"}))
        << "step " << steps;
  }
  EXPECT_EQ(more, 0u);
  EXPECT_GT(steps, 1);
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
}

// Searches that start during compaction steps read the generation before
// each step whole; the files of that generation go once the last of them
// ends: at the end of the pass every free slot and free data file is
// empty, none left full for a search that has gone.
TEST(IdxInterface, FilesOfASearchedGenerationGoOnceItsLastSearchEnds) {
  IdxHandle h = nullptr;
  ASSERT_EQ(IdxOpen(kIdxOpenCreate, Folder().c_str(), &h), 0u);
  CommitReplacedRounds(h, 3);
  uint32_t more = 1;
  int steps = 0;
  while (more == 1 && steps < 200) {
    ++steps;
    PausingEnv env;
    env.Arm(CommitPauses()[2].at);
    lumora::idx::Env::SetCurrent(&env);
    std::atomic<bool> stepped{false};
    std::thread compactor([&] {
      EXPECT_EQ(IdxCompact(h, &more), 0u);
      stepped = true;
    });
    // A call that finds nothing to do writes no dataset.
    lumora::testing::Eventually([&] { return env.Held() || stepped; });
    if (!env.Held()) {
      compactor.join();
      lumora::idx::Env::SetCurrent(nullptr);
      continue;
    }
    SearchesApart searches("round2", 1);
    const bool started = searches.AllStarted();
    env.Release();
    // The search holds its generation until the step's reopen has made
    // another current.
    if (started) {
      lumora::idx::Qe4Handle* engine = h->ctx->engine;
      const lumora::idx::Qe4Instance* read = searches[0]->search->snapshot;
      EXPECT_TRUE(lumora::testing::Eventually([&] {
        std::lock_guard<std::mutex> l(engine->mu);
        return engine->current != read;
      }));
    }
    if (!started) {
      compactor.join();
      searches.Join();
      lumora::idx::Env::SetCurrent(nullptr);
      IdxEndSearch(searches[0]);
      ADD_FAILURE() << "a search waited for compaction step " << steps;
      break;
    }
    // Held past the step's end, which the end of the pass waits for, and
    // read whole.
    EXPECT_EQ(searches.matches(0), 5) << "step " << steps;
    EXPECT_EQ(ReadAndEnd(searches[0]),
              (std::vector<std::string>{"doc0", "doc1", "doc2", "doc3", "doc4"}))
        << "step " << steps;
    compactor.join();
    lumora::idx::Env::SetCurrent(nullptr);
  }
  EXPECT_EQ(more, 0u) << "after " << steps << " steps";
  EXPECT_GT(steps, 1);

  namespace fs = std::filesystem;
  int create = 0;
  auto ds = lumora::idx::ReadDatasetFile(Folder() + "/dataset", &create, 0, 0);
  ASSERT_TRUE(ds);
  int free_files = 0;
  for (const auto& l : ds->lines) {
    if ((l.kind != lumora::idx::kIndex && l.kind != lumora::idx::kData) || l.bucket >= 0) continue;
    for (const char* ext : {"", ".1", ".2", ".3"}) {
      const fs::path p = fs::path(Folder()) / (l.name + ext);
      std::error_code ec;
      if (!fs::exists(p, ec)) continue;
      ++free_files;
      EXPECT_EQ(fs::file_size(p), 0u) << p;
    }
  }
  EXPECT_GT(free_files, 0);
  EXPECT_EQ(IdxClose(h, nullptr), 0u);
}

// Engine faults raised on several threads at once stay apart: each search
// of a damaged index ends in an error of its own thread and the process
// lives on.
TEST(IdxInterface, ConcurrentFaultsFailEachSearchAlone) {
  std::vector<Doc> docs;
  for (int i = 0; i < 400; ++i)
    docs.push_back({"doc" + std::to_string(i), i, "apple pear plum " + std::to_string(i)});
  ASSERT_EQ(IdxClose(OpenWith(docs), nullptr), 0u);
  TruncateWordFiles(Folder());
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> ready{0};
    std::vector<IDXSTATUS> status(kThreads, IDX_OK);
    std::vector<std::string> names(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        ++ready;
        while (ready < kThreads) std::this_thread::yield();
        int32_t m, r, t;
        IdxSearchHandle s = nullptr;
        try {
          status[i] = IdxStartSearch(Folder().c_str(), "apple", "apple pear", &m, &r, &t, &s);
          if (status[i] == IDX_OK) IdxEndSearch(s);
        } catch (AIdxException* e) {
          status[i] = IDX_E_FAILED;
          names[i] = static_cast<const char*>(e->m_name);
        }
      });
    }
    for (auto& th : threads) th.join();
    for (int i = 0; i < kThreads; ++i) {
      EXPECT_NE(status[i], IDX_OK) << i;
      // The fault names a file of this index, not a mix of two faults.
      if (!names[i].empty()) {
        EXPECT_EQ(names[i].rfind(Folder() + "/ind_", 0), 0u) << names[i];
      }
    }
  }
}

}  // namespace

