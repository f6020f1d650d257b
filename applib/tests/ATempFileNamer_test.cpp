#include "applib/ATempFileNamer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "applib/ARegEdit.h"
#include "common/reg_helpers.h"
#include "platform/testing/test_root.h"

namespace {

namespace fs = std::filesystem;

unsigned CounterOf(const CString& name, size_t prefix_end) {
  return static_cast<unsigned>(std::stoul(name.str().substr(prefix_end, 5)));
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(ATempFileNamerTest, DefaultNamesLiveInOtherUnderBasePath) {
  const std::string base = lumora::testing::TestRoot() + "/base";
  fs::create_directories(base);
  ARegEdit(kProductRoot, HKEY_LOCAL_MACHINE, 1)["BasePath"] = CString(base);
  ATempFileNamer namer;
  ASSERT_TRUE(namer.IsEnabled());
  EXPECT_EQ(base + "/other/", namer.Directory().str());
  EXPECT_EQ(0700u, static_cast<unsigned>(fs::status(base + "/other").permissions()) & 0777);

  const CString first = namer;
  const size_t prefix_end = namer.Directory().str().size() + 2;
  EXPECT_EQ(namer.Directory().str() + "lm", first.str().substr(0, prefix_end));
  EXPECT_EQ(".tmp", first.str().substr(first.str().size() - 4));
  EXPECT_EQ(prefix_end + 5 + 4, first.str().size());
  EXPECT_TRUE(fs::is_regular_file(first.str()));
  EXPECT_EQ(0600u, static_cast<unsigned>(fs::status(first.str()).permissions()) & 0777);
  // The counter advances even when the caller drops the file.
  fs::remove(first.str());
  const CString second = namer;
  EXPECT_EQ(CounterOf(first, prefix_end) + 1, CounterOf(second, prefix_end));
}

TEST(ATempFileNamerTest, NamesTakenElsewhereAreSkipped) {
  const std::string dir = lumora::testing::TestRoot() + "/tmpdir";
  ATempFileNamer namer(dir.c_str(), "pre", "");
  ASSERT_TRUE(namer.IsEnabled());
  EXPECT_EQ(dir + "/", namer.Directory().str());
  const CString first = namer.NewTempfile();
  const size_t prefix_end = dir.size() + 1 + 3;
  const unsigned n = CounterOf(first, prefix_end);
  // Another process took the next two names, one through a link.
  char name[64];
  std::snprintf(name, sizeof name, "/pre%.5u.tmp", n + 1);
  Touch(dir + name);
  std::snprintf(name, sizeof name, "/pre%.5u.tmp", n + 2);
  fs::create_symlink(dir + "/elsewhere", dir + name);
  const CString next = namer.NewTempfile();
  EXPECT_EQ(n + 3, CounterOf(next, prefix_end));
  EXPECT_FALSE(fs::exists(dir + "/elsewhere"));
}

TEST(ATempFileNamerTest, ThreadsNeverShareAName) {
  const std::string dir = lumora::testing::TestRoot() + "/threads";
  ATempFileNamer namer(dir.c_str(), "t", "tmp");
  std::vector<std::vector<std::string>> names(4);
  std::vector<std::thread> threads;
  for (auto& list : names)
    threads.emplace_back([&namer, &list] {
      for (int i = 0; i < 50; ++i) list.push_back(namer.NewTempfile().str());
    });
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& list : names) all.insert(list.begin(), list.end());
  EXPECT_EQ(200u, all.size());
  EXPECT_EQ(0u, all.count(""));
}

TEST(ATempFileNamerTest, CleanupRemovesOnlyOwnFiles) {
  const std::string dir = lumora::testing::TestRoot() + "/clean";
  ATempFileNamer namer(dir.c_str(), "lm", "tmp");
  namer.NewTempfile();
  namer.NewTempfile();
  Touch(dir + "/lm99999.tmp");
  Touch(dir + "/lmabcde.tmp");  // not a name of ours
  Touch(dir + "/lm0001.tmp");
  Touch(dir + "/xx00001.tmp");
  Touch(dir + "/lm00001.txt");
  fs::create_directory(dir + "/lm88888.tmp");
  const std::string outside = lumora::testing::TestRoot() + "/keep.txt";
  Touch(outside);
  fs::create_symlink(outside, dir + "/lm77777.tmp");

  EXPECT_EQ(3, namer.Cleanup());
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
  EXPECT_EQ((std::set<std::string>{"lmabcde.tmp", "lm0001.tmp", "xx00001.tmp", "lm00001.txt",
                                   "lm88888.tmp", "lm77777.tmp"}),
            left);
  EXPECT_TRUE(fs::exists(outside));
}

TEST(ATempFileNamerTest, UnusableFolderGivesNoNames) {
  const std::string file = lumora::testing::TestRoot() + "/plainfile";
  Touch(file);
  ATempFileNamer namer(file.c_str(), "lm", "tmp");
  EXPECT_FALSE(namer.IsEnabled());
  EXPECT_EQ("", namer.NewTempfile().str());
  EXPECT_EQ(0, namer.Cleanup());
  ATempFileNamer deep((lumora::testing::TestRoot() + "/a/b/c").c_str(), "lm", "tmp");
  EXPECT_FALSE(deep.IsEnabled());
}

}  // namespace
