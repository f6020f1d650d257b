#include "converters/quill/text_extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "converters/quill/rtf_text.h"
#include "converters/quill/tests/office_fixtures.h"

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
    // Taking the bytes gives the same.
    const Extraction taken = ExtractText(std::string(c.input));
    EXPECT_STREQ(FormatName(taken.format), FormatName(c.format));
    EXPECT_EQ(taken.text, c.text);
  }
}

// A long UTF-8 text taken whole is converted in its own buffer a piece at
// a time: a character across the pieces' seams reads as itself.
TEST(text_extract, ALongTextTakenWholeReadsAsTheSame) {
  for (const std::string& character : {"\xC3\xA9"s, "\xE2\x82\xAC"s, "\xF0\x9F\x98\x80"s}) {
    SCOPED_TRACE(character);
    std::string input;
    std::string expected;
    const std::string cp1252 = ExtractText(std::string_view(character)).text;
    while (input.size() < (size_t{3} << 20)) {
      input += "word " + character;
      expected += "word " + cp1252;
    }
    const Extraction taken = ExtractText(std::string(input));
    EXPECT_STREQ(FormatName(taken.format), FormatName(DocumentFormat::kPlainText));
    EXPECT_TRUE(taken.text == expected)
        << "differs at "
        << std::mismatch(taken.text.begin(), taken.text.end(), expected.begin(), expected.end())
                   .first -
               taken.text.begin();
  }
}

// An HTML file's character references read as the characters they stand
// for, so that a word is found by its spelling: those of Windows-1252 as
// its letters, any other as a blank, as the text reader does with the
// characters the code page lacks.
TEST(text_extract, HtmlReferencesReadAsTheirCharacters) {
  static const struct {
    const char* html;
    const char* text;
  } kCases[] = {
      {"M&eacute;rvandol", "M\xE9rvandol"},
      {"&Eacute;t&eacute; &Agrave;&ccedil;&ouml;&szlig;&yuml;&THORN;",
       "\xC9t\xE9 \xC0\xE7\xF6\xDF\xFF\xDE"},
      {"&euro;5 &ndash; &hellip;&trade;&OElig;&scaron;&ldquo;x&rdquo;",
       "\x80"
       "5 \x96 \x85\x99\x8C\x9A\x93x\x94"},
      {"&alpha;x&rarr;y&#x3B1;&#8658;z", " x y  z"},
      {"&#201;t&#xe9; &#150; &#x80;", "\xC9t\xE9 \x96 \x80"},
      {"&#0;&#x81;&#55296;&#1114112;x", "    x"},
      {"&EACUTE; &eacute &bogus; &#xZ; a&b", "&EACUTE; &eacute &bogus; &#xZ; a&b"},
      {"&amp;eacute;", "&eacute;"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.html);
    const Extraction x =
        ExtractText(std::string("<html><body><p>") + c.html + "</p></body></html>");
    EXPECT_EQ(x.text, std::string(c.text) + " ");
  }
}

// The Word fixture with its encrypted flag set: the flags of the file
// information block that starts a sector.
std::string WithEncryptedFlag(std::string doc) {
  for (size_t at = 512; at + 12 <= doc.size(); at += 512) {
    if (doc.compare(at, 2, "\xEC\xA5") == 0) {
      doc[at + 11] = static_cast<char>(doc[at + 11] | 0x01);
      return doc;
    }
  }
  ADD_FAILURE() << "no file information block";
  return doc;
}

// Office documents are known by their content, whatever their name says.
TEST(text_extract, RecognisesOfficeDocumentsByContent) {
  using testing::Fixture;
  // A slide container holding one text atom.
  const std::string kSlide =
      "\x0F\x00\xEE\x03\x0E\0\0\0"
      "\x00\x00\xA8\x0F\x06\0\0\0Quenby"s;
  static const struct {
    const char* name;
    std::string bytes;
    DocumentFormat format;
    std::string text_has;  // empty: no text
  } kCases[] = {
      {"letter.txt, a docx", Fixture("letter.docx"), DocumentFormat::kWordXml, "Quenby"},
      {"note.doc, an RTF", "{\\rtf1 plain Quenby\\par}", DocumentFormat::kRtf, "Quenby"},
      {"ledger.doc, an xls", Fixture("ledger.xls"), DocumentFormat::kExcel, "zanzibarite"},
      {"archive.docx, another zip", testing::MakeZip({{"readme.txt", "Quenby"}}),
       DocumentFormat::kUnknown, ""},
      {"old.xls, a compound file of none of the three",
       testing::MakeCompound({{"Book", "Quenby"}, {"Other", "Quenby"}}), DocumentFormat::kUnknown,
       ""},
      {"locked.doc, encrypted", WithEncryptedFlag(Fixture("letter.doc")), DocumentFormat::kWord,
       ""},
      {"plain.odt, an OpenDocument text", Fixture("letter.odt"), DocumentFormat::kOdfText,
       "Quenby"},
      {"deck.ppt, a slide's text", testing::MakeCompound({{"PowerPoint Document", kSlide}}),
       DocumentFormat::kPowerPoint, "Quenby"},
      {"deck.ppt, encrypted",
       testing::MakeCompound({{"PowerPoint Document", kSlide}, {"EncryptedSummary", kSlide}}),
       DocumentFormat::kPowerPoint, ""},
      {"report.docx, an encrypted package",
       testing::MakeCompound(
           {{"EncryptionInfo", "x"}, {"EncryptedPackage", Fixture("letter.docx")}}),
       DocumentFormat::kUnknown, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Extraction x = ExtractText(c.bytes);
    EXPECT_STREQ(FormatName(x.format), FormatName(c.format));
    if (c.text_has.empty()) {
      EXPECT_EQ(x.text, "");
    } else {
      EXPECT_NE(x.text.find(c.text_has), std::string::npos) << x.text;
    }
  }
}

// Truncated office files give what text they can, and never crash.
TEST(text_extract, TruncatedOfficeFilesAreHarmless) {
  for (const char* name :
       {"letter.doc", "letter.docx", "letter.odt", "ledger.xls", "ledger.xlsx", "ledger.ods",
        "slides.ppt", "slides.pptx", "slides.odp", "manystrings.xls"}) {
    const std::string bytes = testing::Fixture(name);
    for (size_t length : {size_t{4}, size_t{8}, size_t{100}, size_t{512}, size_t{1536},
                          bytes.size() / 2, bytes.size() - 1}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(length));
      ExtractText(std::string_view(bytes).substr(0, length));
    }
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
