#include "platform/files/plain_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlainNamesTest, ANameOrPathThatCouldLeaveItsFolderIsRefused) {
  static const struct {
    std::string text;
    bool name;  // a plain file name
    bool path;  // a plain relative path
  } kCases[] = {
      {"a.txt", true, true},
      {"..a", true, true},
      {"a b", true, true},
      {"dir/a.txt", false, true},
      {"d1/d2/a", false, true},
      {"", false, false},
      {".", false, false},
      {"..", false, false},
      {"/", false, false},
      {"/a", false, false},
      {"a/", false, false},
      {"a//b", false, false},
      {"a/./b", false, false},
      {"a/../b", false, false},
      {"../a", false, false},
      {"a/..", false, false},
      {std::string("a\0b", 3), false, false},
      {std::string("d/a\0", 4), false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lumora::IsPlainFileName(c.text), c.name);
    EXPECT_EQ(lumora::IsPlainRelativePath(c.text), c.path);
  }
}

}  // namespace
