// Tests for the agents' attribute-name list: what the writer lays out, the
// decoder reads back, and a damaged list yields no byte from outside it.
#include "common/agent_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AgentAttributesTest, WrittenListDecodesLowerCased) {
  const char* const names[] = {"Author", "subject", ""};
  uint32_t needed = 0, count = 0;
  std::vector<char> buffer(64);
  ASSERT_TRUE(WriteAttributeNames(names, 3, buffer.data(), 64, &needed, &count));
  EXPECT_EQ(needed, 4u * 3 + 7 + 8 + 1);
  EXPECT_EQ(DecodeAttributeNames(buffer.data(), needed, count),
            (std::vector<std::string>{"author", "subject", ""}));
}

TEST(AgentAttributesTest, DamagedListsReadNothingOutside) {
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t count;
    std::vector<std::string> expected;
  };
  using std::string_literals::operator""s;
  const Case cases[] = {
      {"worked bytes", "\x08\0\0\0\x0b\0\0\0Ab\0cd\0"s, 2, {"ab", "cd"}},
      {"offset past the end is skipped", "\x08\0\0\0\xff\0\0\0ab\0"s, 2, {"ab"}},
      {"name without its NUL ends at the buffer", "\x04\0\0\0abc"s, 1, {"abc"}},
      {"table longer than the buffer", "\x04\0\0\0ab\0"s, 2, {}},
      {"no names", ""s, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeAttributeNames(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.count),
              c.expected);
  }
}

}  // namespace
