#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

TEST(PathsTest, FoldersLiveUnderTheRootWithPrivateMode) {
  const std::string& root = testing::TestRoot();
  EXPECT_EQ(root, RootDir());
  EXPECT_EQ(root + "/run", RuntimeDir());
  EXPECT_EQ(root + "/settings.db", SettingsPath());
  struct stat st;
  ASSERT_EQ(0, stat(RuntimeDir().c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
}

TEST(PathsTest, RuntimeFolderFollowsXdgRuntimeDir) {
  std::string xdg = testing::TestRoot() + "/xdg";
  setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
  EXPECT_EQ(xdg + "/lumora", RuntimeDir());
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace lumora
