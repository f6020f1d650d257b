// TIV_PDFENGINE.so: the PDF conversion on the PDF library, loaded by the
// plug-in TIV_PDF.so with its first conversion. Its one C entry point,
// named here, is its only export; no exception leaves it.
#pragma once

extern "C" {
// As ConvertToText (common/converter_plugin.h), for a source that is not
// null.
using PdfEngineConvertProc = int (*)(const char* source, int fd);
}

inline constexpr char kPdfEngineLibrary[] = "TIV_PDFENGINE.so";
inline constexpr char kPdfEngineConvert[] = "PdfEngineConvert";
