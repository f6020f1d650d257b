#include "platform/dir_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/testing/test_root.h"
#include "platform/user_name.h"

namespace lumora {
namespace {

TEST(DirWalk, ListsSortedWithKindsFollowingLinks) {
  const std::string dir = testing::TestRoot() + "/w";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  std::ofstream(dir + "/b.txt") << "x";
  ASSERT_EQ(symlink("sub", (dir + "/a-link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::vector<DirEntry> entries;
  ASSERT_EQ(ListDirectory(dir, &entries), 0);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].name, "a-link");
  EXPECT_EQ(entries[0].kind, EntryKind::kDirectory);
  EXPECT_EQ(entries[1].kind, EntryKind::kFile);
  EXPECT_EQ(entries[2].kind, EntryKind::kMissing);
  EXPECT_EQ(entries[3].kind, EntryKind::kOther);
  EXPECT_EQ(entries[4].name, "sub");
  EXPECT_EQ(ProbeRead(dir + "/fifo"), EINVAL);  // never blocks
  EXPECT_EQ(ProbeRead(dir + "/b.txt"), 0);
  EXPECT_EQ(ProbeRead(dir + "/none"), ENOENT);
  EXPECT_EQ(RealPath(dir + "/a-link"), RealPath(dir + "/sub"));
  EXPECT_NE(ListDirectory(dir + "/b.txt", &entries), 0);
}

TEST(DirWalk, PrivacyAndTempFiles) {
  const std::string dir = testing::TestRoot() + "/p";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  EXPECT_TRUE(IsPrivateToUser(dir));
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  EXPECT_FALSE(IsPrivateToUser(dir));
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  auto a = MakeTempFile(dir, "t");
  auto b = MakeTempFile(dir, "t");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->path, b->path);
  EXPECT_TRUE(IsPrivateToUser(a->path));
  EXPECT_EQ(UserName(0), "root");
}

}  // namespace
}  // namespace lumora
