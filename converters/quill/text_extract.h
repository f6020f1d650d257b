// Recognises a document by its content and extracts its text in
// Windows-1252:
//   - a gzip file is first inflated (gzip_text.h) and what it holds is
//     recognised as below;
//   - a compound file or zip signature makes it an office document
//     (office_text.h): a Word, Excel or PowerPoint file, binary or zipped
//     XML, or OpenDocument; any other such container has no text;
//   - a UTF-16 (little- or big-endian) or UTF-8 byte-order mark decodes the
//     bytes from that encoding;
//   - otherwise bytes with a NUL or many control characters near the start
//     are a binary document, which has no text;
//   - otherwise well-formed UTF-8 with multi-byte characters is decoded,
//     anything else taken as Windows-1252 already;
//   - the decoded text is then RTF ("{\rtf"), HTML (a leading tag such as
//     <html>, <!DOCTYPE html>, <head>, <body>, or <html> near the start) or
//     plain text.
// The file name plays no part.
#pragma once

#include <string>
#include <string_view>

#include "converters/quill/extraction.h"

namespace quill {

// Throws std::bad_alloc when memory runs out and ExtractError when a
// library the reading needs fails; a corrupt document is kUnknown.
Extraction ExtractText(std::string_view bytes);
// The same, taking the bytes: a plain text (the common long document) is
// converted in their own buffer rather than beside a copy.
Extraction ExtractText(std::string&& bytes);

// HTML's plain text: script and style contents dropped, tags through the
// HTML parser, then the common character references decoded.
std::string HtmlToText(std::string_view html);

}  // namespace quill
