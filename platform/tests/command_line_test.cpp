#include "platform/kernel/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsByTheQuoteAndBackslashRules) {
  static const struct {
    const char* line;
    Args args;
  } kCases[] = {
      {"", {}},
      {"  -safull\t-x  ", {"-safull", "-x"}},
      {"-p \"a b\" \"\"", {"-p", "a b", ""}},
      {"a\"b c\"d", {"ab cd"}},
      {"a\\\"b", {"a\"b"}},                         // a\"b
      {"a\\\\\"b c\"", {"a\\b c"}},                 // a\\"b c": two backslashes, the quote acts
      {"a\\\\\\\"b", {"a\\\"b"}},                   // a\\\"b
      {"C:\\dir\\ x\\\\", {"C:\\dir\\", "x\\\\"}},  // no quote after: as they stand
      {"\"unended b", {"unended b"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.args);
  }
  EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

// Whatever the arguments hold, they come back as they went.
TEST(CommandLine, JoinedArgumentsSplitBackUnchanged) {
  static const Args kCases[] = {
      {"-setup", "my folder"},
      {""},
      {"a\"b", "\"", "\"\""},
      {"x\\", "x\\\\", "a b\\", "\\\"", "\\\\\"", "\\"},
      {"--path=/tmp/a\" -evil", "\t", "two  blanks"},
      {"q\"", "\"q", " \" "},
  };
  for (const Args& args : kCases) {
    const std::string line = JoinCommandLine(args);
    SCOPED_TRACE(line);
    EXPECT_EQ(SplitCommandLine(line.c_str()), args);
  }
  EXPECT_EQ(JoinCommandLine({"-setup", "my folder", "", "a\"b"}),
            "-setup \"my folder\" \"\" \"a\\\"b\"");
}

}  // namespace
}  // namespace lumora
