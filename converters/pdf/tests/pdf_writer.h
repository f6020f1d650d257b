// Test support: small PDF files written from a description, one Helvetica
// font in WinAnsi, each line of text placed at its own baseline.
#pragma once

#include <string>
#include <vector>

namespace pdf::testing {

struct PdfLine {
  double x;
  double baseline;
  std::string text;  // WinAnsi bytes
};

struct PdfPageContent {
  std::vector<PdfLine> lines;
  double font_size = 10;
  bool deflate = false;  // the content stream Flate-compressed
};

struct PdfContent {
  std::string title;    // none when empty
  std::string subject;  // none when empty
  std::vector<PdfPageContent> pages;
};

// The bytes of the PDF file.
std::string MakePdf(const PdfContent& pdf);

// Writes `bytes` to `path`.
void WriteBytes(const std::string& path, const std::string& bytes);

// The whole file at `path`.
std::string ReadBytes(const std::string& path);

}  // namespace pdf::testing
