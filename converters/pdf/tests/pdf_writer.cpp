// Writes the PDF objects in order and a cross-reference table to match.
#include "converters/pdf/tests/pdf_writer.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pdf::testing {

namespace {

std::string Literal(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string Deflate(const std::string& in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size())) != Z_OK) {
    throw std::runtime_error("compress failed");
  }
  out.resize(size);
  return out;
}

}  // namespace

std::string MakePdf(const PdfContent& pdf) {
  // Objects: 1 catalog, 2 page tree, 3 font, 4 info, then per page its page
  // object and its content stream.
  std::vector<std::string> objects;
  std::string kids;
  const size_t pages = pdf.pages.size();
  for (size_t i = 0; i < pages; ++i) kids += std::to_string(5 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  objects.push_back(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string info = "<< ";
  if (!pdf.title.empty()) info += "/Title " + Literal(pdf.title) + " ";
  if (!pdf.subject.empty()) info += "/Subject " + Literal(pdf.subject) + " ";
  objects.push_back(info + ">>");
  for (size_t i = 0; i < pages; ++i) {
    const PdfPageContent& page = pdf.pages[i];
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
        "<< /F1 3 0 R >> >> /Contents " +
        std::to_string(6 + 2 * i) + " 0 R >>");
    std::string content;
    for (const PdfLine& line : page.lines) {
      content += "BT /F1 " + Number(page.font_size) + " Tf " + Number(line.x) + " " +
                 Number(line.baseline) + " Td " + Literal(line.text) + " Tj ET\n";
    }
    std::string dict = "<< /Length ";
    if (page.deflate) {
      content = Deflate(content);
      dict = "<< /Filter /FlateDecode /Length ";
    }
    objects.push_back(dict + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }

  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pdf::testing
