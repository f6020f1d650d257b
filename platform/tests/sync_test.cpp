#include "platform/kernel/sync.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/files/paths.h"
#include "platform/kernel/kernel_object.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/test_root.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `body` in a forked child; returns its pid. The child's exit code is
// body's result.
template <typename F>
pid_t Fork(F body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Blocks until the other side writes a byte, or returns false after 10 s.
bool AwaitByte(int fd) {
  char c;
  return read(fd, &c, 1) == 1;
}

TEST(SyncTest, MutexOfAKilledHolderIsTakenAtOnce) {
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t child = Fork([&] {
    HANDLE m = CreateMutex(nullptr, TRUE, "Lumora.Single");
    if (m == nullptr) return 1;
    char c = 'x';
    if (write(ready[1], &c, 1) != 1) return 2;
    pause();
    return 0;
  });
  ASSERT_GT(child, 0);
  ASSERT_TRUE(AwaitByte(ready[0]));
  HANDLE m = CreateMutex(nullptr, FALSE, "Lumora.Single");
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(m, 10));

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  auto start = Clock::now();
  EXPECT_EQ(WAIT_ABANDONED, WaitForSingleObject(m, 20000));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  // Recursive for its holder; free for others once released as often.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_OWNER), GetLastError());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(1, &m, TRUE, 0));
  // Another thread may neither release nor take it.
  std::thread other([&] {
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(m, 0));
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(CloseHandle(m));
  close(ready[0]);
  close(ready[1]);
}

TEST(SyncTest, EventsWakeWaitersInOtherProcesses) {
  HANDLE request = CreateEvent(nullptr, FALSE, FALSE, "Quill.Request");
  HANDLE idle = CreateEvent(nullptr, TRUE, FALSE, "Quill.Idle");
  HANDLE reply = CreateEvent(nullptr, FALSE, FALSE, "Quill.Reply");
  ASSERT_NE(nullptr, request);
  ASSERT_NE(nullptr, reply);
  pid_t child = Fork([] {
    HANDLE req = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Quill.Request");
    HANDLE rep = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Quill.Reply");
    if (req == nullptr || rep == nullptr) return 1;
    if (WaitForSingleObject(req, 20000) != WAIT_OBJECT_0) return 2;
    return SetEvent(rep) ? 0 : 3;
  });
  ASSERT_GT(child, 0);
  EXPECT_TRUE(SetEvent(request));
  // The reply is the second handle: wait-any gives its index.
  HANDLE both[] = {idle, reply};
  EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, both, FALSE, 20000));
  EXPECT_EQ(0, ExitCode(child));
  // Auto-reset: the reply was consumed by the wait.
  EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, FALSE, 20));
  for (HANDLE h : {request, idle, reply}) EXPECT_TRUE(CloseHandle(h));
}

// Two processes hand a pair of events back and forth, each side sleeping
// on its event without end: a set that misses a sleeping waiter (a setter
// skips the wake-up call when it sees no sleeper) leaves both asleep, and
// the test never ends.
TEST(SyncTest, EventsHandedBackAndForthAcrossProcessesLoseNoWake) {
  constexpr int kRounds = 20000;
  HANDLE ping = CreateEvent(nullptr, FALSE, FALSE, "Sync.Ping");
  HANDLE pong = CreateEvent(nullptr, FALSE, FALSE, "Sync.Pong");
  ASSERT_NE(nullptr, ping);
  ASSERT_NE(nullptr, pong);
  pid_t child = Fork([] {
    HANDLE in = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Sync.Ping");
    HANDLE out = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Sync.Pong");
    if (in == nullptr || out == nullptr) return 1;
    for (int i = 0; i < kRounds; ++i) {
      if (WaitForSingleObject(in, INFINITE) != WAIT_OBJECT_0) return 2;
      if (!SetEvent(out)) return 3;
    }
    return 0;
  });
  ASSERT_GT(child, 0);
  int answered = 0;
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_TRUE(SetEvent(ping));
    if (WaitForSingleObject(pong, INFINITE) != WAIT_OBJECT_0) break;
    ++answered;
  }
  EXPECT_EQ(answered, kRounds);
  EXPECT_EQ(0, ExitCode(child));
  for (HANDLE h : {ping, pong}) EXPECT_TRUE(CloseHandle(h));
}

TEST(SyncTest, SemaphoreCountsAcrossProcesses) {
  HANDLE sem = CreateSemaphore(nullptr, 0, 3, "Guard.Readers");
  ASSERT_NE(nullptr, sem);
  pid_t child = Fork([] {
    HANDLE s = OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, "Guard.Readers");
    return s != nullptr && ReleaseSemaphore(s, 2, nullptr) ? 0 : 1;
  });
  EXPECT_EQ(0, ExitCode(child));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sem, 1000));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sem, 1000));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(sem, 10));
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(sem, 3, &previous));
  EXPECT_EQ(0, previous);
  EXPECT_FALSE(ReleaseSemaphore(sem, 1, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_TOO_MANY_POSTS), GetLastError());
  EXPECT_TRUE(CloseHandle(sem));
}

TEST(SyncTest, WaitStatesAndTimeouts) {
  HANDLE manual = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE automatic = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE empty = CreateSemaphore(nullptr, 0, 1, nullptr);
  struct Case {
    const char* what;
    HANDLE handle;
    DWORD first, second;
  };
  const Case cases[] = {
      {"manual-reset stays set", manual, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {"auto-reset lets one through", automatic, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"empty semaphore times out", empty, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.first, WaitForSingleObject(c.handle, 0));
    auto start = Clock::now();
    EXPECT_EQ(c.second, WaitForSingleObject(c.handle, 30));
    if (c.second == WAIT_TIMEOUT) {
      EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
    }
  }
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(manual, 0));

  // Wait-all takes nothing unless it can take everything.
  SetEvent(automatic);
  HANDLE pair[] = {automatic, empty};
  EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, pair, TRUE, 20));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(automatic, 0));  // given back
  SetEvent(automatic);
  ReleaseSemaphore(empty, 1, nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, pair, TRUE, 20));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, pair, FALSE, 0));
  // The lowest free index wins a wait-any.
  SetEvent(automatic);
  SetEvent(manual);
  HANDLE three[] = {empty, manual, automatic};
  EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(3, three, FALSE, 0));

  HANDLE twice[] = {manual, manual};
  EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, twice, TRUE, 0));
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(reinterpret_cast<HANDLE>(0x10), 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  for (HANDLE h : {manual, automatic, empty}) EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(manual));
}

TEST(SyncTest, WaiterWakesWhenAnotherThreadSets) {
  HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE other = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // The setters pause so that the set most likely finds the waiter blocked,
  // the path under test; a set that comes first passes as well.
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(ev);
  });
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ev, 20000));
  setter.join();
  std::thread setter2([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(ev);
  });
  HANDLE both[] = {other, ev};
  EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, both, FALSE, 20000));
  setter2.join();
  CloseHandle(ev);
  CloseHandle(other);
}

// Two installations under one runtime folder ($XDG_RUNTIME_DIR, as on a
// desktop login) each have their own names, so that each runs its own
// indexer; an installation's name is still one, however its root is
// written, and a "Global\" name is the desktop's, shared by both.
TEST(SyncTest, NamesBelongToTheirInstallationUnderOneRuntimeFolder) {
  namespace fs = std::filesystem;
  const std::string base = lumora::testing::TestRoot();
  const std::string first = base + "/first", second = base + "/second", link = base + "/link";
  fs::create_directories(first);
  fs::create_directories(second);
  fs::create_directory_symlink(first, link);
  lumora::testing::ScopedEnv xdg("XDG_RUNTIME_DIR", base + "/xdg");
  lumora::testing::ScopedRoot root(first);
  HANDLE held = CreateMutex(nullptr, TRUE, "Lumora Trovix Indexer");
  ASSERT_NE(nullptr, held);
  EXPECT_EQ(0u, GetLastError());
  HANDLE desktop = CreateEvent(nullptr, TRUE, FALSE, "Global\\Desktop");
  ASSERT_NE(nullptr, desktop);
  // What a process of the installation at `at` finds: 1 when the mutex was
  // there already, plus 2 when the desktop's event is not.
  auto found = [](const std::string& at) {
    return ExitCode(Fork([&] {
      lumora::UseRoot(at);
      HANDLE mutex = CreateMutex(nullptr, FALSE, "Lumora Trovix Indexer");
      if (mutex == nullptr) return 9;
      const int code = GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
      return code + (OpenEvent(EVENT_ALL_ACCESS, FALSE, "Global\\Desktop") == nullptr ? 2 : 0);
    }));
  };
  EXPECT_EQ(0, found(second));
  EXPECT_EQ(1, found(first));
  EXPECT_EQ(1, found(link));
  EXPECT_TRUE(ReleaseMutex(held));
  CloseHandle(held);
  CloseHandle(desktop);
}

TEST(SyncTest, NamesAreOneNamespaceAndGoWithTheLastHandle) {
  SetLastError(0);
  EXPECT_EQ(nullptr, OpenEvent(EVENT_ALL_ACCESS, FALSE, "Missing"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, "Local\\Shared/Name");
  ASSERT_NE(nullptr, ev);
  EXPECT_EQ(0u, GetLastError());
  EXPECT_EQ(nullptr, CreateMutex(nullptr, FALSE, "Shared/Name"));  // held by an event
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());

  std::string path = lumora::kobj::ObjectPath("Shared/Name");
  EXPECT_EQ(std::string::npos, path.find("Shared/"));  // escaped, not a folder
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_EQ(getuid(), st.st_uid);
  // A forked child closing the handle it inherited takes nothing away.
  pid_t child = Fork([&] { return CloseHandle(ev) ? 0 : 1; });
  EXPECT_EQ(0, ExitCode(child));
  HANDLE again = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Shared/Name");
  ASSERT_NE(nullptr, again);
  CloseHandle(ev);
  EXPECT_TRUE(std::filesystem::exists(path));
  CloseHandle(again);
  EXPECT_FALSE(std::filesystem::exists(path));
  // A fresh object: the old state is gone with it.
  ev = CreateEvent(nullptr, TRUE, FALSE, "Shared/Name");
  EXPECT_EQ(0u, GetLastError());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev, 0));
  CloseHandle(ev);
}

}  // namespace
