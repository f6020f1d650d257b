#include "index/format/dataset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

using testing::FaultOf;
using testing::NewDir;
using testing::ReadBytes;
using testing::WriteBytes;

int CountLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(Dataset, NewIndexFileForTwentyBucketsAndSixteenTiers) {
  std::string dir = NewDir("i");
  int create = 1;
  auto ds = ReadDatasetFile(dir + "/dataset", &create, 20, 16);
  ASSERT_TRUE(ds);
  EXPECT_EQ(create, 1);
  std::string text = ReadBytes(dir + "/dataset");
  EXPECT_EQ(CountLines(text), 342);
  EXPECT_EQ(ds->lines.size(), 342u);
  struct {
    int line;
    const char* text;
  } cases[] = {
      {1, "#name:index|data|locmap|param:value:tier(int):bucket(int):locmap"},
      {2, "ind_Aa:index::0:-1:"},
      {3, "ind_Ab:index::0:0:"},
      {21, "ind_At:index::0:18:"},
      {22, "ind_Ba:index::1:-1:"},
      {41, "ind_Bt:index::1:-1:"},
      {321, "ind_Pt:index::15:-1:"},
      {322, "dat_A:data::0:-1:"},
      {341, "dat_T:data::0:-1:"},
      {342, "locmap:locmap::0:-1:"},
  };
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(lines[c.line - 1], c.text);
  }
  // The text round-trips through the writer.
  EXPECT_EQ(FormatDataset(*ds), text);
}

TEST(Dataset, TierAndBucketCountsFromTheEnvironment) {
  struct {
    const char* ntiers;
    int tiers_arg;
    int buckets_arg;
    int expect_lines;  // header + tiers * buckets + 20 + 1
  } cases[] = {
      {"2", 0, 3, 1 + 4 * 3 + 21},    // never fewer than 4 tiers
      {"abc", 0, 3, 1 + 6 * 3 + 21},  // not a number: default 6
      {nullptr, 5, 2, 1 + 5 * 2 + 21},
      {"7", 2, 1, 1 + 7 * 1 + 21},  // written as asked; the open refuses it
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    if (c.ntiers)
      setenv("QE4_NTIERS", c.ntiers, 1);
    else
      unsetenv("QE4_NTIERS");
    std::string dir = NewDir("e" + std::to_string(n++));
    int create = 1;
    ASSERT_TRUE(ReadDatasetFile(dir + "/dataset", &create, c.buckets_arg, c.tiers_arg));
    EXPECT_EQ(CountLines(ReadBytes(dir + "/dataset")), c.expect_lines);
  }
  unsetenv("QE4_NTIERS");
  std::string dir = NewDir("e" + std::to_string(n - 1));
  uint32_t v;
  EXPECT_EQ(FaultOf([&] { qe4_close(qe4_open(dir, &v, 0, 0)); }), kFaultCorrupt);
}

TEST(Dataset, RewriteKeepsCommentsAndDropsUnknownKinds) {
  std::string dir = NewDir("i");
  WriteBytes(dir + "/dataset",
             "  # indented comment\r\n"
             "x:param:1:0:0:\n"
             "weird:thing::0:0:\n"
             "\n"
             "ind_Aa:index::0:-1:locmap,other\n"
             "maxloc:param:$:0:0:\n");
  int create = 0;
  auto ds = ReadDatasetFile(dir + "/dataset", &create, 0, 0);
  ASSERT_TRUE(ds);
  EXPECT_EQ(create, 0);
  EXPECT_EQ(TextToLocation(*GetParameter(*ds, "maxloc")), kNoLocation);
  EXPECT_TRUE(ds->lines[2].locmap);
  SetParameter(ds.get(), "version", "3");
  ASSERT_EQ(WriteDatasetFile(*ds), 0);
  EXPECT_EQ(ReadBytes(dir + "/dataset"),
            "  # indented comment\r\n"
            "version:param:3:0:0:\n"
            "x:param:1:0:0:\n"
            "ind_Aa:index::0:-1:locmap\n"
            "maxloc:param:$:0:0:\n");
  // The previous generation is kept beside it.
  EXPECT_NE(ReadBytes(dir + "/dataset.old").find("weird:thing"), std::string::npos);
}

TEST(Dataset, MissingFileIsRestoredFromTheOldCopy) {
  std::string dir = NewDir("i");
  WriteBytes(dir + "/dataset.old", "version:param:9:0:0:\n");
  int create = 1;
  auto ds = ReadDatasetFile(dir + "/dataset", &create, 0, 0);
  ASSERT_TRUE(ds);
  EXPECT_EQ(create, 0);
  EXPECT_EQ(*GetParameter(*ds, "version"), "9");
  EXPECT_EQ(ReadBytes(dir + "/dataset"), "version:param:9:0:0:\n");
  create = 0;
  EXPECT_FALSE(ReadDatasetFile(dir + "/none", &create, 0, 0));
}

TEST(Dataset, EntriesOutsideTheFolderAreRefusedAndNeverRemoved) {
  std::string root = NewDir("r");
  std::string dir = NewDir("r/i");
  WriteBytes(root + "/victim", "keep");
  WriteBytes(dir + "/ind_Aa", "x");
  WriteBytes(dir + "/dataset",
             "../victim:data::0:-1:\n"
             "/etc/passwd:index::0:-1:\n"
             "ind_Aa:index::0:-1:\n"
             "version:param:1:0:0:\n");
  WriteBytes(dir + "/dataset.old", "old");
  uint32_t v;
  EXPECT_EQ(FaultOf([&] { qe4_open_existing(dir, &v); }), kFaultCorrupt);
  int create = 0;
  auto ds = ReadDatasetFile(dir + "/dataset", &create, 0, 0);
  EXPECT_FALSE(IsPlainComponentName("../victim"));
  EXPECT_FALSE(IsPlainComponentName(".."));
  EXPECT_TRUE(IsPlainComponentName("dat_A"));
  WriteBytes(dir + "/version", "a parameter's name, not a file");
  EXPECT_EQ(RemoveIndexFiles(*ds, dir), 0);
  EXPECT_EQ(ReadBytes(root + "/victim"), "keep");
  EXPECT_EQ(ReadBytes(dir + "/version"), "a parameter's name, not a file");
  EXPECT_EQ(ReadBytes(dir + "/ind_Aa"), "");
  EXPECT_EQ(ReadBytes(dir + "/dataset.old"), "");
  EXPECT_EQ(ReadBytes(dir + "/dataset"), "");
}

}  // namespace
}  // namespace lumora::idx
