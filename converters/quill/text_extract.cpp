// Content recognition and text extraction.
#include "converters/quill/text_extract.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>

#include "converters/quill/gzip_text.h"
#include "converters/quill/office_text.h"
#include "converters/quill/rtf_text.h"
#include "platform/cp1252.h"
#include "tagsieve/Tagsieve.h"
#include "tagsieve/html_text.h"

namespace quill {

namespace {

// How much of the start is looked at to tell binary from text and to find
// an HTML tag.
constexpr size_t kSniffBytes = 4096;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool LooksBinary(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, kSniffBytes);
  size_t control = 0;
  for (char ch : head) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == 0) return true;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) ++control;
  }
  return control * 10 > head.size();
}

bool LooksLikeHtml(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const std::string_view head = text.substr(i, kSniffBytes);
  static constexpr std::string_view kOpeners[] = {"<!doctype html", "<html", "<head", "<body",
                                                  "<title"};
  for (std::string_view opener : kOpeners) {
    if (FindNoCase(head.substr(0, opener.size()), opener) == 0) return true;
  }
  return FindNoCase(head, "<html") != std::string_view::npos;
}

// Of `text` in Windows-1252, what its kind gives.
Extraction Finish(std::string text) {
  if (IsRtf(text)) return {DocumentFormat::kRtf, RtfToText(text)};
  if (LooksLikeHtml(text)) return {DocumentFormat::kHtml, HtmlToText(text)};
  return {DocumentFormat::kPlainText, std::move(text)};
}

// Well-formed UTF-8 as Windows-1252 in its own buffer, a piece at a time:
// a character never takes more bytes in Windows-1252, so each piece is
// written behind where it was read. Pieces end before a character's first
// byte.
void Utf8ToCp1252InPlace(std::string* text) {
  constexpr size_t kPiece = size_t{1} << 20;
  size_t read = 0, write = 0;
  while (read < text->size()) {
    size_t end = std::min(read + kPiece, text->size());
    for (int back = 0; back < 3 && end < text->size() && end > read + 1 &&
                       (static_cast<uint8_t>((*text)[end]) & 0xC0) == 0x80;
         ++back) {
      --end;
    }
    const std::string piece =
        lumora::Utf8ToCp1252(std::string_view(*text).substr(read, end - read));
    std::memcpy(text->data() + write, piece.data(), piece.size());
    write += piece.size();
    read = end;
  }
  text->resize(write);
}

}  // namespace

Extraction ExtractText(std::string&& bytes) {
  if (IsGzip(bytes) || IsOfficeSignature(bytes) || StartsWith(bytes, "\xFF\xFE") ||
      StartsWith(bytes, "\xFE\xFF") || StartsWith(bytes, "\xEF\xBB\xBF") || LooksBinary(bytes)) {
    return ExtractText(std::string_view(bytes));
  }
  if (lumora::LooksLikeUtf8(bytes)) Utf8ToCp1252InPlace(&bytes);
  return Finish(std::move(bytes));
}

std::string HtmlToText(std::string_view html) { return ::HtmlToText(html); }

Extraction ExtractText(std::string_view bytes) {
  std::string inflated;
  if (IsGzip(bytes)) {
    // A gzip file reads as the file inside it. A corrupt one, or one that
    // holds another gzip file, has no text: nesting stays one level deep.
    if (!Gunzip(bytes, kMaxInflatedBytes, &inflated) || IsGzip(inflated)) return Extraction{};
    bytes = inflated;
  }
  // Office containers are binary; their signatures come first.
  if (IsOfficeSignature(bytes)) return ExtractOffice(bytes);
  std::string decoded;
  if (StartsWith(bytes, "\xFF\xFE")) {
    decoded = lumora::Utf16ToCp1252(bytes.substr(2), false);
  } else if (StartsWith(bytes, "\xFE\xFF")) {
    decoded = lumora::Utf16ToCp1252(bytes.substr(2), true);
  } else if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    decoded = lumora::Utf8ToCp1252(bytes.substr(3));
  } else if (LooksBinary(bytes)) {
    return Extraction{};
  } else if (lumora::LooksLikeUtf8(bytes)) {
    decoded = lumora::Utf8ToCp1252(bytes);
  } else {
    decoded.assign(bytes);
  }
  return Finish(std::move(decoded));
}

}  // namespace quill
