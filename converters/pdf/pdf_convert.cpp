// The PDF converter on poppler's C++ interface.
//
// poppler's boxes grow downwards; the layout's grow upwards. top = -(box
// top) and bottom = -(box bottom) keep every difference the layout compares.
#include "converters/pdf/pdf_convert.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "converters/pdf/pdf_layout.h"
#include "platform/files/fd.h"

namespace pdf {

namespace {

std::string Utf8(const poppler::ustring& text) {
  const poppler::byte_array bytes = text.to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

bool Write(int fd, const std::string& text) {
  return lumora::WriteFull(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// The words of page `index` in reading order, or false when the page does
// not load.
bool PageWords(const poppler::document& document, int index, std::vector<PdfWord>* words) {
  const std::unique_ptr<poppler::page> page(document.create_page(index));
  if (!page) return false;
  for (const poppler::text_box& box : page->text_list()) {
    const poppler::rectf bounds = box.bbox();
    words->push_back(PdfWord{PdfWordText(Utf8(box.text())), -bounds.top(), -bounds.bottom()});
  }
  return true;
}

}  // namespace

int ConvertPdf(const char* source, int source_fd, int fd) {
  const std::string file = source_fd >= 0 ? lumora::ReopenPath(source_fd) : std::string(source);
  const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file));
  if (!document || document->is_locked()) {
    std::fprintf(stderr, "error opening %s\n", source);
    return 1;
  }
  const int first = 1;
  const int last = document->pages();
  const std::string title =
      PdfTitle(Utf8(document->info_key("Title")), Utf8(document->info_key("Subject")), source);
  if (!Write(fd, PdfHeader(first, last, title))) return 0;
  for (int n = first; n <= last; ++n) {
    std::vector<PdfWord> words;
    if (!PageWords(*document, n - 1, &words)) {
      std::fprintf(stderr, "Could not acquire words on page %d\n", n);
      continue;
    }
    if (!Write(fd, PdfPageText(n, words))) return 0;
  }
  return Write(fd, PdfTrailer()) ? 1 : 0;
}

}  // namespace pdf
