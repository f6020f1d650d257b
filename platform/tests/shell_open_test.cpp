// The system's opener runs xdg-open with the URL as its one argument; a
// replaced opener gets every URL instead.
#include "platform/shell_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace
