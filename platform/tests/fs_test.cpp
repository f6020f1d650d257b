#include "platform/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

TEST(FsTest, StatPathKinds) {
  const std::string root = testing::TestRoot();
  std::ofstream(root + "/f") << "x";
  EXPECT_EQ(PathKind::kFile, StatPath(root + "/f"));
  EXPECT_EQ(PathKind::kDirectory, StatPath(root));
  EXPECT_EQ(PathKind::kMissing, StatPath(root + "/none"));
  EXPECT_EQ(PathKind::kMissing, StatPath(""));
}

TEST(FsTest, IsFileLockedSeesAnotherDescriptionsLock) {
  const std::string path = testing::TestRoot() + "/lock";
  std::ofstream(path) << "x";
  EXPECT_FALSE(IsFileLocked(path));
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, flock(fd, LOCK_SH));
  EXPECT_TRUE(IsFileLocked(path));
  close(fd);
  EXPECT_FALSE(IsFileLocked(path));
  EXPECT_FALSE(IsFileLocked(path + "-missing"));
}

TEST(FsTest, CurrentDirAndModule) {
  char buf[4096];
  ASSERT_NE(nullptr, getcwd(buf, sizeof buf));
  EXPECT_EQ(buf, CurrentDir());
  std::string exe = ModuleFileName(nullptr);
  EXPECT_NE(std::string::npos, exe.find("platform_tests"));
}

}  // namespace
}  // namespace lumora
