// The text layout of the PDF converter: a page's words, in reading order with
// the vertical extent of each, become lines and paragraphs of plain text.
// Nothing here knows the PDF library, so tables can drive it.
//
// Output grammar (bytes are Windows-1252):
//   document  := "\n" header page* "\n"
//   header    := " *Pages " first "--" last " from  " title "*\n"
//   page      := (" " word " " | "\n" | "\n\n")* "\n" number "\f\n"
// Within a page a word starts a new line ("\n") when its box lies wholly
// above or wholly below the current line's and its baseline has moved by
// more than the line's height; that line also starts a paragraph (a further
// "\n\n") when its distance from the line before exceeds the previous
// distance by more than kParagraphRatio of its own height. The first line
// change of a page never starts a paragraph.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// A word's text (Windows-1252) and its box's top and bottom, y growing
// upwards (top >= bottom).
struct PdfWord {
  std::string text;
  double top;
  double bottom;
};

// The share of a line's height by which its distance must grow to start a
// paragraph.
constexpr float kParagraphRatio = 0.1f;
// Titles and words keep at most this many characters.
constexpr size_t kMaxText = 255;

// The text of page `number` from its words in reading order, trailer
// included.
std::string PdfPageText(int number, const std::vector<PdfWord>& words);

// The document's opening: the document start and the header line.
std::string PdfHeader(int first_page, int last_page, const std::string& title);

// The document's closing.
std::string PdfTrailer();

// The header's title: `title`, else `subject`, else the source path, each
// UTF-8, converted to Windows-1252 and cut to kMaxText characters; one that
// names "/tmp" is "Untitled".
std::string PdfTitle(std::string_view title, std::string_view subject, std::string_view source);

// A word's text from UTF-8, cut to kMaxText characters.
std::string PdfWordText(std::string_view utf8);

}  // namespace pdf
