#include "converters/pdf/pdf_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdf {
namespace {

// A word on a line whose bottom is `bottom`, 10 units high unless given.
PdfWord W(const char* text, double bottom, double height = 10) {
  return PdfWord{text, bottom + height, bottom};
}

TEST(PdfLayout, WordsBecomeLinesAndParagraphsByTheirPositions) {
  const struct {
    const char* name;
    int page;
    std::vector<PdfWord> words;
    std::string text;
  } cases[] = {
      {"no words: the trailer alone", 7, {}, "\n7\f\n"},
      {"one line, two blanks between words", 1, {W("a", 100), W("b", 100)}, " a  b \n1\f\n"},
      // 12 units, then 14 at height 10: 2 > 1.0 starts a paragraph.
      {"growing distance: a paragraph",
       1,
       {W("a", 100), W("b", 88), W("c", 74)},
       " a \n b \n\n\n c \n1\f\n"},
      // 12, then 13: 1 is not more than 1.0.
      {"distance grown by a tenth: none",
       1,
       {W("a", 100), W("b", 88), W("c", 75)},
       " a \n b \n c \n1\f\n"},
      {"first line change never a paragraph", 2, {W("a", 100), W("b", 50)}, " a \n b \n2\f\n"},
      {"superscript and subscript stay on their line",
       1,
       {W("x", 100), W("2", 104, 8), W("y", 100), W("i", 97, 6), W("z", 100)},
       " x  2  y  i  z \n1\f\n"},
      {"a tall word overlapping the line stays on it",
       1,
       {W("a", 100), W("B", 96, 30)},
       " a  B \n1\f\n"},
      {"moving up a column is a new line",
       1,
       {W("a", 100), W("b", 88), W("c", 300)},
       " a \n b \n\n\n c \n1\f\n"},
      // A line at bottom -1 is a line like any other.
      {"bottom -1 is a coordinate",
       1,
       {W("a", -1), W("b", -21), W("c", -21)},
       " a \n b  c \n1\f\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PdfPageText(c.page, c.words), c.text);
  }
}

TEST(PdfLayout, HeaderTitleAndWordText) {
  EXPECT_EQ(PdfHeader(1, 2, "Quarterly report"), "\n *Pages 1--2 from  Quarterly report*\n");
  EXPECT_EQ(PdfTrailer(), "\n");
  const std::string long_title(300, 'q');
  const struct {
    std::string title, subject, source, expected;
  } cases[] = {
      {"Plan", "About", "/home/u/a.pdf", "Plan"},
      {"", "About", "/home/u/a.pdf", "About"},
      {"", "", "/home/u/caf\xC3\xA9.pdf", "/home/u/caf\xE9.pdf"},
      {"", "", "/tmp/x/a.pdf", "Untitled"},
      {"Notes from /tmp", "", "/home/u/a.pdf", "Untitled"},
      {long_title, "", "/home/u/a.pdf", std::string(255, 'q')},
      {"\xE2\x82\xAC \xE4\xB8\xAD", "", "", "\x80  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(PdfTitle(c.title, c.subject, c.source), c.expected);
  }
  EXPECT_EQ(PdfWordText(std::string(300, 'w')), std::string(255, 'w'));
  EXPECT_EQ(PdfWordText("na\xC3\xAFve"), "na\xEFve");
}

}  // namespace
}  // namespace pdf
