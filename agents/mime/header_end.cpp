// The end of a message's header and the cut of its long fields; the rules
// are atop the header.
#include "agents/mime/header_end.h"

#include <algorithm>

#include "agents/mime/mime_reader.h"
#include "platform/text_case.h"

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

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The end of the line at `at` (before its line end), and the start of the
// next line.
size_t LineEnd(std::string_view text, size_t at) {
  while (at < text.size() && !IsLineEnd(text[at])) ++at;
  return at;
}

size_t NextLine(std::string_view text, size_t end) {
  if (end < text.size() && text[end] == '\r') ++end;
  if (end < text.size() && text[end] == '\n') ++end;
  return end;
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

size_t EncodedWordsEnd(std::string_view value, size_t words) {
  size_t at = 0;
  for (size_t seen = 0;; ++seen, at += 2) {
    at = value.find("=?", at);
    if (at == std::string_view::npos || seen == words) return at;
  }
}

namespace {

// Where the field's encoded words pass their bounds: kMaxHeaderWords in the
// field, or a change of charset past kMaxCharsetChanges in the message
// (*changes and *charset carry the count and the last charset from field to
// field); npos when they do not.
size_t EncodedWordsCut(std::string_view field, size_t* changes, std::string* charset) {
  size_t at = 0;
  for (size_t seen = 0;; ++seen, at += 2) {
    at = field.find("=?", at);
    if (at == std::string_view::npos || seen == kMaxHeaderWords) return at;
    const size_t name = at + 2;
    const size_t end = std::min(field.find('?', name), field.size());
    std::string word_charset = lumora::AsciiLower(field.substr(name, end - name));
    if (word_charset == *charset) continue;
    if (++*changes > kMaxCharsetChanges) return at;
    *charset = std::move(word_charset);
  }
}

}  // namespace

std::optional<std::string> CutLongHeaderFields(std::string_view message) {
  std::optional<std::string> out;
  size_t copied = 0;  // message[0, copied) is in *out, once it exists
  size_t changes = 0;
  std::string charset;
  // Where lines are read as a header block: the message's own header, then
  // runs of field lines after an empty or boundary line.
  enum class Block { kTop, kInner, kNone } block = Block::kTop;
  bool field_seen = false;
  for (size_t at = 0; at < message.size();) {
    size_t end = LineEnd(message, at);
    const std::string_view line = message.substr(at, end - at);
    if (line.empty() || line.starts_with("--")) {
      block = Block::kInner;
      field_seen = false;
      at = NextLine(message, end);
      continue;
    }
    if (block == Block::kNone || !IsHeaderFieldLine(line)) {
      // Lines before the message's first field are not text yet.
      if (block != Block::kTop || field_seen) block = Block::kNone;
      at = NextLine(message, end);
      continue;
    }
    field_seen = true;
    // The field: this line and those that continue it.
    for (size_t next = NextLine(message, end);
         next < message.size() && (message[next] == ' ' || message[next] == '\t');
         next = NextLine(message, end)) {
      end = LineEnd(message, next);
    }
    const std::string_view field = message.substr(at, end - at);
    size_t cut = EncodedWordsCut(field, &changes, &charset);
    if (block == Block::kTop && field.size() > kMaxHeaderBytes) {
      cut = std::min(cut, kMaxHeaderBytes);
    }
    if (cut != std::string_view::npos) {
      // Not inside a UTF-8 sequence, nor ending the field's line early
      // (an empty line would end the header there).
      while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) --cut;
      while (cut > 0 && (IsLineEnd(field[cut - 1]) || IsBlank(field[cut - 1]))) --cut;
      if (!out) out.emplace();
      out->append(message.substr(copied, at + cut - copied));
      copied = end;
    }
    at = NextLine(message, end);
  }
  if (out) out->append(message.substr(copied));
  return out;
}

}  // namespace mime
