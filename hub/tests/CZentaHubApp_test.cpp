// Tests of the toolbar program's paths and temporary names.

#include "hub/CZentaHubApp.h"

#include <gtest/gtest.h>

#include <string>

#include "common/reg_helpers.h"

namespace {

TEST(CZentaHubAppTest, PathsAndTemporaryNames) {
  CZentaHubApp app;
  CString path;
  EXPECT_TRUE(app.GetAppPath(path));
  EXPECT_STREQ(".", path);
  SetRegValue(kProductRoot, "BasePath", CString("/data/base"));
  EXPECT_TRUE(app.GetBasePath(path));
  EXPECT_STREQ("/data/base", path);

  CString folder, name;
  ASSERT_TRUE(app.GetTempDirectory(folder));
  ASSERT_TRUE(app.NewTempFileName(name));
  const std::string n = name.str();
  ASSERT_EQ(0u, n.find(folder.str() + "LMTrovix"));
  EXPECT_EQ(".htm", n.substr(n.size() - 4));
  EXPECT_EQ(nullptr, app.GetPlugIn(8));
  EXPECT_EQ(nullptr, app.GetPlugIn(9));
}

}  // namespace
