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

namespace quill {

namespace {

// How much of the start is looked at to tell binary from text and to find
// an HTML tag.
constexpr size_t kSniffBytes = 4096;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Case-insensitive search of `needle` (lower case) in `hay` from `from`.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from = 0) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Lower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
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

// Drops everything between <name ...> and </name>, the tags included.
std::string DropElements(std::string_view html, std::string_view name) {
  const std::string open = std::string("<").append(name);
  const std::string close = std::string("</").append(name);
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  for (;;) {
    size_t at = FindNoCase(html, open, pos);
    // "<scriptx" is another tag.
    while (at != std::string_view::npos && at + open.size() < html.size() &&
           std::isalnum(static_cast<unsigned char>(html[at + open.size()]))) {
      at = FindNoCase(html, open, at + 1);
    }
    if (at == std::string_view::npos) break;
    out.append(html.substr(pos, at - pos));
    const size_t end = FindNoCase(html, close, at + open.size());
    if (end == std::string_view::npos) return out;  // an unclosed script runs to the end
    const size_t gt = html.find('>', end);
    pos = gt == std::string_view::npos ? html.size() : gt + 1;
    out.push_back(' ');
  }
  out.append(html.substr(pos));
  return out;
}

// Decodes &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric references;
// others stay as they are.
std::string DecodeReferences(std::string_view s) {
  static constexpr struct {
    std::string_view name;
    uint32_t cp;
  } kNamed[] = {{"amp", '&'},   {"lt", '<'},    {"gt", '>'},    {"quot", '"'},
                {"apos", '\''}, {"nbsp", 0xA0}, {"copy", 0xA9}, {"reg", 0xAE}};
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    const size_t semi = s.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 10) {
      out.push_back('&');
      continue;
    }
    const std::string_view ref = s.substr(i + 1, semi - i - 1);
    bool done = false;
    if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x' || ref[1] == 'X';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      uint32_t cp = 0;
      bool ok = !digits.empty() && digits.size() <= 7;
      for (char c : digits) {
        if (!ok) break;
        const int v = std::isdigit(static_cast<unsigned char>(c))           ? c - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(c)) ? Lower(c) - 'a' + 10
                                                                            : -1;
        if (v < 0) ok = false;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(std::max(v, 0));
      }
      if (ok) {
        lumora::AppendCp1252(&out, cp);
        done = true;
      }
    } else {
      for (const auto& n : kNamed) {
        if (ref == n.name) {
          lumora::AppendCp1252(&out, n.cp);
          done = true;
          break;
        }
      }
    }
    if (done) {
      i = semi;
    } else {
      out.push_back('&');
    }
  }
  return out;
}

}  // namespace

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

std::string HtmlToText(std::string_view html) {
  const std::string page = DropElements(DropElements(html, "script"), "style");
  if (page.empty()) return std::string();
  Tagsieve sieve;
  sieve.Load(text(page.data(), page.data() + page.size() - 1, 0), nullptr, 0);
  char* plain = nullptr;
  if (sieve.bConvertHtmlToPlainText(&plain) == 0) throw std::bad_alloc();
  std::unique_ptr<char, void (*)(char*)> owner(plain, [](char* p) { ::operator delete(p); });
  // The parser writes at most one byte per page byte into a zeroed buffer.
  const size_t length = strnlen(plain, page.size());
  return DecodeReferences(std::string_view(plain, length));
}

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
  if (IsRtf(decoded)) return {DocumentFormat::kRtf, RtfToText(decoded)};
  if (LooksLikeHtml(decoded)) return {DocumentFormat::kHtml, HtmlToText(decoded)};
  return {DocumentFormat::kPlainText, std::move(decoded)};
}

}  // namespace quill
