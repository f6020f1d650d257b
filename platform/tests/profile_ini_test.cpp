// Profile files: values by case-insensitive names, defaults, cut buffers
// and the section and key lists.
#include "platform/shell/profile_ini.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

std::string WriteProfile(const std::string& text) {
  const std::string path = testing::TestRoot() + "/profile.ini";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string Get(const char* section, const char* key, const char* fallback, const std::string& file,
                DWORD size = 260, DWORD* copied = nullptr) {
  std::string buffer(size, 'x');
  const DWORD n =
      GetPrivateProfileString(section, key, fallback, buffer.data(), size, file.c_str());
  if (copied != nullptr) *copied = n;
  return std::string(buffer.data(), n);
}

TEST(ProfileIniTest, ValuesByNameWithoutRegardToCase) {
  const std::string file = WriteProfile(
      "; a comment\r\n"
      "[General]\r\nStartWithLastProfile=1\r\n\r\n"
      "[Profile0]\r\nName = default \r\nIsRelative=1\r\nPath=\"abc.default\"\r\n"
      "Name=second\r\n"
      "[settings]\nAutoReceiveAttachmentsDirectory=/mail/Attach\n"
      "[Profile0]\nDefault=1\n");
  const struct {
    const char* section;
    const char* key;
    const char* fallback;
    std::string expected;
  } kCases[] = {
      {"Profile0", "name", "", "default"},      // blanks dropped; the first of two counts
      {"PROFILE0", "Path", "", "abc.default"},  // quotes dropped
      {"Profile0", "Default", "", "1"},         // a section met again adds to it
      {"Settings", "AutoReceiveAttachmentsDirectory", "", "/mail/Attach"},
      {"Profile0", "Missing", "/fallback", "/fallback"},
      {"Nowhere", "Name", nullptr, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(c.section, c.key, c.fallback, file), c.expected);
  }
}

TEST(ProfileIniTest, LongValuesAreCutToTheBuffer) {
  const std::string value(300, 'a');
  const std::string file = WriteProfile("[Settings]\nDir=" + value + "\n");
  DWORD copied = 0;
  EXPECT_EQ(Get("Settings", "Dir", "", file, 260, &copied), value.substr(0, 259));
  EXPECT_EQ(copied, 259u);
  // A missing file gives the default.
  EXPECT_EQ(Get("Settings", "Dir", "/d", testing::TestRoot() + "/none.ini"), "/d");
}

TEST(ProfileIniTest, ListsSectionsAndKeys) {
  const std::string file = WriteProfile("[Install4F96]\nDefault=p/x\n[Profile0]\nPath=a\nName=b\n");
  EXPECT_EQ(ProfileSections(file), (std::vector<std::string>{"Install4F96", "Profile0"}));
  EXPECT_EQ(ProfileKeys(file, "profile0"), (std::vector<std::string>{"Path", "Name"}));
  EXPECT_EQ(Get(nullptr, nullptr, "", file), std::string("Install4F96\0Profile0\0", 21));
  EXPECT_EQ(Get("Profile0", nullptr, "", file), std::string("Path\0Name\0", 10));
  // Cut: size - 2 bytes and two NULs.
  EXPECT_EQ(Get(nullptr, nullptr, "", file, 8), std::string("Instal", 6));
}

}  // namespace
}  // namespace lumora
