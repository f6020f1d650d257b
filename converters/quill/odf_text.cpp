// OpenDocument text, spreadsheet and presentation: a zip whose "mimetype"
// member names the kind. The text is content.xml's paragraphs and headings
// (text:p, text:h; text:s a blank, text:tab a tab, text:line-break a line
// end) and the names of its tables (table:table's table:name), in document
// order. Note citations, speaker notes and tracked deletions are not the
// document's words; styles.xml (the master pages) is not read.
#include <algorithm>
#include <cstdlib>

#include "converters/quill/office_package.h"

namespace quill {

namespace {

constexpr std::string_view kMimeText = "application/vnd.oasis.opendocument.text";
constexpr std::string_view kMimeSpreadsheet = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kMimePresentation = "application/vnd.oasis.opendocument.presentation";
// Blanks one text:s may stand for.
constexpr long kMaxBlanks = 64;

bool Skipped(std::string_view name) {
  return name == "note-citation" || name == "notes" || name == "tracked-changes";
}

}  // namespace

Extraction OdfText(ZipPackage& package) {
  std::string mime;
  if (!package.Read("mimetype", 128, &mime)) return {};
  DocumentFormat format;
  if (mime == kMimeText) {
    format = DocumentFormat::kOdfText;
  } else if (mime == kMimeSpreadsheet) {
    format = DocumentFormat::kOdfSpreadsheet;
  } else if (mime == kMimePresentation) {
    format = DocumentFormat::kOdfPresentation;
  } else {
    return {};
  }
  Extraction out{format, ""};
  std::unique_ptr<XmlReader> xml = package.OpenXml("content.xml");
  if (!xml) return out;
  std::string& text = out.text;
  int in_paragraph = 0;  // text:p and text:h inside each other (notes)
  int skipping = 0;      // depth inside a skipped element
  while (xml->Next()) {
    const std::string_view name = xml->name();
    switch (xml->kind()) {
      case XmlReader::kStart:
        if (skipping > 0 || Skipped(name)) {
          if (!xml->empty()) ++skipping;
        } else if (name == "p" || name == "h") {
          // A paragraph inside another (a note's body) starts a line.
          EndLine(&text);
          if (!xml->empty()) ++in_paragraph;
        } else if (name == "table") {
          EndLine(&text);
          AppendUtf8(&text, xml->Attribute("name"));
          EndLine(&text);
        } else if (in_paragraph > 0 && name == "s") {
          const long c = std::strtol(xml->Attribute("c").c_str(), nullptr, 10);
          text.append(static_cast<size_t>(std::clamp(c, 1L, kMaxBlanks)), ' ');
        } else if (in_paragraph > 0 && name == "tab") {
          text.push_back('\t');
        } else if (in_paragraph > 0 && name == "line-break") {
          text.append(kLineEnd);
        }
        break;
      case XmlReader::kEnd:
        if (skipping > 0) {
          --skipping;
        } else if ((name == "p" || name == "h") && in_paragraph > 0) {
          --in_paragraph;
          EndLine(&text);
        }
        break;
      case XmlReader::kText:
        if (skipping == 0 && in_paragraph > 0) AppendUtf8(&text, xml->text());
        break;
      case XmlReader::kOther:
        break;
    }
  }
  return out;
}

}  // namespace quill
