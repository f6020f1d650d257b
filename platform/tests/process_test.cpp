#include "platform/kernel/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "platform/testing/child_processes.h"
#include "platform/testing/test_root.h"

namespace lumora {
namespace {

std::string Helper() { return testing::BinDir() + "/lumora_helper"; }

TEST(ProcessTest, ArgumentsArriveAsGiven) {
  std::string out = testing::TestRoot() + "/args.bin";
  const std::vector<std::string> args = {"two words", "\"quoted\" 'too'", "$HOME;|&", "", "*"};
  std::vector<std::string> argv = {Helper(), "args", out};
  argv.insert(argv.end(), args.begin(), args.end());
  auto p = Process::Start(argv);
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(WAIT_OBJECT_0, p->Wait(20000));
  EXPECT_EQ(0, p->ExitCode());
  std::ifstream in(out, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string want;
  for (const std::string& a : args) want += a + '\0';
  EXPECT_EQ(want, got);
}

TEST(ProcessTest, WaitTimesOutThenGivesTheExitCode) {
  auto sleeper = Process::Start({Helper(), "sleep", "20000"});
  ASSERT_TRUE(sleeper.has_value());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WAIT_TIMEOUT, sleeper->Wait(50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_TRUE(sleeper->Running());
  EXPECT_EQ(ERROR_SUCCESS, EndProcess(sleeper->pid(), SIGTERM));
  EXPECT_EQ(WAIT_OBJECT_0, sleeper->Wait(20000));
  EXPECT_EQ(128 + SIGTERM, sleeper->ExitCode());

  auto exits = Process::Start({Helper(), "exit", "7"});
  ASSERT_TRUE(exits.has_value());
  EXPECT_EQ(WAIT_OBJECT_0, exits->Wait(INFINITE));
  EXPECT_EQ(7, exits->ExitCode());

  std::string error;
  EXPECT_FALSE(Process::Start({testing::TestRoot() + "/no-such-program"}, "", &error));
  EXPECT_FALSE(error.empty());
}

// A child is told when the process that started it has ended; while its
// starter lives it is not.
TEST(ProcessTest, AChildLearnsThatItsStarterHasEnded) {
  const std::string gone = testing::TestRoot() + "/gone";
  auto child = Process::Start({Helper(), "starter", gone, "300"});
  ASSERT_TRUE(child.has_value());
  ASSERT_EQ(WAIT_OBJECT_0, child->Wait(20000));
  EXPECT_EQ(5, child->ExitCode());

  const std::string pid_file = testing::TestRoot() + "/grandchild";
  auto starter = Process::Start({Helper(), "spawn", pid_file, Helper(), "starter", gone, "20000"});
  ASSERT_TRUE(starter.has_value());
  auto exists = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  };
  ASSERT_TRUE(testing::Eventually([&] { return exists(pid_file); }));
  EXPECT_FALSE(exists(gone));
  EXPECT_EQ(ERROR_SUCCESS, EndProcess(starter->pid()));
  ASSERT_EQ(WAIT_OBJECT_0, starter->Wait(20000));
  EXPECT_TRUE(testing::Eventually([&] { return exists(gone); }));
}

// A child whose Process goes before the child ends is reaped once it ends,
// whether or not another child is ever started.
TEST(ProcessTest, ChildrenLetGoLeaveNoZombies) {
  std::vector<pid_t> started;
  for (int i = 0; i < 8; ++i) {
    auto quick = Process::Start({Helper(), "exit", "0"});
    ASSERT_TRUE(quick.has_value());
    started.push_back(quick->pid());
  }
  pid_t sleeper_pid = 0;
  {
    auto sleeper = Process::Start({Helper(), "sleep", "20000"});
    ASSERT_TRUE(sleeper.has_value());
    sleeper_pid = sleeper->pid();
  }
  started.push_back(sleeper_pid);
  // Let go while running, it is still this process's to end.
  EXPECT_EQ(ERROR_SUCCESS, EndProcess(sleeper_pid));
  auto still_children = [&] {
    std::vector<pid_t> left;
    for (const testing::ChildProcess& c : testing::ChildProcesses()) {
      if (std::find(started.begin(), started.end(), c.pid) != started.end()) left.push_back(c.pid);
    }
    return left;
  };
  EXPECT_TRUE(testing::Eventually([&] { return still_children().empty(); }))
      << still_children().size() << " not reaped";
}

TEST(ProcessTest, FindsThisUsersProcessesByNameInAnyCase) {
  auto p = Process::Start({Helper(), "sleep", "20000"});
  ASSERT_TRUE(p.has_value());
  std::vector<pid_t> found = FindProcessesByName("LUMORA_Helper");
  EXPECT_NE(found.end(), std::find(found.begin(), found.end(), p->pid()));
  EXPECT_TRUE(FindProcessesByName("lumora_helpe").empty());
  EndProcess(p->pid());
  p->Wait(20000);
}

// A process table under the test's root. Each process it shows is named
// lumora_helper; it has run under `product_root`, or is still inside exec
// (argv and environment still empty) when that is null.
class FakeTable {
 public:
  FakeTable() : root_(testing::TestRoot() + "/proc") { mkdir(root_.c_str(), 0700); }

  void Add(pid_t pid, uid_t owner, const char* product_root, pid_t parent = 1) {
    std::string dir = root_ + "/" + std::to_string(pid);
    mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/status")
        << "Name:\tlumora_helper\nPPid:\t" << parent << "\nUid:\t" << owner << "\t" << owner << "\t"
        << owner << "\t" << owner << "\n";
    symlink("/bin/lumora_helper", (dir + "/exe").c_str());
    std::ofstream cmdline(dir + "/cmdline", std::ios::binary);
    std::ofstream environ(dir + "/environ", std::ios::binary);
    if (product_root != nullptr) {
      cmdline << "/bin/lumora_helper" << '\0';
      environ << "HOME=/x" << '\0';
      if (*product_root != '\0') environ << "LUMORA_ROOT=" << product_root << '\0';
    }
  }
  ProcessTable table() const { return ProcessTable(root_); }

 private:
  std::string root_;
};

// One process (a real pid) presented as owned by `owner`, run under
// `product_root` (ours by default).
class ForeignTable : public FakeTable {
 public:
  ForeignTable(pid_t pid, uid_t owner, const std::string& product_root = GivenRoot()) {
    Add(pid, owner, product_root.c_str());
  }
};

TEST(ProcessTest, AnotherUsersProcessIsNeitherFoundNorEnded) {
  auto p = Process::Start({Helper(), "sleep", "20000"});
  ASSERT_TRUE(p.has_value());
  ForeignTable foreign(p->pid(), getuid() + 1000);
  EXPECT_EQ(ERROR_ACCESS_DENIED, EndProcess(p->pid(), SIGKILL, foreign.table()));
  EXPECT_TRUE(p->Running());
  EXPECT_TRUE(FindProcessesByName("lumora_helper", foreign.table()).empty());
  ForeignTable own(p->pid(), getuid());
  EXPECT_EQ(std::vector<pid_t>{p->pid()}, FindProcessesByName("lumora_helper", own.table()));
  // Ours, but of another installation (another product root): not found.
  ForeignTable other_root(p->pid(), getuid(), "/elsewhere");
  EXPECT_TRUE(FindProcessesByName("lumora_helper", other_root.table()).empty());

  EXPECT_EQ(ERROR_ACCESS_DENIED, EndProcess(0));
  EXPECT_EQ(ERROR_ACCESS_DENIED, EndProcess(-1));
  EXPECT_EQ(ERROR_SUCCESS, EndProcess(p->pid()));
  EXPECT_EQ(WAIT_OBJECT_0, p->Wait(20000));
  EXPECT_EQ(128 + SIGKILL, p->ExitCode());
  EXPECT_EQ(ERROR_INVALID_PARAMETER, EndProcess(p->pid()));  // reaped: gone
}

// Only this user's processes of this installation (this root) count; one
// caught inside exec counts under the root of the process that started it.
TEST(ProcessTest, FindsOnlyProcessesOfThisRoot) {
  const uid_t me = getuid();
  const std::string given = GivenRoot();
  const char* ours = given.c_str();
  FakeTable t;
  t.Add(10, me, ours);  // parents
  t.Add(11, me, "/elsewhere");
  t.Add(12, me + 1000, ours);
  struct Case {
    const char* what;
    uid_t owner;
    const char* root;  // null: inside exec
    pid_t parent;
    bool found;
  } cases[] = {
      {"ours", me, ours, 1, true},
      {"another root", me, "/elsewhere", 10, false},
      {"no root named", me, "", 10, false},
      {"another user's", me + 1000, ours, 10, false},
      {"inside exec, started by one of ours", me, nullptr, 10, true},
      {"inside exec, started by this process", me, nullptr, getpid(), true},
      {"inside exec, started under another root", me, nullptr, 11, false},
      {"inside exec, started by another user's", me, nullptr, 12, false},
      {"inside exec, its starter gone", me, nullptr, 99, false},
  };
  pid_t pid = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.Add(++pid, c.owner, c.root, c.parent);
    const std::vector<pid_t> found = FindProcessesByName("LUMORA_HELPER", t.table());
    EXPECT_EQ(c.found, std::count(found.begin(), found.end(), pid) == 1);
  }
}

// The same with real processes: one started under another root is not
// found once it runs, one started under ours is found from the start.
TEST(ProcessTest, AProcessStartedUnderAnotherRootIsNotFound) {
  const std::string ours = GivenRoot();
  const std::string other = testing::TestRoot() + "/other";
  UseRoot(other);
  auto theirs = Process::Start({Helper(), "sleep", "20000"});
  UseRoot(ours);
  ASSERT_TRUE(theirs.has_value());
  auto mine = Process::Start({Helper(), "sleep", "20000"});
  ASSERT_TRUE(mine.has_value());
  ASSERT_TRUE(
      testing::Eventually([&] { return ProcessTable().ProductRootOf(theirs->pid()).has_value(); }));
  EXPECT_EQ(std::vector<pid_t>{mine->pid()}, FindProcessesByName("lumora_helper"));
  for (Process* p : {&*theirs, &*mine}) {
    EndProcess(p->pid());
    p->Wait(20000);
  }
}

}  // namespace
}  // namespace lumora

namespace lumora {
namespace {

TEST(ProcessTest, RunWithInputFeedsTheChildAndGivesItsExitCode) {
  const std::string out = testing::TestRoot() + "/input.txt";
  const struct {
    std::vector<std::string> argv;
    std::optional<int> code;
    const char* written;
  } kCases[] = {
      {{"/bin/sh", "-c", "cat > \"$0\"", out}, 0, "line one\n.\nline three\n"},
      {{"/bin/sh", "-c", "cat > \"$0\"; exit 3", out}, 3, "line one\n.\nline three\n"},
      {{testing::TestRoot() + "/no-such-program"}, std::nullopt, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argv[0] + " " + std::to_string(c.code.value_or(-1)));
    std::filesystem::remove(out);
    std::string error;
    EXPECT_EQ(RunWithInput(c.argv, "line one\n.\nline three\n", 20000, &error), c.code) << error;
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              c.written);
  }
}

}  // namespace
}  // namespace lumora
