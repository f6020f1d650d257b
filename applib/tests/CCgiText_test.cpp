#include "applib/CCgiText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CCgiTextTest, Encodes) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"a b-c", "a+b%2dc"},       {"100%", "100%25"}, {"x_y.z*", "x%5fy%2ez%2a"},
      {"caf\xE9", "caf%e9"},      {"", ""},           {std::string("a\0b", 3), "a%00b"},
      {"\xFF\x80~", "%ff%80%7e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(c.out, CCgiText::GetEncodedText(CString(std::string(c.in))).str());
    // The starting size only guides the buffer.
    EXPECT_EQ(c.out, CCgiText::GetEncodedText(CString(std::string(c.in)), 1).str());
    EXPECT_EQ(c.out, CCgiText::GetEncodedText(CString(std::string(c.in)), 4096).str());
  }
}

TEST(CCgiTextTest, Decodes) {
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"a+b%2Dc", "a b-c"},
      {"a+b%2dc", "a b-c"},
      {"x%4", "x@"},  // a missing digit counts as 0
      {"%zz1", std::string("\0"
                           "1",
                           2)},  // refused below
      {"%e9t%E9", "\xE9t\xE9"},
      {"%g1", "\x01"},  // a non-digit counts as 0
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string expected = c.out.find('\0') == std::string::npos ? c.out : "";
    EXPECT_EQ(expected, CCgiText::GetDecodedText(c.in).str());
  }
}

TEST(CCgiTextTest, TextWithNulIsRefused) {
  for (const char* in : {"file.txt%00.html", "%00", "abc%", "%0", "a%0g"}) {
    SCOPED_TRACE(in);
    EXPECT_EQ("", CCgiText::GetDecodedText(in).str());
  }
}

TEST(CCgiTextTest, RoundTripsEveryByteButNul) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(all, CCgiText::GetDecodedText(CCgiText::GetEncodedText(CString(all))).str());
}

}  // namespace
