// The end of a message's header; the rules are atop the header.
#include "agents/mime/header_end.h"

namespace mime {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A field name is printable ASCII; a name with 8-bit bytes is still taken
// as one (GMime passes over that field alone), so that the fields after it
// stay header.
bool IsNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > ' ' && byte != 127 && c != ':';
}

}  // namespace

bool IsHeaderFieldLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsNameByte(line[i])) ++i;
  if (i == 0) return false;
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i < line.size() && line[i] == ':';
}

size_t TextLineInHeader(std::string_view message) {
  bool field_seen = false;
  for (size_t at = 0; at < message.size();) {
    size_t end = at;
    while (end < message.size() && message[end] != '\n' && message[end] != '\r') ++end;
    const std::string_view line = message.substr(at, end - at);
    if (line.empty()) return std::string_view::npos;
    if (IsHeaderFieldLine(line)) {
      field_seen = true;
    } else if (field_seen && !IsBlank(line[0])) {
      return at;
    }
    if (end < message.size() && message[end] == '\r') ++end;
    if (end < message.size() && message[end] == '\n') ++end;
    at = end;
  }
  return std::string_view::npos;
}

}  // namespace mime
