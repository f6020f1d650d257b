#include "platform/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

// The code page's rule lowers its capitals, and only those; the ASCII rule
// leaves every byte above 0x7F as it came (a path's UTF-8 among them).
TEST(TextCase, EachRuleLowersItsOwnLetters) {
  static const struct {
    unsigned char byte;
    unsigned char cp1252;
    unsigned char ascii;
  } kCases[] = {
      {'A', 'a', 'a'},    {'Z', 'z', 'z'},    {'a', 'a', 'a'},    {'@', '@', '@'},
      {'[', '[', '['},    {0xC0, 0xE0, 0xC0}, {0xC9, 0xE9, 0xC9}, {0xD6, 0xF6, 0xD6},
      {0xD7, 0xD7, 0xD7}, {0xD8, 0xF8, 0xD8}, {0xDE, 0xFE, 0xDE}, {0xDF, 0xDF, 0xDF},
      {0xE9, 0xE9, 0xE9}, {0x8A, 0x9A, 0x8A}, {0x8C, 0x9C, 0x8C}, {0x9F, 0xFF, 0x9F},
      {0x8E, 0x8E, 0x8E}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}, {0x80, 0x80, 0x80},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Cp1252Lower(static_cast<char>(c.byte)), static_cast<char>(c.cp1252));
    EXPECT_EQ(AsciiLower(static_cast<char>(c.byte)), static_cast<char>(c.ascii));
  }
  EXPECT_EQ(Cp1252Lower("\xC9T\xC9 \xD7 Caf\xC9"), "\xE9t\xE9 \xD7 caf\xE9");
  EXPECT_EQ(AsciiLower("Content-Type: \xC3\x89T\xC3\x89"), "content-type: \xC3\x89t\xC3\x89");
}

TEST(TextCase, AsciiEqualNoCaseComparesWholeTexts) {
  EXPECT_TRUE(AsciiEqualNoCase("IPM.Activity", "ipm.ACTIVITY"));
  EXPECT_TRUE(AsciiEqualNoCase("", ""));
  EXPECT_FALSE(AsciiEqualNoCase("ipm", "ipm."));
  EXPECT_FALSE(AsciiEqualNoCase("\xC9", "\xE9"));
}

}  // namespace
}  // namespace lumora
