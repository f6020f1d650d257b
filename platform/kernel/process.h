// Processes: start a program with an argument vector (never through a
// shell), wait for it with a time-out, read its exit code; tell a child that
// the process which started it has ended; find this user's processes by
// executable name; end a process only by id and only when it is this user's.
//
// The process table is read from /proc; ProcessTable takes another root so
// that tests can present processes of another owner.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/files/fd.h"
#include "platform/win_types.h"

namespace lumora {

class PLATFORM_EXPORT Process {
 public:
  // Starts argv[0] (a path, or a bare name looked up on PATH) with argv as
  // its arguments, each passed as it stands. The child gets default signal
  // dispositions and an empty signal mask, and this process's environment
  // with LUMORA_STARTER_PID naming this process (see StarterGone); `cwd`,
  // when not empty, is its working folder; `stdin_fd`, when not -1, is its
  // standard input (otherwise it shares this process's). Returns nullopt
  // with *error set when it cannot start.
  static std::optional<Process> Start(const std::vector<std::string>& argv,
                                      const std::string& cwd = "", std::string* error = nullptr,
                                      int stdin_fd = -1);

  Process(Process&& o) noexcept;
  Process& operator=(Process&& o) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Does not end the child; a child still running is reaped the moment it
  // ends (platform/kernel/child_reaper.h), so that it leaves no zombie behind. A
  // launch that needs nothing more of its child lets this go at once.
  ~Process();

  pid_t pid() const { return pid_; }

  // WAIT_OBJECT_0 once the child has ended, WAIT_TIMEOUT, or WAIT_FAILED.
  // `timeout_ms` may be INFINITE.
  DWORD Wait(DWORD timeout_ms);
  // One look at the child, without waiting.
  bool Running() { return pid_ > 0 && !Reap(false); }
  // The exit status once ended; 128 + the signal number for a child that a
  // signal ended.
  std::optional<int> ExitCode() const { return exit_code_; }

 private:
  Process(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
  bool Reap(bool block);
  void Detach();

  pid_t pid_ = -1;
  UniqueFd pidfd_;  // invalid where the kernel has no pidfd_open
  std::optional<int> exit_code_;
};

// Runs argv (as Process::Start does) with `input` as its standard input,
// which is first written to an unnamed private file (so that the child
// reads it at its own pace and nothing waits on a pipe), and waits up to
// `timeout_ms` for it to end. Its exit code; nullopt, with *error set, when
// it could not start or did not end in time (it is then ended).
PLATFORM_EXPORT std::optional<int> RunWithInput(const std::vector<std::string>& argv,
                                                const std::string& input, DWORD timeout_ms,
                                                std::string* error = nullptr);

// True once the process that started this one through Process::Start has
// ended, even when it ended before this one began: this process's parent is
// then no longer the starter named in its environment. False for a process
// started otherwise. A helper that serves only its starter ends when this
// turns true, so that it cannot serve the starter's successor by mistake.
PLATFORM_EXPORT bool StarterGone();
// The process that started this one through Process::Start, as its
// environment names it; 0 for a process started otherwise.
PLATFORM_EXPORT pid_t StarterProcessId();
// This process's id, as the programs it starts know it.
PLATFORM_EXPORT pid_t OwnProcessId();

// Lowers the calling thread to the background work's priority, nice
// kBackgroundNice. That is Windows' lowest thread priority, two steps
// below normal and lifted by the system when it starves: a thread there
// yields to the person's work yet still moves while every processor is
// busy (at nice 19, beside one busy loop a processor, a converter gets
// about a thousandth of one, and a crawl stands still). On Linux a nice value belongs
// to one thread, so threads started earlier keep theirs and threads started
// later inherit this one. False when the kernel refuses; the thread then
// runs on at its old priority.
//
// The environment variable kBackgroundNiceVariable, when it holds a nice
// value (0 to 19), stands in for kBackgroundNice. The test programs name 0:
// beside four busy loops a processor, as on a shared build machine, a
// converter at nice 10 gets a fortieth of a processor and the crawls under
// test wait on it for minutes; what they test does not hang on the
// priority. A thread already at or past the value is left where it is.
inline constexpr int kBackgroundNice = 10;
inline constexpr char kBackgroundNiceVariable[] = "LUMORA_BACKGROUND_NICE";
PLATFORM_EXPORT bool LowerOwnPriority();

class PLATFORM_EXPORT ProcessTable {
 public:
  explicit ProcessTable(std::string proc_root = "/proc") : root_(std::move(proc_root)) {}

  std::vector<pid_t> Pids() const;
  // The real user id of the process, nullopt when it is gone.
  std::optional<uid_t> OwnerOf(pid_t pid) const;
  // The file name of the process's executable (without its folder), or of
  // its argv[0] when the executable cannot be read; "" when gone.
  std::string ExecutableName(pid_t pid) const;
  // When the process started (clock ticks since boot), nullopt when it is
  // gone or has ended and waits to be reaped. A pid that the kernel hands
  // to a later process gives another value, so (pid, start time) names one
  // process for good.
  std::optional<unsigned long long> StartTimeOf(pid_t pid) const;
  // The id of the process's parent, nullopt when it is gone or has none.
  std::optional<pid_t> ParentOf(pid_t pid) const;
  // The process's LUMORA_ROOT variable as it started ("" when unset);
  // nullopt while its environment reads as empty, as it does while the
  // process is still inside exec, and when it is gone.
  std::optional<std::string> ProductRootOf(pid_t pid) const;

 private:
  std::string root_;
};

// This user's processes whose executable name equals `name` without regard
// to (ASCII) case, in pid order. Only processes of this product installation
// count: those started with the same LUMORA_ROOT as this process (two roots
// are two independent installations, as the tests' roots are). A process
// caught inside exec, before its environment can be read, is found from its
// first instant: it counts under its parent's root, the one its starter
// handed on.
PLATFORM_EXPORT std::vector<pid_t> FindProcessesByName(const std::string& name,
                                                       const ProcessTable& table = ProcessTable());
// Counts (work_count.h) the FindProcessesByName calls: each reads every
// process's entries.
inline constexpr char kProcessListings[] = "process listings";

// Sends `signal` (default SIGKILL, as TerminateProcess) to the process `pid`
// when the table shows it is this user's: ERROR_SUCCESS, ERROR_ACCESS_DENIED
// for another user's process (or pid <= 0), ERROR_INVALID_PARAMETER when
// there is no such process. The process is pinned (pidfd) before its owner
// is checked, so a reused pid cannot redirect the signal.
PLATFORM_EXPORT LONG EndProcess(pid_t pid, int signal = 9,
                                const ProcessTable& table = ProcessTable());

}  // namespace lumora
