#include "platform/files/stdio_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

TEST(UniqueFileTest, WritesReachTheFileWhenClosed) {
  const std::string path = testing::TestRoot() + "/out.txt";
  UniqueFile file = OpenFile(path, "w");
  ASSERT_TRUE(file);
  fputs("written", file.get());
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file);
  EXPECT_TRUE(file.Close());  // nothing left to close
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(text.str(), "written");
}

// A buffered write that fails only when flushed shows in Close's answer.
TEST(UniqueFileTest, CloseReportsAWriteThatCannotReachTheFile) {
  UniqueFile file = OpenFile("/dev/full", "w");
  if (!file) GTEST_SKIP() << "no /dev/full";
  fputs("lost", file.get());
  EXPECT_FALSE(file.Close());
}

TEST(UniqueFileTest, MissingFileGivesNoStream) {
  EXPECT_FALSE(OpenFile(testing::TestRoot() + "/missing/none", "r"));
}

}  // namespace
}  // namespace lumora
