#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

using namespace std::string_literals;

TEST(Cp1252, EveryHighCharacterRoundTrips) {
  // Windows-1252 0x80-0xFF from their Unicode characters and back; the five
  // holes have none and the C1 controls are not Windows-1252.
  std::string out;
  static const uint32_t kHigh[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                   0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                   0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  for (uint32_t cp : kHigh) AppendCp1252(&out, cp);
  EXPECT_EQ(out,
            "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98"
            "\x99\x9A\x9B\x9C\x9E\x9F");
  for (unsigned byte = 1; byte < 0x100; ++byte) {
    const uint32_t cp = Cp1252ToUnicode(static_cast<unsigned char>(byte));
    if (cp == 0) continue;
    std::string back;
    AppendCp1252(&back, cp);
    EXPECT_EQ(back, std::string(1, static_cast<char>(byte))) << byte;
  }
  for (unsigned char hole : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Cp1252ToUnicode(hole), 0u);
  out.clear();
  for (uint32_t cp : {0x81u, 0x9Du, 0x100u, 0u, 0x1F600u}) AppendCp1252(&out, cp);
  EXPECT_EQ(out, "     ");
}

TEST(Cp1252, Utf8WithOneRuleForWhatDoesNotFit) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
      {"\xE2\x82\xAC 5", "\x80 5"},
      {"\xE4\xB8\xAD", " "},         // no room in the code page
      {"\xF0\x9F\x98\x80!", " !"},   // past U+FFFF
      {"\xE9t\xE9", " t "},          // Latin-1, not UTF-8
      {"\xC0\xAF", "  "},            // overlong '/'
      {"\xED\xA0\x80", "   "},       // a surrogate
      {"\xF4\x90\x80\x80", "    "},  // past U+10FFFF
      {"ab\xE2\x82", "ab  "},        // cut at the end
      {"\xE2\x82"
       "A",
       "  A"},           // cut before ASCII, which is kept
      {"a\0b"s, "a b"},  // NUL
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Utf8ToCp1252(c.in), c.out);
  }
}

TEST(Cp1252, Utf16PairsAndStrays) {
  const struct {
    std::string in;
    bool big_endian;
    std::string out;
  } cases[] = {
      {"c\0a\0f\0\xE9\0"s, false, "caf\xE9"},
      {"\0c\0a\0f\0\xE9"s, true, "caf\xE9"},
      {"\xAC\x20"s, false, "\x80"},
      {"\x3D\xD8\x00\xDE!\0"s, false, " !"},  // a surrogate pair is one character
      {"\x00\xDC!\0"s, false, " !"},          // a lone low surrogate
      {"a\0b"s, false, "a "},                 // an odd last byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(Utf16ToCp1252(c.in, c.big_endian), c.out);
  }
}

TEST(Cp1252, LooksLikeUtf8OnlyWhenWellFormedAndNotAscii) {
  EXPECT_TRUE(LooksLikeUtf8("caf\xC3\xA9"));
  EXPECT_FALSE(LooksLikeUtf8("plain"));
  EXPECT_FALSE(LooksLikeUtf8("caf\xE9"));
  EXPECT_FALSE(LooksLikeUtf8("\xC3\xA9\xC3"));
}

}  // namespace
}  // namespace lumora
