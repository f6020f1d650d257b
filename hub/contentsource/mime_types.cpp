// The MIME-type table by content kind; see mime_types.h.
#include "hub/contentsource/mime_types.h"

#include <cstring>
#include <string_view>

#include "platform/text_case.h"

namespace {

// These rows are the content kinds that bar commands subscribe by; their
// order must not change.
constexpr const char* kMimeTypes[kContentKinds] = {
    "",
    "text/html",
    "text/plain",
    "text/richtext",
    "image/x-xbitmap",
    "application/postscript",
    "audio/aiff",
    "audio/basic",
    "audio/wav",
    "audio/x-wav",
    "image/gif",
    "image/pjpeg",
    "image/jpeg",
    "image/tiff",
    "image/x-png",
    "image/bmp",
    "image/x-jg",
    "video/avi",
    "video/mpeg",
    "application/fractals",
    "application/octet-stream",
    "application/octet-stream",
    "application/pdf",
    "audio/x-aiff",
    "audio/x-pn-realaudio",
    "image/xbm",
    "video/quicktime",
    "video/x-msvideo",
    "video/x-sgi-movie",
    "X-trovix/possible-top-level-url",
    "X-trovix/top-level-url",
};

}  // namespace

const char* MimeTypeOfKind(LONG kind) {
  return kind >= 0 && kind < kContentKinds ? kMimeTypes[kind] : "";
}

LONG ContentKindOfMimeType(const char* mime) {
  if (mime == nullptr) return 0;
  std::string_view type(mime);
  type = type.substr(0, type.find(';'));
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!type.empty() && blank(type.front())) type.remove_prefix(1);
  while (!type.empty() && blank(type.back())) type.remove_suffix(1);
  for (LONG kind = 0; kind < kContentKinds; ++kind) {
    const char* row = kMimeTypes[kind];
    if (lumora::AsciiEqualNoCase(row, type)) return kind;
  }
  return 0;
}
