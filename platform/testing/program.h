// Test support for tests that run the built programs: a program started with
// its output in a file (stopped and continued at moments the test chooses),
// a program run to its end, and a plain HTTP GET.
// Header-only, so that a test program links nothing more than what it
// already uses.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/net/tcp.h"
#include "platform/testing/test_root.h"

extern char** environ;

namespace lumora::testing {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A program of the build (`args[0]` names it in BinDir()) with its stdout and
// stderr in `out_path`; killed if still running when the object goes.
class Program {
 public:
  Program(const std::vector<std::string>& args, std::string out_path) : out_(std::move(out_path)) {
    const std::string program = BinDir() + "/" + args[0];
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (size_t i = 1; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && code_ < 0) {
      kill(pid_, SIGKILL);
      Wait(10000);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Signal(int sig) { kill(pid_, sig); }
  // Stops the program (SIGSTOP) and waits until it stands still: true, and
  // it does nothing more until Continue() or a signal that ends it; false
  // when it has ended instead (its code kept for Wait).
  bool Stop() {
    if (pid_ <= 0 || code_ >= 0) return false;
    kill(pid_, SIGSTOP);
    int status = 0;
    pid_t got;
    do {
      got = waitpid(pid_, &status, WUNTRACED);
    } while (got < 0 && errno == EINTR);
    if (got != pid_) return false;
    if (WIFSTOPPED(status)) return true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  void Continue() { kill(pid_, SIGCONT); }
  // The exit code, 128 + signal, or -1 when it has not ended in time.
  int Wait(int timeout_ms) {
    Eventually(
        [this] {
          int status = 0;
          if (code_ < 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          }
          return code_ >= 0;
        },
        std::chrono::milliseconds(timeout_ms));
    return code_;
  }
  std::string Output() const { return ReadWholeFile(out_); }

 private:
  std::string out_;
  pid_t pid_ = -1;
  int code_ = -1;
};

// Runs a program of the build to its end (at most three minutes); its exit
// code, -2 when it could not start. A failing run adds a failure with what the
// program said; `output`, when given, receives that in any case.
inline int RunToEnd(const std::vector<std::string>& args, std::string* output = nullptr) {
  static int n = 0;
  Program program(args, TestRoot() + "/run" + std::to_string(n++) + ".txt");
  if (!program.started()) return -2;
  const int code = program.Wait(180000);
  if (output != nullptr) *output = program.Output();
  if (code != 0) ADD_FAILURE() << args[0] << " said: " << program.Output();
  return code;
}

// The whole reply, head and body, to an HTTP/1.0 GET of `target` on the
// loopback port; empty when nothing answers.
inline std::string HttpGet(uint16_t port, const std::string& target) {
  auto conn = TcpConnection::Connect("127.0.0.1", port, 5000);
  if (!conn) return "";
  conn->WriteAll("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                 "\r\n\r\n");
  std::string reply;
  char buf[4096];
  for (;;) {
    const ssize_t n = conn->ReadSome(buf, sizeof buf);
    if (n <= 0) break;
    reply.append(buf, static_cast<size_t>(n));
  }
  return reply;
}

}  // namespace lumora::testing
