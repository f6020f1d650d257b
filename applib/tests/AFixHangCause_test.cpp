#include "applib/AFixHangCause.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/reg_helpers.h"
#include "platform/testing/test_root.h"

namespace {

constexpr char kProduct[] = "SOFTWARE\\Symantec\\Norton Utilities\\Norton Protection";

void Install() {
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, kProduct, &k));
  const BYTE version[2] = {2, 0};
  RegSetValueEx(k, "Version", 0, REG_BINARY, version, 2);
  RegCloseKey(k);
}

std::string Rule(char drive, const char* value) {
  CString text;
  GetRegValue(ANUProtectUpdate::RulesKey(drive), value, text);
  return text.str();
}

class AFixHangCauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = lumora::testing::TestRoot();
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("PATH", (root + "/bin").c_str(), 1);
  }
};

TEST_F(AFixHangCauseTest, DrivePathGetsOneWildcardRuleOnce) {
  Install();
  EXPECT_STREQ(ANUProtectUpdate::RulesKey('c'),
               "SOFTWARE\\Symantec\\Norton Utilities\\Norton Protection\\Drive C:\\Rules");
  EXPECT_TRUE(ANUProtectUpdate("c:\\Data\\Cache", NU_DRIVE_DIR_ONLY).Added());
  EXPECT_EQ(Rule('C', "DirOnlyExc"), "c:\\Data\\Cache\\*");
  // Again, in another case: nothing written.
  EXPECT_FALSE(ANUProtectUpdate("C:\\DATA\\CACHE\\", NU_DRIVE_DIR_ONLY).Added());
  EXPECT_EQ(Rule('C', "DirOnlyExc"), "c:\\Data\\Cache\\*");
  // A second folder is appended; a folder with subfolders goes to its own value.
  EXPECT_TRUE(ANUProtectUpdate("c:\\Other", NU_DRIVE_DIR_ONLY).Added());
  EXPECT_EQ(Rule('C', "DirOnlyExc"), "c:\\Data\\Cache\\*;c:\\Other\\*");
  EXPECT_TRUE(ANUProtectUpdate("c:\\Index", NU_DRIVE_DIR_PLUS).Added());
  EXPECT_EQ(Rule('C', "DirPlusExc"), "c:\\Index\\*");
}

TEST_F(AFixHangCauseTest, NoRuleWithoutTheProductOrADriveLetter) {
  SetRegValue((std::string(kProductRoot) + "\\Brindo").c_str(), "IndexDirectory",
              CString("/home/u/index"));
  // Not installed: no rule, even for a drive path.
  EXPECT_FALSE(ANUProtectUpdate("c:\\Data", NU_DRIVE_DIR_ONLY).Added());
  EXPECT_EQ(fixNortonHang("c:\\Data", 1), 0);
  EXPECT_EQ(Rule('C', "DirPlusExc"), "");
  Install();
  static const char* const kPaths[] = {"", "/home/u/docs", "\\\\server\\share", "c"};
  for (const char* path : kPaths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ANUProtectUpdate(path, NU_DRIVE_DIR_PLUS).Added());
  }
  // Linux folders: the folder, the index folder and the caches give none.
  EXPECT_EQ(fixNortonHang("/home/u/docs", 1), 0);
  EXPECT_EQ(fixNortonHang(nullptr, 0), 0);
  EXPECT_EQ(Rule('/', "DirPlusExc"), "");
  // A drive path given to the export is added.
  EXPECT_EQ(fixNortonHang("d:\\work", 0), 1);
  EXPECT_EQ(Rule('D', "DirPlusExc"), "d:\\work\\*");
}

}  // namespace
