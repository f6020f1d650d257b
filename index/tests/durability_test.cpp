// Crashes, I/O errors and a second process: the index always opens, passes
// the checker and holds exactly a committed state.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "index/AIdxException.h"
#include "index/core/idxcheck.h"
#include "index/core/index_core.h"
#include "index/file/env.h"
#include "index/format/word.h"
#include "index/readers/readers.h"
#include "index/tests/commit_states.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::Drain;
using testing::ExpectCommittedState;
using testing::FaultEnv;
using testing::LookupIn;
using testing::NewDir;
using testing::NumberedBatch;

TEST(Durability, KilledWritersLeaveTheLastCommittedState) {
  std::string dir = NewDir("idx");
  std::mt19937 rng(20261214);
  uint32_t committed = 0;
  int kills = 0;
  for (int trial = 0; trial < 36; ++trial) {
    SCOPED_TRACE(trial);
    // Roughly 60 write operations make one commit: the kill lands before,
    // during or after one of the child's three commits.
    int at = std::uniform_int_distribution<int>(1, 220)(rng);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      static FaultEnv env;
      env.Arm(FaultEnv::kKill, at);
      Env::SetCurrent(&env);
      try {
        uint32_t v;
        Qe4Handle* h = qe4_open(dir, &v, 4, 6);
        if (h == nullptr) _exit(3);
        for (int i = 0; i < 3; ++i) {
          qe4_add_batch(h, NumberedBatch(v + 1));
          if (qe4_commit(h, &v) != 0 || qe4_reopen(h) != 0) _exit(4);
          if (write(fds[1], &v, sizeof v) != sizeof v) _exit(5);
        }
        qe4_close(h);
      } catch (AIdxException*) {
        _exit(6);
      }
      _exit(0);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    uint32_t v;
    while (read(fds[0], &v, sizeof v) == sizeof v) committed = v;
    close(fds[0]);
    if (WIFSIGNALED(status)) {
      ASSERT_EQ(WTERMSIG(status), SIGKILL);
      ++kills;
    } else {
      ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    // A kill between the dataset switch and the acknowledgement leaves the
    // next version: both are committed states.
    uint32_t found;
    Qe4Handle* h = qe4_open_existing(dir, &found);
    if (found == committed + 1) committed = found;
    qe4_close(h);
    ExpectCommittedState(dir, committed);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GE(kills, 25);
  EXPECT_GT(committed, 10u);
}

TEST(Durability, FailedWritesOfACommitLeaveThePreviousState) {
  std::string dir = NewDir("idx");
  uint32_t v;
  Qe4Handle* h = qe4_open(dir, &v, 4, 6);
  ASSERT_NE(h, nullptr);
  for (uint32_t k = 1; k <= 2; ++k) {
    qe4_add_batch(h, NumberedBatch(k));
    ASSERT_EQ(qe4_commit(h, &v), 0);
    ASSERT_EQ(qe4_reopen(h), 0);
  }
  FaultEnv env;
  int failures = 0;
  int switched = 0;
  for (int at = 1;; ++at) {
    SCOPED_TRACE(at);
    ASSERT_LT(at, 1000);
    qe4_add_batch(h, NumberedBatch(v + 1));
    env.Arm(FaultEnv::kFail, at);
    Env::SetCurrent(&env);
    int fault = testing::FaultOf([&] { ASSERT_EQ(qe4_commit(h, &v), 0); });
    Env::SetCurrent(nullptr);
    if (fault < 0) break;  // the commit ran past its last write
    ++failures;
    // Drop the refused batch with the handle. A failure after the dataset
    // switch (the folder's sync) may leave the next state, never a mix.
    uint32_t before = v;
    qe4_close(h);
    h = qe4_open(dir, &v, 4, 6);
    ASSERT_NE(h, nullptr);
    if (v != before) {
      EXPECT_EQ(v, before + 1);
      ++switched;
    }
    ExpectCommittedState(dir, v);
  }
  EXPECT_LE(switched, 2);
  EXPECT_GT(failures, 10);
  ASSERT_EQ(qe4_reopen(h), 0);
  qe4_close(h);
  ExpectCommittedState(dir, v);
  EXPECT_EQ(v, 3u + switched);
}

TEST(Durability, ReaderOfAnotherProcessSearchesThePreviousGeneration) {
  std::string dir = NewDir("idx");
  uint32_t v;
  {
    Qe4Handle* w = qe4_open(dir, &v, 4, 6);
    ASSERT_NE(w, nullptr);
    qe4_add_batch(w, NumberedBatch(1));
    ASSERT_EQ(qe4_commit(w, &v), 0);
    qe4_close(w);
  }
  // The writer is forked before this process opens anything, so that it
  // shares none of this process's open files; it starts on a byte from the
  // pipe once the reader holds its generation.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(go[1]);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(2);
    try {
      uint32_t cv;
      Qe4Handle* w = qe4_open(dir, &cv, 4, 6);
      if (w == nullptr) _exit(3);
      for (int i = 0; i < 12; ++i) {
        qe4_add_batch(w, NumberedBatch(cv + 1));
        if (qe4_commit(w, &cv) != 0 || qe4_reopen(w) != 0) _exit(4);
      }
      qe4_close(w);
    } catch (AIdxException* e) {
      _exit(10 + e->m_fault);
    }
    _exit(0);
  }
  close(go[0]);
  Qe4Handle* r = qe4_open_existing(dir, &v);
  ASSERT_NE(r, nullptr);
  Qe4Instance* inst = qe4_read_lock(r);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  // While the other process commits, the held generation keeps answering,
  // and every fresh open sees one whole committed state.
  int status = 0;
  int rounds = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    EXPECT_EQ(LookupIn(inst, "common"), (std::vector<uint32_t>{1}));
    EXPECT_EQ(LookupIn(inst, "w1"), (std::vector<uint32_t>{2}));
    uint32_t seen;
    Qe4Handle* fresh = qe4_open_existing(dir, &seen);
    ASSERT_NE(fresh, nullptr);
    Qe4Instance* fi = qe4_read_lock(fresh);
    EXPECT_EQ(LookupIn(fi, "common").size(), seen);
    qe4_read_unlock(fi);
    qe4_close(fresh);
    ++rounds;
    if (done == pid) break;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(LookupIn(inst, "common"), (std::vector<uint32_t>{1}));
  qe4_read_unlock(inst);
  ASSERT_EQ(qe4_reopen(r), 0);
  inst = qe4_read_lock(r);
  EXPECT_EQ(LookupIn(inst, "common").size(), 13u);
  qe4_read_unlock(inst);
  qe4_close(r);
  ExpectCommittedState(dir, 13);
}

}  // namespace
}  // namespace lumora::idx

namespace lumora::idx {
namespace {

// Damage arrives as a new file: files are never changed in place while a
// process may have them open.
void Replace(const std::string& path, const std::string& bytes) {
  testing::WriteBytes(path + ".new", bytes);
  ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}

// Files written in a sync group: none is in place before every one is
// synced, and a failure at any step or an abandoned group leaves no
// temporary file and the former files as they were.
TEST(Durability, SyncGroupPlacesFilesOnlyAfterEverySync) {
  auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string("(none)");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<std::string> names = {"a", "b", "c"};
  FaultEnv env;
  for (int at = 0;; ++at) {
    SCOPED_TRACE(at);
    ASSERT_LT(at, 100);
    const std::string dir = NewDir("group" + std::to_string(at));
    std::ofstream(dir + "/b") << "old";
    env.Arm(FaultEnv::kFail, at == 0 ? 1 << 30 : at);  // 0: a clean run that counts
    Env::SetCurrent(&env);
    bool finished = false, abandoned = false;
    {
      SyncGroup group;
      bool written = true;
      for (const auto& n : names) {
        auto f = WFile::Create(dir + "/" + n);
        if (!f) {
          written = false;
          break;
        }
        f->Write("new " + n);
        if (!f->Close()) written = false;
      }
      for (const auto& n : names) EXPECT_EQ(contents(dir + "/" + n), n == "b" ? "old" : "(none)");
      abandoned = !written;
      if (written) finished = group.Finish();
    }
    Env::SetCurrent(nullptr);
    const int ops = env.count();
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(entry.path().extension(), "") << entry.path();
    // Three creations, three writes and three syncs come before the first
    // rename; after it each file is either wholly new or as it was.
    for (const auto& n : names) {
      const std::string now = contents(dir + "/" + n), before = n == "b" ? "old" : "(none)";
      if (finished) {
        EXPECT_EQ(now, "new " + n);
      } else if (abandoned || at <= 9) {
        EXPECT_EQ(now, before);
      } else {
        EXPECT_TRUE(now == before || now == "new " + n) << now;
      }
    }
    if (at == 0) {
      ASSERT_TRUE(finished);
      ASSERT_EQ(ops, 15);
    } else if (at > ops) {
      EXPECT_TRUE(finished);
      break;  // the group ran past its last operation
    }
  }
}

// A group holds a bounded number of open files: a larger step is synced
// and placed in parts, and every file ends in place.
TEST(Durability, SyncGroupPlacesALargeStepInParts) {
  const std::string dir = NewDir("large_group");
  const size_t n = SyncGroup::kMaxHeld + 44;
  auto in_place = [&] {
    size_t placed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      placed += entry.path().extension() != ".tmp";
    return placed;
  };
  SyncGroup group;
  for (size_t i = 0; i < n; ++i) {
    auto f = WFile::Create(dir + "/f" + std::to_string(i));
    ASSERT_NE(f, nullptr);
    f->Write(std::to_string(i));
    ASSERT_TRUE(f->Close());
  }
  EXPECT_EQ(in_place(), SyncGroup::kMaxHeld);
  ASSERT_TRUE(group.Finish());
  EXPECT_EQ(in_place(), n);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), static_cast<long>(n));
}

TEST(Corruption, FlippedAndTruncatedFilesAreFaultsNeverCrashes) {
  std::string dir = NewDir("idx");
  uint32_t v;
  Qe4Handle* h = qe4_open(dir, &v, 4, 6);
  ASSERT_NE(h, nullptr);
  for (uint32_t k = 1; k <= 3; ++k) {
    qe4_add_batch(h, NumberedBatch(k));
    ASSERT_EQ(qe4_commit(h, &v), 0);
    ASSERT_EQ(qe4_reopen(h), 0);
  }
  std::vector<std::string> files;
  {
    Qe4Instance* inst = h->current;
    for (int t = 0; t < inst->nonempty; ++t)
      for (int b = 0; b < inst->nb; ++b)
        for (const char* ext : {"", ".1", ".2", ".3"})
          files.push_back(inst->tiers[t][b].path + ext);
    for (int d = 0; d < inst->used_data; ++d)
      for (const char* ext : {"", ".1", ".2"}) files.push_back(inst->data[d].path + ext);
  }
  qe4_close(h);
  std::mt19937 rng(7);
  int reported = 0;
  for (const std::string& f : files) {
    std::string good = testing::ReadBytes(f);
    if (good.empty()) continue;
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(f + " round " + std::to_string(round));
      std::string bad = good;
      if (round % 2 == 0) {
        bad.resize(std::uniform_int_distribution<size_t>(0, good.size() - 1)(rng));
      } else {
        size_t at = std::uniform_int_distribution<size_t>(0, good.size() - 1)(rng);
        bad[at] = static_cast<char>(bad[at] ^ (1 << (round % 8)));
      }
      Replace(f, bad);
      std::string report;
      if (qe4_check(dir, &report) != 0) ++reported;
      // Searching the damaged index ends in a fault or an answer.
      testing::FaultOf([&] {
        uint32_t rv;
        Qe4Handle* r = qe4_open_existing(dir, &rv);
        if (r == nullptr) return;
        Qe4Instance* inst = qe4_read_lock(r);
        try {
          for (const char* w : {"common", "w1", "w3", kEndDoc}) {
            Isr* x = qe4_lookup(inst, w);
            try {
              Drain(x);
            } catch (AIdxException*) {
              IsrClose(x);
              throw;
            }
            IsrClose(x);
          }
          char buf[16];
          for (uint32_t loc = 0; loc < 12; ++loc)
            qe4_doc_data(inst, loc, nullptr, nullptr, nullptr, nullptr, buf, sizeof buf);
        } catch (AIdxException*) {
          qe4_read_unlock(inst);
          qe4_close(r);
          throw;
        }
        qe4_read_unlock(inst);
        qe4_close(r);
      });
    }
    Replace(f, good);
  }
  EXPECT_GT(reported, 20);
  ExpectCommittedState(dir, 3);
}

}  // namespace
}  // namespace lumora::idx
