// The fake toolbar program (zb_fake_hub) driven from a test: started in a
// process of its own, one command line in, one answer line out.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/testing/test_root.h"

extern char** environ;

namespace zba::testing {

struct PageSpec {
  std::string url;
  std::string text;
  std::string title = "A+page";
  int32_t time = 1000;
  std::string announced = "-";
  std::string mode = "honest";
  int links = 0;
};

class FakeHub {
 public:
  FakeHub() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = lumora::testing::BinDir() + "/zb_fake_hub";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    ready_ = ReadLine() == "ready";
  }
  ~FakeHub() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0) {
      // Its stdin closed, it ends by itself; a hung one is killed.
      if (!Reaped(10000)) {
        kill(pid_, SIGKILL);
        Reaped(10000);
      }
    }
  }

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }

  std::string Send(const std::string& line) {
    const std::string l = line + "\n";
    if (write(to_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return "";
    return ReadLine();
  }

  // Defines the page and hands it over: the answer to IndexZBDocument.
  std::string Hand(const PageSpec& p) {
    const std::string file = lumora::testing::TestRoot() + "/page" + std::to_string(++pages_);
    std::ofstream(file, std::ios::binary) << p.text;
    Send("page " + p.url + " " + file + " " + p.title + " " + std::to_string(p.time) + " " +
         p.announced + " " + p.mode + " " + std::to_string(p.links));
    return Send("hand " + p.url);
  }

 private:
  std::string ReadLine() {
    std::string line;
    for (;;) {
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return line;
      char c;
      if (read(from_, &c, 1) != 1) return line;
      if (c == '\n') return line;
      line += c;
    }
  }
  bool Reaped(int timeout_ms) {
    return lumora::testing::Eventually(
        [this] {
          int status;
          const pid_t r = waitpid(pid_, &status, WNOHANG);
          return r == pid_ || r < 0;
        },
        std::chrono::milliseconds(timeout_ms));
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool ready_ = false;
  int pages_ = 0;
};

}  // namespace zba::testing
