// Lines, paragraphs, header and title of the PDF converter's text.
#include "converters/pdf/pdf_layout.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/cp1252.h"

namespace pdf {

namespace {

constexpr char kLineBreak[] = "\n";
constexpr char kParagraphBreak[] = "\n\n";
constexpr char kDocumentStart[] = "\n";
constexpr char kDocumentEnd[] = "\n";
constexpr char kTitleStart[] = "*";
constexpr char kTitleEnd[] = "*\n";
constexpr char kUntitled[] = "Untitled";

// The line the words are being set on.
struct Line {
  double top;
  double bottom;
  double height;
  double shift;  // its distance from the line before; 0 on a page's first line
};

// Decimal text of `n`. Not std::to_string: its digit table would be one more
// symbol that the plug-in exports.
std::string Decimal(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  return text;
}

std::string Cut(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

}  // namespace

std::string PdfPageText(int number, const std::vector<PdfWord>& words) {
  std::string out;
  // No line until the first word: a flag of its own, since every coordinate
  // is a possible bottom.
  std::optional<Line> line;
  for (const PdfWord& word : words) {
    if (!line) line = Line{word.top, word.bottom, word.top - word.bottom, 0};
    const double shift = std::fabs(line->bottom - word.bottom);
    const bool wholly_below = word.bottom < line->bottom && word.top < line->top;
    const bool wholly_above = word.bottom > line->bottom && word.top > line->top;
    if ((wholly_below || wholly_above) && shift > line->height) {
      out += kLineBreak;
      const double previous_shift = line->shift;
      line = Line{word.top, word.bottom, word.top - word.bottom, shift};
      if (previous_shift > 0 && shift - previous_shift > kParagraphRatio * line->height) {
        out += kParagraphBreak;
      }
    }
    out += ' ';
    out += word.text;
    out += ' ';
  }
  out += kLineBreak;
  out += Decimal(number);
  out += '\f';
  out += kLineBreak;
  return out;
}

std::string PdfHeader(int first_page, int last_page, const std::string& title) {
  return std::string(kDocumentStart) + " " + kTitleStart + "Pages " + Decimal(first_page) + "--" +
         Decimal(last_page) + " from  " + title + kTitleEnd;
}

std::string PdfTrailer() { return kDocumentEnd; }

std::string PdfTitle(std::string_view title, std::string_view subject, std::string_view source) {
  const std::string_view chosen = !title.empty() ? title : !subject.empty() ? subject : source;
  const std::string text = Cut(lumora::Utf8ToCp1252(chosen));
  return text.find("/tmp") != std::string::npos ? kUntitled : text;
}

std::string PdfWordText(std::string_view utf8) { return Cut(lumora::Utf8ToCp1252(utf8)); }

}  // namespace pdf
