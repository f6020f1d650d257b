// TIV_PDFENGINE.so: the PDF conversion on the PDF library, loaded by the
// plug-in TIV_PDF.so with its first conversion. Its one C entry point,
// named here, is its only export; no exception leaves it.
#pragma once

extern "C" {
// As ConvertOpenFileToText (common/converter_plugin.h), for a source that
// is not null; a source_fd of -1 opens the source by its name.
using PdfEngineConvertProc = int (*)(const char* source, int source_fd, int fd);
}

inline constexpr char kPdfEngineLibrary[] = "TIV_PDFENGINE.so";
inline constexpr char kPdfEngineConvert[] = "PdfEngineConvert";
