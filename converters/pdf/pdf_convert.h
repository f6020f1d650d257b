// The PDF converter's conversion: a PDF file's words, page by page, as plain
// Windows-1252 text (pdf_layout.h) written straight to a descriptor that the
// caller owns. Each call opens its own document and holds no state between
// calls, so calls may run at once.
#pragma once

namespace pdf {

// Writes the text of the PDF at `source` to `fd`, read from the open file
// `source_fd` where it is not -1 (`source` then only names it). 1 when fd holds the text
// version; a file that cannot be opened as a PDF (not one, damaged, or
// needing a password, which is never supplied) holds an empty one, the
// reason on the error stream. 0 when a write to fd fails: the caller then
// serves the source itself.
int ConvertPdf(const char* source, int source_fd, int fd);

}  // namespace pdf
