// The format names.
#include "converters/quill/extraction.h"

namespace quill {

const char* FormatName(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::kPlainText:
      return "text";
    case DocumentFormat::kHtml:
      return "html";
    case DocumentFormat::kRtf:
      return "rtf";
    case DocumentFormat::kWord:
      return "doc";
    case DocumentFormat::kExcel:
      return "xls";
    case DocumentFormat::kPowerPoint:
      return "ppt";
    case DocumentFormat::kWordXml:
      return "docx";
    case DocumentFormat::kExcelXml:
      return "xlsx";
    case DocumentFormat::kPowerPointXml:
      return "pptx";
    case DocumentFormat::kOdfText:
      return "odt";
    case DocumentFormat::kOdfSpreadsheet:
      return "ods";
    case DocumentFormat::kOdfPresentation:
      return "odp";
    case DocumentFormat::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace quill
