// Text of office documents: the binary Word, Excel and PowerPoint files
// (streams of a compound file), their zipped XML forms and OpenDocument.
// Every reader is bounded by OfficeLimits; past a bound the text ends with
// what came before it. Text leaves in Windows-1252, lines ending in CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "converters/quill/extraction.h"

namespace quill {

// Compound file: D0 CF 11 E0 A1 B1 1A E1.
inline constexpr std::string_view kCompoundFileMagic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
// Zip local file header: PK 03 04.
inline constexpr std::string_view kZipMagic{"PK\x03\x04", 4};

struct OfficeLimits {
  // Bytes inflated from one zipped document, over all its parts.
  uint64_t inflated_bytes = 256u << 20;
  // Records (or XML elements) nested inside each other.
  int nesting_depth = 64;
  // Text given for one document; cells and pieces may repeat their text.
  size_t text_bytes = 64u << 20;
};

bool IsOfficeSignature(std::string_view bytes);

// The format and text of a compound file or zip; kUnknown (no text) when it
// is neither of the office kinds.
Extraction ExtractOffice(std::string_view bytes, const OfficeLimits& limits = OfficeLimits());

// The readers of the binary streams, on the streams' bytes.
//   WordText: the "WordDocument" stream and both table streams (either may
//   be empty); no text for Word 6/95 and encrypted documents.
std::string WordText(std::string_view word_document, std::string_view table0,
                     std::string_view table1, const OfficeLimits& limits);
//   BiffText: the "Workbook" stream; no text when it is encrypted.
std::string BiffText(std::string_view workbook, const OfficeLimits& limits);
//   PptText: the "PowerPoint Document" and "Current User" streams.
std::string PptText(std::string_view document, std::string_view current_user,
                    const OfficeLimits& limits);

// Line ends as the other text formats give them.
inline constexpr std::string_view kLineEnd = "\r\n";

// Appends a line end unless the text is empty or ends with one already.
void EndLine(std::string* text);

class ZipPackage;
// The zipped XML forms: OpenDocument (its "mimetype" member) and OOXML
// (through _rels/.rels). kUnknown when the package is neither.
Extraction OdfText(ZipPackage& package);
Extraction OoxmlText(ZipPackage& package);

}  // namespace quill
