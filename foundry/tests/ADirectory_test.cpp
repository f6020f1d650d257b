#include "foundry/ADirectory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/files/paths.h"
#include "platform/testing/test_root.h"

namespace {

TEST(ADirectoryTest, JoinAndExistence) {
  const std::string root = lumora::testing::TestRoot();
  EXPECT_EQ(CString("/a/b"), (ADirectory("/a") ^ "b").Path());
  EXPECT_TRUE(ADirectory(root.c_str()).ExistsAsDirectory());
  std::ofstream(root + "/file") << "x";
  EXPECT_TRUE((ADirectory(root.c_str()) ^ "file").ExistsAsDirectory());  // a file counts
  EXPECT_FALSE((ADirectory(root.c_str()) ^ "none").ExistsAsDirectory());
  EXPECT_FALSE(ADirectory().ExistsAsDirectory());
}

TEST(ADirectoryTest, WellKnownFoldersComeFromTheEnvironment) {
  struct Case {
    const char* name;
    const char* home;
    const char* xdg_desktop;
    const char* xdg_data;
    const char* desktop;
    const char* programs;
  } cases[] = {
      {"home only", "/h", nullptr, nullptr, "/h/Desktop", "/h/.local/share/applications"},
      {"xdg", "/h", "/d", "/x", "/d", "/x/applications"},
      {"nothing", nullptr, nullptr, nullptr, "", ""},
      {"empty home", "", nullptr, nullptr, "", ""},
  };
  auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set("HOME", c.home);
    set("XDG_DESKTOP_DIR", c.xdg_desktop);
    set("XDG_DATA_HOME", c.xdg_data);
    EXPECT_EQ(CString(c.desktop), AdirDesktop().Path());
    EXPECT_EQ(CString(c.programs), AdirTaskBarProgs().Path());
  }
  EXPECT_EQ(CString(lumora::DefaultAppDir()), AdirSystem32().Path());
}

}  // namespace
