// The system's opener runs xdg-open with the URL as its one argument; a
// replaced opener gets every URL instead.
#include "platform/shell/shell_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/testing/child_processes.h"
#include "platform/testing/test_root.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ShellOpen, SystemOpenerGetsTheURLAsOneArgument) {
  const std::string bin = lumora::testing::TestRoot() + "/shellbin";
  const std::string log = lumora::testing::TestRoot() + "/opened.txt";
  mkdir(bin.c_str(), 0755);
  std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " << log
                                   << ".part && mv " << log << ".part " << log << "\n";
  chmod((bin + "/xdg-open").c_str(), 0755);
  const std::string old_path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);

  const std::string url = "http://a.example/x?q=a b&c=$(true);d";
  EXPECT_TRUE(lumora::ShellOpen(url));
  EXPECT_TRUE(lumora::testing::Eventually([&] { return !ReadAll(log).empty(); }));
  EXPECT_EQ(ReadAll(log), "1|" + url);
  // Option-like text never reaches the opener.
  EXPECT_FALSE(lumora::ShellOpen("--version"));
  EXPECT_FALSE(lumora::ShellOpen(""));
  setenv("PATH", old_path.c_str(), 1);
}

// Each opener started is reaped once it has done its work.
TEST(ShellOpen, OpenersLeaveNoZombies) {
  const std::string bin = lumora::testing::TestRoot() + "/shellbin";
  const std::string log = lumora::testing::TestRoot() + "/opened.txt";
  mkdir(bin.c_str(), 0755);
  std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" >> " << log << "\n";
  chmod((bin + "/xdg-open").c_str(), 0755);
  const std::string old_path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);
  constexpr int kOpens = 10;
  for (int i = 0; i < kOpens; ++i)
    EXPECT_TRUE(lumora::ShellOpen("http://a.example/" + std::to_string(i)));
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_TRUE(lumora::testing::Eventually([&] {
    const std::string opened = ReadAll(log);
    return std::count(opened.begin(), opened.end(), '\n') == kOpens;
  }));
  auto openers = [] {
    int count = 0;
    for (const auto& c : lumora::testing::ChildProcesses()) count += c.name == "xdg-open";
    return count;
  };
  EXPECT_TRUE(lumora::testing::Eventually([&] { return openers() == 0; }))
      << openers() << " openers not reaped";
}

TEST(ShellOpen, ReplacedOpenerRecordsAndIsRestored) {
  std::string seen;
  EXPECT_FALSE(lumora::SetShellOpener([&](const std::string& url) {
    seen = url;
    return false;
  }));
  EXPECT_FALSE(lumora::ShellOpen("http://b.example/"));
  EXPECT_EQ(seen, "http://b.example/");
  EXPECT_TRUE(lumora::SetShellOpener(nullptr));
}

// Opening a file waits for the opener's verdict: a failure means no
// program took the file; success, or an opener still at work (running the
// program itself), means it is open.
TEST(ShellOpen, OpeningAFileTellsWhenNoProgramTookIt) {
  const std::string bin = lumora::testing::TestRoot() + "/shellbin";
  mkdir(bin.c_str(), 0755);
  const std::string old_path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  // The opener at work runs until the test lets it end, and says so.
  const std::string done = lumora::testing::TestRoot() + "/opener-done";
  const std::string ended = lumora::testing::TestRoot() + "/opener-ended";
  const std::string at_work =
      "while [ ! -e '" + done + "' ]; do /bin/sleep 0.05; done; : > '" + ended + "'";
  const struct {
    std::string opener;  // the script's body; "": no opener at all
    const char* path;
    uint32_t verdict_ms;
    lumora::OpenOutcome outcome;
  } kCases[] = {
      {"exit 0", "/x/a.pdf", 60000, lumora::OpenOutcome::kOpened},
      {"exit 3", "/x/a.pdf", 60000, lumora::OpenOutcome::kNoProgram},
      {"exit 4", "/x/a.pdf", 60000, lumora::OpenOutcome::kNoProgram},
      {at_work, "/x/a.pdf", 100, lumora::OpenOutcome::kOpened},
      {"exit 0", "-x.pdf", 60000, lumora::OpenOutcome::kNotStarted},
      {"", "/x/a.pdf", 60000, lumora::OpenOutcome::kNotStarted},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const auto& c = kCases[i];
    SCOPED_TRACE(c.opener);
    // Each opener in a folder of its own: the shell of one still starting
    // (past its verdict time on a busy machine) reads its script after the
    // next case has begun.
    const std::string folder = bin + "/" + std::to_string(i);
    mkdir(folder.c_str(), 0755);
    setenv("PATH", folder.c_str(), 1);
    if (!c.opener.empty()) {
      std::ofstream(folder + "/xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
      chmod((folder + "/xdg-open").c_str(), 0755);
    }
    EXPECT_EQ(lumora::ShellOpenFile(c.path, c.verdict_ms), c.outcome);
  }
  std::ofstream{done};
  EXPECT_TRUE(lumora::testing::Eventually([&] { return access(ended.c_str(), F_OK) == 0; }));
  setenv("PATH", old_path.c_str(), 1);
  // A replaced opener's answer counts at once.
  lumora::SetShellOpener([](const std::string&) { return false; });
  EXPECT_EQ(lumora::ShellOpenFile("/x/a.pdf", 300), lumora::OpenOutcome::kNotStarted);
  lumora::SetShellOpener([](const std::string&) { return true; });
  EXPECT_EQ(lumora::ShellOpenFile("/x/a.pdf", 300), lumora::OpenOutcome::kOpened);
  lumora::SetShellOpener(nullptr);
}

}  // namespace
