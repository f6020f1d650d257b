// A simulated crash drops every write that was not synced: the index still
// opens, passes the checker and holds exactly its last committed state.
#include <gtest/gtest.h>

#include <random>

#include "index/AIdxException.h"
#include "index/core/idxcheck.h"
#include "index/core/index_core.h"
#include "index/format/word.h"
#include "index/readers/readers.h"
#include "index/tests/commit_states.h"
#include "index/tests/fault_env.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::ExpectCommittedState;
using testing::FaultOf;
using testing::LostWriteEnv;
using testing::NewDir;
using testing::NumberedBatch;

constexpr int kCommitsPerTrial = 4;

// Opens the index and commits kCommitsPerTrial times or until the machine
// stops. Returns the last version whose commit reported success and sets
// `failed` when a commit was under way when the machine stopped.
uint32_t CommitUntilStopped(const std::string& dir, uint32_t start, bool* failed) {
  *failed = false;
  uint32_t committed = start;
  Qe4Handle* h = nullptr;
  int fault = FaultOf([&] {
    uint32_t v;
    h = qe4_open(dir, &v, 4, 6);
    if (h == nullptr) return;
    EXPECT_EQ(v, start);
    for (int i = 0; i < kCommitsPerTrial; ++i) {
      qe4_add_batch(h, NumberedBatch(v + 1));
      *failed = true;
      if (qe4_commit(h, &v) != 0) return;
      committed = v;
      *failed = false;
      if (qe4_reopen(h) != 0) return;
    }
  });
  (void)fault;  // a stopped machine may end the run with any fault
  if (h != nullptr) FaultOf([&] { qe4_close(h); });
  return committed;
}

// A new index with one commit, made without faults.
std::string FirstState(const std::string& name) {
  std::string dir = NewDir(name);
  uint32_t v;
  Qe4Handle* h = qe4_open(dir, &v, 4, 6);
  EXPECT_NE(h, nullptr);
  qe4_add_batch(h, NumberedBatch(1));
  EXPECT_EQ(qe4_commit(h, &v), 0);
  qe4_close(h);
  return dir;
}

TEST(LostWrites, CrashKeepsExactlyTheLastCommittedState) {
  // How many write-side operations a full trial makes.
  int total;
  {
    std::string dir = FirstState("calibrate");
    bool failed;
    LostWriteEnv env;
    env.Arm(0);
    Env::SetCurrent(&env);
    EXPECT_EQ(CommitUntilStopped(dir, 1, &failed), uint32_t{1 + kCommitsPerTrial});
    Env::SetCurrent(nullptr);
    total = env.count();
    ASSERT_GT(total, 20);
    ExpectCommittedState(dir, 1 + kCommitsPerTrial);
  }
  std::mt19937 rng(20261214);
  int stopped_in_commit = 0;
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    // A committed first state that the crash must never touch.
    std::string dir = FirstState("idx" + std::to_string(trial));

    LostWriteEnv env;
    env.Arm(std::uniform_int_distribution<int>(1, total)(rng));
    Env::SetCurrent(&env);
    bool failed;
    uint32_t committed = CommitUntilStopped(dir, 1, &failed);
    Env::SetCurrent(nullptr);
    ASSERT_TRUE(env.stopped());
    env.Crash();

    std::string report;
    ASSERT_EQ(qe4_check(dir, &report), 0) << report;
    uint32_t found;
    Qe4Handle* h = qe4_open_existing(dir, &found);
    ASSERT_NE(h, nullptr);
    qe4_close(h);
    // A commit cut short may already have made its dataset switch durable:
    // then the next state is there, whole.
    if (failed) {
      ++stopped_in_commit;
      if (found == committed + 1) committed = found;
    }
    ExpectCommittedState(dir, committed);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(stopped_in_commit, 20);
}

}  // namespace
}  // namespace lumora::idx
