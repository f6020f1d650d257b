#include "foundry/AFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "platform/mfc/CFile.h"
#include "platform/testing/test_root.h"

namespace {

TEST(AFileTest, ExistsOnlyForFiles) {
  const std::string root = lumora::testing::TestRoot();
  std::ofstream(root + "/f.txt") << "x";
  struct Case {
    std::string path;
    int exists;
  } cases[] = {{root + "/f.txt", 1}, {root, 0}, {root + "/missing", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.exists, AFile(CString(c.path)).Exists());
  }
  std::string text = root + "/f.txtGARBAGE";
  EXPECT_EQ(1, AFile(text.c_str(), static_cast<int>(root.size()) + 6).Exists());
  EXPECT_EQ(CString("ab"), AFile("ab", 10).Path());  // never past the text's end
}

TEST(AFileTest, IsLockedOnlyWhileAnotherHolderLocksTheFile) {
  const std::string path = lumora::testing::TestRoot() + "/locked";
  std::ofstream(path) << "x";
  EXPECT_EQ(0, AFile(CString(path)).IsLocked());
  EXPECT_EQ(0, AFile(CString(path + "-missing")).IsLocked());
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, flock(fd, LOCK_SH));
  EXPECT_EQ(1, AFile(CString(path)).IsLocked());
  close(fd);
  EXPECT_EQ(0, AFile(CString(path)).IsLocked());
}

}  // namespace
