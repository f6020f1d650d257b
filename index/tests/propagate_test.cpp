// Propagation and compaction through the document layer: deleted documents
// leave the postings and the data files, the rest keep their words and
// records, and a killed compaction leaves a sound index that a later one
// completes.
#include "index/core/propagate.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "index/core/idxcheck.h"
#include "index/core/index_core.h"
#include "index/documents/lms_AddDoc.h"
#include "index/format/dataset.h"
#include "index/format/word.h"
#include "index/readers/isr.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::FaultEnv;
using testing::LookupIn;
using testing::NewDir;

using Model = std::map<std::string, std::string>;  // name -> data

std::string Name(int i) { return "doc" + std::to_string(i); }

void AddDoc(LmsContext* ctx, int i) {
  std::string name = Name(i), data = "data" + std::to_string(i);
  ASSERT_EQ(lms_BeginDoc(ctx, name.data(), static_cast<uint32_t>(name.size()), 1000 + i, 0),
            kLmsOk);
  ASSERT_EQ(lms_SetDocData(ctx, data.data(), static_cast<uint16_t>(data.size())), kLmsOk);
  std::string text = "common w" + std::to_string(i) + " g" + std::to_string(i % 10);
  for (int k = 0; k < 20; ++k) text += " f" + std::to_string(i) + "x" + std::to_string(k);
  uint32_t n;
  ASSERT_EQ(lms_AddWords(ctx, text.data(), static_cast<uint32_t>(text.size() + 0), 0, &n), 0);
  ASSERT_EQ(lms_EndDoc(ctx, &n), kLmsOk);
}

// Builds `count` documents over `commits` commits, then deletes the even
// ones.
Model Build(const std::string& dir, int count, int commits = 4) {
  Model model;
  LmsContext* ctx;
  EXPECT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
  for (int i = 0; i < count; ++i) {
    AddDoc(ctx, i);
    model[Name(i)] = "data" + std::to_string(i);
    if (i % (count / commits) == count / commits - 1) {
      EXPECT_EQ(lms_Commit(ctx, 0), kLmsOk);
    }
  }
  EXPECT_EQ(lms_Commit(ctx, 0), kLmsOk);
  for (int i = 0; i < count; i += 2) {
    uint32_t n;
    std::string name = Name(i);
    EXPECT_EQ(lms_DeleteDoc(ctx, name.data(), static_cast<uint32_t>(name.size()), &n), kLmsOk);
    EXPECT_EQ(n, 1u);
    model.erase(name);
  }
  EXPECT_EQ(lms_Commit(ctx, 0), kLmsOk);
  lms_CloseIndex(ctx);
  return model;
}

// Runs compaction steps to the end; the number of steps.
int CompactAll(LmsContext* ctx) {
  int steps = 0;
  for (int progress = 1; progress != 0 && steps < 500; ++steps) {
    int r = lms_Compact(ctx, 2, &progress);
    EXPECT_EQ(r, kLmsOk);
    if (r != kLmsOk) break;
  }
  return steps;
}

uint64_t DirSize(const std::string& dir) {
  uint64_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) n += e.file_size();
  return n;
}

// The index holds exactly the model's documents: enumeration, records, and
// each document's own words; with `compacted`, no word of a deleted one.
void ExpectHolds(const std::string& dir, const Model& model, int count, bool compacted) {
  std::string report;
  ASSERT_EQ(qe4_check(dir, &report), 0) << report;
  LmsContext* ctx;
  ASSERT_EQ(lms_OpenIndex(dir, "r", 6, &ctx), kLmsOk);
  LmsFind* f;
  uint32_t n;
  ASSERT_EQ(lms_FindFirst(ctx, "*", &f, &n), kLmsOk);
  EXPECT_EQ(n, model.size());
  Model seen;
  char name[64], data[64];
  uint32_t nl, dl;
  while (lms_FindNext(f) == kLmsOk) {
    ASSERT_EQ(lms_FindName(f, name, sizeof name, &nl), kLmsOk);
    ASSERT_EQ(lms_FindData(f, data, sizeof data, &dl), kLmsOk);
    seen[std::string(name, nl)] = std::string(data, dl);
  }
  lms_FindClose(f);
  EXPECT_EQ(seen, model);

  Qe4Instance* inst = qe4_read_lock(ctx->engine);
  std::map<std::string, std::vector<std::string>> by_group;
  for (int i = 0; i < count; ++i) {
    auto locs = LookupIn(inst, "w" + std::to_string(i));
    if (!model.count(Name(i))) {
      if (compacted) {
        EXPECT_TRUE(locs.empty()) << i;
      }
      continue;
    }
    ASSERT_EQ(locs.size(), 1u) << i;
    LmsDocRecord rec;
    ASSERT_EQ(lms_ReadDocRecord(inst, locs[0], &rec), kLmsOk) << i;
    EXPECT_EQ(rec.name, Name(i));
    EXPECT_EQ(rec.data, model.at(Name(i)));
    by_group["g" + std::to_string(i % 10)].push_back(Name(i));
  }
  if (compacted) {
    for (int g = 0; g < 10; ++g) {
      std::string word = "g" + std::to_string(g);
      std::vector<std::string> names;
      for (uint32_t loc : LookupIn(inst, word)) {
        LmsDocRecord rec;
        ASSERT_EQ(lms_ReadDocRecord(inst, loc, &rec), kLmsOk);
        names.push_back(rec.name);
      }
      EXPECT_EQ(names, by_group[word]) << word;
    }
    EXPECT_EQ(LookupIn(inst, "common").size(), model.size());
    EXPECT_TRUE(LookupIn(inst, kDeleted).empty());
  }
  qe4_read_unlock(inst);
  lms_CloseIndex(ctx);
}

std::string Param(const std::string& dir, const char* name) {
  int no = 0;
  auto ds = ReadDatasetFile(dir + "/dataset", &no, 0, 0);
  const std::string* v = ds ? GetParameter(*ds, name) : nullptr;
  return v != nullptr ? *v : "";
}

TEST(Propagate, CompactionKeepsExactlyTheRemainingDocuments) {
  std::string dir = NewDir("idx");
  const int count = 400;
  Model model = Build(dir, count);
  ExpectHolds(dir, model, count, false);
  uint64_t before = DirSize(dir);
  uint32_t maxloc_before = std::stoul(Param(dir, "maxloc"));

  LmsContext* ctx;
  ASSERT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
  int steps = CompactAll(ctx);
  EXPECT_GT(steps, 19);  // one per bucket, then the data phase
  lms_CloseIndex(ctx);
  ExpectHolds(dir, model, count, true);
  EXPECT_LT(DirSize(dir), before);
  EXPECT_EQ(Param(dir, "spaces"), "1");
  EXPECT_EQ(Param(dir, "propagate"), "0");
  EXPECT_EQ(Param(dir, "mapped"), "$");
  EXPECT_LT(std::stoul(Param(dir, "maxloc")), maxloc_before * 6 / 10);

  // Documents added after the compaction number on from the compacted end.
  ASSERT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
  AddDoc(ctx, count);
  ASSERT_EQ(lms_Commit(ctx, 0), kLmsOk);
  lms_CloseIndex(ctx);
  model[Name(count)] = "data" + std::to_string(count);
  ExpectHolds(dir, model, count + 1, true);
}

// Few data files leave a cap of 0, 1 or 3 (every later file rewritten at
// once); 20 give 4 (small files first, split into two targets).
TEST(Propagate, DataFilesAreRewrittenWhateverTheirNumber) {
  for (const char* ndata : {"3", "4", "8", "20"}) {
    SCOPED_TRACE(ndata);
    setenv("QE4_NDATA", ndata, 1);
    std::string dir = NewDir(std::string("idx") + ndata);
    const int count = 160;
    Model model = Build(dir, count, 8);
    unsetenv("QE4_NDATA");
    LmsContext* ctx;
    ASSERT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
    CompactAll(ctx);
    lms_CloseIndex(ctx);
    ExpectHolds(dir, model, count, true);
  }
}

TEST(Propagate, CommitsAndDeletionsBetweenStepsKeepTheirDocuments) {
  std::string dir = NewDir("idx");
  const int count = 200;
  Model model = Build(dir, count);
  LmsContext* ctx;
  ASSERT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
  int next = count, steps = 0;
  for (int progress = 1; progress != 0 && steps < 500; ++steps) {
    ASSERT_EQ(lms_Compact(ctx, 2, &progress), kLmsOk);
    if (steps % 4 == 1) {
      // An odd document of the first ones, then one added (and committed) during the pass.
      int victim = steps % 8 == 1 ? 2 * steps + 1 : next - 1;
      std::string name = Name(victim);
      uint32_t n;
      ASSERT_EQ(lms_DeleteDoc(ctx, name.data(), static_cast<uint32_t>(name.size()), &n), 0);
      EXPECT_EQ(n, model.erase(name)) << name;
    }
    if (steps % 3 == 0) {
      AddDoc(ctx, next);
      model[Name(next)] = "data" + std::to_string(next);
      ++next;
    }
    ASSERT_EQ(lms_Commit(ctx, 0), kLmsOk);
    if (steps % 5 == 0) {
      lms_CloseIndex(ctx);
      ExpectHolds(dir, model, next, false);
      ASSERT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
    }
  }
  CompactAll(ctx);  // the marks made during the pass
  lms_CloseIndex(ctx);
  ExpectHolds(dir, model, next, true);
}

// Each write operation of a step fails in turn until the step completes;
// the index stays sound and whole after every failure.
TEST(Propagate, FailedWritesOfAStepLeaveTheIndexWhole) {
  std::string dir = NewDir("idx");
  const int count = 60;
  Model model = Build(dir, count);
  static FaultEnv env;
  int completed = 0, failed = 0;
  for (int at = 1; at < 400 && completed < 3; ++at) {
    SCOPED_TRACE(at);
    LmsContext* ctx;
    ASSERT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
    env.Arm(FaultEnv::kFail, at);
    Env::SetCurrent(&env);
    int progress = 0;
    int r = -1;
    try {
      r = lms_Compact(ctx, 2, &progress);
    } catch (AIdxException*) {
      ++failed;  // the injected failure, as a fault
    }
    Env::SetCurrent(nullptr);
    lms_CloseIndex(ctx);
    if (r != kLmsOk && r != -1) ++failed;
    if (r == kLmsOk) {
      ++completed;
      at = 0;  // the next step, from its first operation
    }
    ExpectHolds(dir, model, count, false);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(completed, 3);
  EXPECT_GT(failed, 20);
}

// A small tier 1 on a big tier 0 merges nothing: the pass still runs a
// step for each bucket, then its data phase, and ends leaving every
// document as it was.
TEST(Propagate, PassThatMergesNothingRunsItsStepsAndEnds) {
  std::string dir = NewDir("idx");
  LmsContext* ctx;
  ASSERT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
  Model model;
  for (int i = 0; i <= 200; ++i) {
    AddDoc(ctx, i);
    model[Name(i)] = "data" + std::to_string(i);
    if (i == 199) {
      ASSERT_EQ(lms_Commit(ctx, 0), kLmsOk);
      CompactAll(ctx);  // all in tier 0 now
      ASSERT_EQ(ctx->engine->current->nonempty, 1);
    }
  }
  ASSERT_EQ(lms_Commit(ctx, 0), kLmsOk);
  ASSERT_EQ(ctx->engine->current->nonempty, 2);
  ASSERT_EQ(qe4_propagation_wanted(ctx->engine), 1);
  const int nb = ctx->engine->current->nb;
  const int version = std::stoi(Param(dir, "version"));
  const int steps = CompactAll(ctx);
  EXPECT_GT(steps, nb);  // one a bucket, then the data phase
  EXPECT_LT(steps, 500);
  EXPECT_EQ(std::stoi(Param(dir, "version")), version + steps);
  EXPECT_EQ(Param(dir, "propagate"), "0");
  EXPECT_EQ(Param(dir, "proptier"), "1");
  EXPECT_EQ(ctx->engine->current->nonempty, 2);  // nothing merged
  lms_CloseIndex(ctx);
  ExpectHolds(dir, model, 201, false);
}

TEST(Propagate, KilledCompactionLeavesASoundIndexThatALaterOneCompletes) {
  std::string dir = NewDir("idx");
  const int count = 120;
  Model model = Build(dir, count);
  int kills = 0;
  bool done = false;
  for (int trial = 0; trial < 80 && !done; ++trial) {
    SCOPED_TRACE(trial);
    int at = 7 + trial * 29 % 97;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      static FaultEnv env;
      env.Arm(FaultEnv::kKill, at);
      Env::SetCurrent(&env);
      try {
        LmsContext* ctx;
        if (lms_OpenIndex(dir, "rw", 6, &ctx) != kLmsOk) _exit(3);
        for (int progress = 1, n = 0; progress != 0; ++n)
          if (n > 500 || lms_Compact(ctx, 2, &progress) != kLmsOk) _exit(4);
        lms_CloseIndex(ctx);
      } catch (AIdxException*) {
        _exit(6);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
      ASSERT_EQ(WTERMSIG(status), SIGKILL);
      ++kills;
    } else {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      done = true;
    }
    ExpectHolds(dir, model, count, false);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GE(kills, 5);
  LmsContext* ctx;
  ASSERT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
  CompactAll(ctx);
  lms_CloseIndex(ctx);
  ExpectHolds(dir, model, count, true);
  EXPECT_EQ(Param(dir, "spaces"), "1");
}

}  // namespace
}  // namespace lumora::idx
