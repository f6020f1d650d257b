// A simulated crash drops every write that was not synced: the index still
// opens, passes the checker and holds exactly its last committed state.
#include <gtest/gtest.h>

#include <random>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/format/idxcheck.h"
#include "index/format/word.h"
#include "index/readers/readers.h"
#include "index/tests/fault_env.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::Drain;
using testing::FaultOf;
using testing::LostWriteEnv;
using testing::MakeBatch;
using testing::NewDir;

// Commit number k (from 1) adds one document of three locations: "common",
// "w<k>" and the document end.
Qe4BatchRef BatchOf(uint32_t k) {
  Qe4DocRecord d;
  d.first = 1;
  d.end = 3;
  d.day = static_cast<uint16_t>(k);
  d.data = "doc " + std::to_string(k);
  return MakeBatch({{"common", {1}}, {"w" + std::to_string(k), {2}}, {kEndDoc, {3}}}, 4, {d});
}

std::vector<uint32_t> LookupIn(Qe4Instance* inst, const std::string& word) {
  Isr* r = qe4_lookup(inst, word);
  auto v = Drain(r);
  EXPECT_EQ(IsrClose(r), 0);
  return v;
}

// The index in `dir` passes the checker and holds the state of exactly
// `version` commits.
void ExpectState(const std::string& dir, uint32_t version) {
  std::string report;
  ASSERT_EQ(qe4_check(dir, &report), 0) << report;
  uint32_t v;
  Qe4Handle* h = qe4_open_existing(dir, &v);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(v, version);
  Qe4Instance* inst = qe4_read_lock(h);
  std::vector<uint32_t> common;
  for (uint32_t k = 1; k <= version; ++k) common.push_back(3 * (k - 1) + 1);
  EXPECT_EQ(LookupIn(inst, "common"), common);
  for (uint32_t k = 1; k <= version + 1; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(LookupIn(inst, "w" + std::to_string(k)),
              k <= version ? std::vector<uint32_t>{3 * k - 1} : std::vector<uint32_t>{});
  }
  EXPECT_EQ(qe4_maxloc(inst), 3 * version);
  char buf[32];
  uint16_t day;
  int32_t n = qe4_doc_data(inst, 3 * version, nullptr, &day, nullptr, nullptr, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "doc " + std::to_string(version));
  EXPECT_EQ(day, version);
  qe4_read_unlock(inst);
  qe4_close(h);
}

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
      qe4_add_batch(h, BatchOf(v + 1));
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
  qe4_add_batch(h, BatchOf(1));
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
    ExpectState(dir, 1 + kCommitsPerTrial);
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
    ExpectState(dir, committed);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(stopped_in_commit, 20);
}

}  // namespace
}  // namespace lumora::idx
