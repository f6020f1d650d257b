// A small program that platform tests start as a child:
//   lumora_helper args FILE ARG...   writes each ARG to FILE, NUL-terminated
//   lumora_helper sleep MS           sleeps, then exits 0
//   lumora_helper exit CODE          exits with CODE
//   lumora_helper spawn FILE PROGRAM ARG...
//                                    starts PROGRAM, writes its pid to FILE,
//                                    then sleeps a minute
//   lumora_helper starter FILE MS    writes "gone" to FILE and exits 0 once
//                                    its starter has ended; exits 5 when MS
//                                    pass first
//   lumora_helper root FILE          takes its root (AdoptInstallRoot) and
//                                    writes LUMORA_ROOT as its environment
//                                    began with it to FILE
//   lumora_helper showings FILE      makes two showing folders with a file
//                                    each, the first one aged past the
//                                    just-handed bound, writes their paths
//                                    to FILE, one a line, and exits 0
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "platform/kernel/process.h"
#include "platform/shell/show_copy.h"

namespace {

void SleepMs(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&ts, nullptr);
}

// Whole or not at all: the test reads FILE as soon as it exists.
bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  FILE* f = fopen(part.c_str(), "wb");
  if (f == nullptr) return false;
  fwrite(text.data(), 1, text.size(), f);
  return fclose(f) == 0 && rename(part.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "root") == 0) {
    lumora::AdoptInstallRoot(argv);
    const std::optional<std::string> root = lumora::ProcessTable().ProductRootOf(getpid());
    return root && WriteWhole(argv[2], *root) ? 0 : 1;
  }
  if (argc >= 3 && strcmp(argv[1], "args") == 0) {
    FILE* f = fopen(argv[2], "wb");
    if (f == nullptr) return 2;
    for (int i = 3; i < argc; ++i) fwrite(argv[i], 1, strlen(argv[i]) + 1, f);
    return fclose(f) == 0 ? 0 : 3;
  }
  if (argc == 3 && strcmp(argv[1], "sleep") == 0) {
    SleepMs(atol(argv[2]));
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "exit") == 0) return atoi(argv[2]);
  if (argc >= 4 && strcmp(argv[1], "spawn") == 0) {
    auto child = lumora::Process::Start(std::vector<std::string>(argv + 3, argv + argc));
    if (!child || !WriteWhole(argv[2], std::to_string(child->pid()))) return 2;
    SleepMs(60000);
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "showings") == 0) {
    std::string paths;
    for (int i = 0; i < 2; ++i) {
      const std::string folder = lumora::NewShowFolder();
      if (folder.empty() || !lumora::NewFileIn(folder, "copy.txt")) return 2;
      if (i == 0) {
        const auto aged = std::filesystem::file_time_type::clock::now() - lumora::kShowJustHanded -
                          std::chrono::seconds(1);
        std::filesystem::last_write_time(folder + "/copy.txt", aged);
        std::filesystem::last_write_time(folder, aged);
      }
      paths += folder + "\n";
    }
    return WriteWhole(argv[2], paths) ? 0 : 3;
  }
  if (argc == 4 && strcmp(argv[1], "starter") == 0) {
    for (long waited = 0; waited < atol(argv[3]); waited += 10) {
      if (lumora::StarterGone()) return WriteWhole(argv[2], "gone") ? 0 : 2;
      SleepMs(10);
    }
    return 5;
  }
  return 1;
}
