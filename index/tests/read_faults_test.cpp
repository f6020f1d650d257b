// Read errors through the file layer: a search that meets one at any open,
// read, mapping or close of an index file either reports it or gives the
// whole answer, and leaves no file open.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/query/query_exec.h"
#include "index/query/query_parser.h"
#include "index/readers/readers.h"
#include "index/tests/fault_env.h"
#include "index/tests/search_corpus.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::Corpus;
using testing::CorpusDoc;
using testing::ReadFaultEnv;

constexpr char kQuery[] = "(cat OR fish OR pear) AND dog";

struct Answer {
  std::set<uint32_t> locations;
  uint32_t cat_count = 0;
  bool operator==(const Answer&) const = default;
};

struct HandleCloser {
  void operator()(Qe4Handle* h) const { qe4_close(h); }
};

class ReadFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::NewDir("idx");
    Corpus corpus(dir_);
    corpus.Add(Corpus::Generate(300));
    expected_ = corpus.Expected([](const CorpusDoc& d) {
      return (d.Has("cat") || d.Has("fish") || d.Has("pear")) && d.Has("dog");
    });
  }
  void TearDown() override { Env::SetCurrent(nullptr); }

  // Opens the index, runs the query and a word count, and closes it; false
  // when a fault or a failed open reported an error.
  bool Search(Answer* out) {
    try {
      uint32_t version = 0;
      std::unique_ptr<Qe4Handle, HandleCloser> h(qe4_open_existing(dir_, &version));
      if (h == nullptr) return false;
      ReadSnapshot snapshot(h.get());
      std::string error;
      int32_t limit = 0;
      QTree t = qe4_parse(snapshot.get(), kQuery, &error, 100, &limit);
      if (t == nullptr) {
        ADD_FAILURE() << error;
        return false;
      }
      IsrPtr r(qtree_exec(snapshot.get(), t.get()));
      for (; r->current != kNoLocation; r->Advance()) out->locations.insert(r->current);
      if (IsrClose(r.release()) != 0) return false;
      out->cat_count = qe4_word_count(snapshot.get(), "cat");
      return true;
    } catch (AIdxException*) {
      return false;
    }
  }

  std::string dir_;
  std::set<uint32_t> expected_;
};

// Fails the 1st, 2nd, 3rd ... operation of each kind until a search meets
// none. A read error (an open or a read that fails) is reported or leaves
// the whole answer; a failed mapping is read instead and a failed close is
// not an error of the search. No case leaves a file open.
TEST_F(ReadFaults, SearchReportsEachReadErrorAndLeaksNothing) {
  ReadFaultEnv env;
  Env::SetCurrent(&env);
  Answer whole;
  env.Arm(ReadFaultEnv::kOpen, 0);
  ASSERT_TRUE(Search(&whole));
  ASSERT_EQ(whole.locations, expected_);
  ASSERT_GT(whole.cat_count, 0u);
  ASSERT_EQ(env.open_files(), 0);

  static const struct {
    const char* name;
    ReadFaultEnv::Kind kind;
    bool map;       // files are mapped when they can be
    bool sticky;    // every operation from the armed one on fails
    bool may_fail;  // the search may report the fault
  } kCases[] = {
      {"open", ReadFaultEnv::kOpen, true, false, true},
      {"read of a streamed file", ReadFaultEnv::kRead, false, false, true},
      {"reads from the n-th on", ReadFaultEnv::kRead, false, true, true},
      {"map", ReadFaultEnv::kMap, true, false, false},
      {"close", ReadFaultEnv::kClose, true, false, false},
      {"close of a streamed file", ReadFaultEnv::kClose, false, false, false},
  };
  for (const auto& c : kCases) {
    int failed = 0;
    int at = 1;
    for (;; ++at) {
      SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(at));
      env.Arm(c.kind, at, c.map, c.sticky);
      Answer got;
      const bool ok = Search(&got);
      const bool hit = env.hit();
      EXPECT_EQ(env.open_files(), 0);
      if (ok) {
        EXPECT_EQ(got, whole);
      } else {
        ++failed;
        EXPECT_TRUE(c.may_fail);
        EXPECT_TRUE(hit);
      }
      if (!hit || at == 2000) break;
    }
    SCOPED_TRACE(c.name);
    EXPECT_GT(at, 1);  // the search met operations of each kind
    EXPECT_LT(at, 2000);
    if (c.may_fail) {
      EXPECT_GT(failed, 0);
    }
  }
}

}  // namespace
}  // namespace lumora::idx
