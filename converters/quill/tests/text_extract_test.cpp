#include "converters/quill/text_extract.h"

#include <gtest/gtest.h>

#include <string>

#include "converters/quill/rtf_text.h"

namespace quill {
namespace {

using namespace std::string_literals;

TEST(text_extract, RecognisesByContentAndConvertsToCp1252) {
  static const struct {
    const char* name;
    std::string input;
    DocumentFormat format;
    std::string text;
  } kCases[] = {
      {"ascii", "plain words\r\n", DocumentFormat::kPlainText, "plain words\r\n"},
      {"empty", "", DocumentFormat::kPlainText, ""},
      {"utf-8 without mark", "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD", DocumentFormat::kPlainText,
       "caf\xE9 \x80  "},
      {"utf-8 with mark", "\xEF\xBB\xBFna\xC3\xAFve", DocumentFormat::kPlainText, "na\xEFve"},
      {"utf-8 mark, malformed byte",
       "\xEF\xBB\xBF"
       "a\xC3z",
       DocumentFormat::kPlainText, "a z"},
      {"utf-16le",
       "\xFF\xFE"
       "h\0\xE9\0\xAC\x20"s,
       DocumentFormat::kPlainText, "h\xE9\x80"},
      {"utf-16be", "\xFE\xFF\0h\0\xE9\x4E\x2D"s, DocumentFormat::kPlainText, "h\xE9 "},
      {"utf-16le pair and odd byte",
       "\xFF\xFE"
       "\x3D\xD8\x00\xDE"
       "a\0b"s,
       DocumentFormat::kPlainText, " a "},
      {"cp1252 stays", "Gr\xFC\xDF \x80 5", DocumentFormat::kPlainText, "Gr\xFC\xDF \x80 5"},
      {"html",
       "<!DOCTYPE html><html><head><title>T</title><style>p{}</style></head>"
       "<body><p>Hello &amp; caf&#233;</p><script>var x;</script></body></html>",
       DocumentFormat::kHtml, "T Hello & caf\xE9 "},
      {"html after blanks", "\n  <HTML><body>x</body></HTML>", DocumentFormat::kHtml, "x "},
      {"utf-16 html", "\xFF\xFE<\0b\0o\0d\0y\0>\0\xE9\0"s, DocumentFormat::kHtml, "\xE9"},
      {"a tag later in text is not html", "a < b and <i>c</i>", DocumentFormat::kPlainText,
       "a < b and <i>c</i>"},
      {"rtf",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator X;}\\f0 Hello\\par "
       "caf\\'e9 \\u8364?x\\tab y\\{z\\}}",
       DocumentFormat::kRtf, "Hello\r\ncaf\xE9 \x80x\ty{z}"},
      {"binary with nul",
       "\x7F"
       "ELF\x02\x01\x01\0\0\0text"s,
       DocumentFormat::kUnknown, ""},
      {"binary controls", std::string(200, '\x01') + "abc", DocumentFormat::kUnknown, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Extraction x = ExtractText(c.input);
    EXPECT_STREQ(FormatName(x.format), FormatName(c.format));
    EXPECT_EQ(x.text, c.text);
  }
}

TEST(text_extract, RtfCountsAreBoundedByTheInput) {
  static const struct {
    const char* name;
    std::string input;
    std::string text;
  } kCases[] = {
      {"bin past the end", "{\\rtf1 a\\bin999999999 xyz", "a"},
      {"bin skips raw bytes", "{\\rtf1 a\\bin3 {}\\b}", "ab"},
      {"unbalanced closers", "{\\rtf1 a}}}}b", "ab"},
      {"deep nesting", "{\\rtf1 " + std::string(5000, '{') + "x" + std::string(5000, '}') + "y",
       "xy"},
      {"truncated escape", "{\\rtf1 a\\'4", "a4"},
      {"huge parameter", "{\\rtf1 \\u99999999999999999 ?z}", " z"},
      {"uc0 keeps fallback", "{\\rtf1\\uc0\\u233 e}",
       "\xE9"
       "e"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RtfToText(c.input), c.text);
  }
}

}  // namespace
}  // namespace quill
