// TIV_PDF.so, the converter plug-in for PDF files (agents/file/
// converter_plugin.h). Its two C entry points are its only exports; no
// exception leaves them.
#include <cstdio>
#include <exception>
#include <type_traits>

#include "common/converter_plugin.h"
#include "converters/pdf/pdf_convert.h"

extern "C" {

__attribute__((visibility("default"))) const char* ExtensionsSupported() { return "PDF"; }

__attribute__((visibility("default"))) int ConvertToText(const char* source, int fd) {
  if (source == nullptr) return 0;
  try {
    return pdf::ConvertPdf(source, fd);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error converting %s: %s\n", source, e.what());
  } catch (...) {
    std::fprintf(stderr, "error converting %s\n", source);
  }
  return 0;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&ExtensionsSupported), ExtensionsSupportedProc>);
static_assert(std::is_same_v<decltype(&ConvertToText), ConvertToTextProc>);
