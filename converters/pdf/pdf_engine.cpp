// TIV_PDFENGINE.so's entry point (pdf_engine.h).
#include "converters/pdf/pdf_engine.h"

#include <cstdio>
#include <exception>
#include <type_traits>

#include "converters/pdf/pdf_convert.h"

extern "C" {

__attribute__((visibility("default"))) int PdfEngineConvert(const char* source, int source_fd,
                                                            int fd) {
  try {
    return pdf::ConvertPdf(source, source_fd, fd);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error converting %s: %s\n", source, e.what());
  } catch (...) {
    std::fprintf(stderr, "error converting %s\n", source);
  }
  return 0;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&PdfEngineConvert), PdfEngineConvertProc>);
