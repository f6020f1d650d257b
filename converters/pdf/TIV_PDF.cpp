// TIV_PDF.so, the converter plug-in for PDF files (common/
// converter_plugin.h). Its three C entry points are its only exports; no
// exception leaves them.
//
// The PDF library, and the many libraries it brings, load with the first
// conversion, from TIV_PDFENGINE.so in the programs' own folder: a host
// that only asks for the extensions (the indexer), or a converter that
// meets no PDF, never pays for loading them.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>

#include "common/converter_plugin.h"
#include "converters/pdf/pdf_engine.h"
#include "platform/files/fs.h"
#include "platform/kernel/shared_library.h"

namespace {

// The engine's conversion, loaded once and kept for the process; null
// when it cannot be loaded (said once on the error stream).
PdfEngineConvertProc Engine() {
  static const PdfEngineConvertProc engine = []() -> PdfEngineConvertProc {
    const std::string path =
        lumora::FolderOf(lumora::ModuleFileName(nullptr)) + "/" + kPdfEngineLibrary;
    std::string error;
    std::optional<lumora::SharedLibrary> library = lumora::SharedLibrary::Open(path, &error);
    PdfEngineConvertProc convert =
        library ? library->Function<PdfEngineConvertProc>(kPdfEngineConvert, &error) : nullptr;
    // The PDF library's global state cannot be torn down and set up again:
    // the engine stays for the process, whoever unloads it.
    if (convert == nullptr ||
        !lumora::KeepLoadedForTheProcess(reinterpret_cast<const void*>(convert))) {
      std::fprintf(stderr, "cannot load the PDF engine %s: %s\n", path.c_str(), error.c_str());
      return nullptr;
    }
    return convert;
  }();
  return engine;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* ExtensionsSupported() { return "PDF"; }

__attribute__((visibility("default"))) int ConvertOpenFileToText(const char* source, int source_fd,
                                                                 int fd) {
  if (source == nullptr) return 0;
  // The engine answers for its conversions; here only loading it can fail.
  PdfEngineConvertProc convert = nullptr;
  try {
    convert = Engine();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot load the PDF engine: %s\n", e.what());
  }
  // Without its engine no PDF can be read: none is read now (its bytes are
  // never indexed as text), and each is read once the engine is back.
  return convert != nullptr ? convert(source, source_fd, fd) : -1;
}

__attribute__((visibility("default"))) int ConvertToText(const char* source, int fd) {
  return ConvertOpenFileToText(source, -1, fd);
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&ExtensionsSupported), ExtensionsSupportedProc>);
static_assert(std::is_same_v<decltype(&ConvertToText), ConvertToTextProc>);
static_assert(std::is_same_v<decltype(&ConvertOpenFileToText), ConvertOpenFileToTextProc>);
