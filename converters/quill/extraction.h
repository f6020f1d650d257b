// What a document's reader gives: the format it recognised and the text.
// Shared by the content recognition (text_extract.h) and the format
// readers (office_text.h) it hands documents to.
#pragma once

#include <string>

namespace quill {

enum class DocumentFormat {
  kUnknown,
  kPlainText,
  kHtml,
  kRtf,
  kWord,
  kExcel,
  kPowerPoint,
  kWordXml,
  kExcelXml,
  kPowerPointXml,
  kOdfText,
  kOdfSpreadsheet,
  kOdfPresentation,
};

const char* FormatName(DocumentFormat format);

struct Extraction {
  DocumentFormat format = DocumentFormat::kUnknown;
  std::string text;  // Windows-1252; empty for kUnknown
};

}  // namespace quill
