// The end of a message's header and the cut of its long fields; the rules
// are atop the header.
#include "agents/mime/header_end.h"

#include <algorithm>
#include <unordered_set>

#include "agents/mime/mail_bounds.h"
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

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         lumora::AsciiLower(text.substr(0, prefix.size())) == prefix;
}

// The value of a field (after its colon), its leading blanks passed over.
std::string_view FieldValue(std::string_view field) {
  size_t at = field.find(':') + 1;
  while (at < field.size() && IsBlank(field[at])) ++at;
  return field.substr(at);
}

// The boundary parameter of a multipart type's value; empty when none.
std::string BoundaryOf(std::string_view value) {
  const std::string lower = lumora::AsciiLower(value);
  for (size_t at = lower.find("boundary"); at != std::string::npos;
       at = lower.find("boundary", at + 1)) {
    if (at > 0 && lower[at - 1] != ';' && !IsBlank(lower[at - 1]) && !IsLineEnd(lower[at - 1])) {
      continue;
    }
    size_t i = at + 8;
    while (i < value.size() && IsBlank(value[i])) ++i;
    if (i == value.size() || value[i] != '=') continue;
    ++i;
    while (i < value.size() && IsBlank(value[i])) ++i;
    if (i < value.size() && value[i] == '"') {
      const size_t close = value.find('"', i + 1);
      if (close == std::string_view::npos) return std::string();
      return std::string(value.substr(i + 1, close - i - 1));
    }
    size_t end = i;
    while (end < value.size() && value[end] != ';' && !IsBlank(value[end]) &&
           !IsLineEnd(value[end])) {
      ++end;
    }
    return std::string(value.substr(i, end - i));
  }
  return std::string();
}

// The kinds of a "--" line: a delimiter opening a part of a multipart whose
// boundary was declared, one closing it, or neither.
enum class Delimiter { kOpen, kClose, kOther };

Delimiter DelimiterOf(std::string_view line, const std::unordered_set<std::string>& boundaries) {
  std::string_view rest = line.substr(2);
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  if (boundaries.count(std::string(rest)) != 0) return Delimiter::kOpen;
  if (rest.ends_with("--") && boundaries.count(std::string(rest.substr(0, rest.size() - 2))) != 0) {
    return Delimiter::kClose;
  }
  return Delimiter::kOther;
}

}  // namespace

std::optional<std::string> CutHeaders(std::string_view message, size_t* parts_past) {
  if (parts_past != nullptr) *parts_past = 0;
  std::optional<std::string> out;
  size_t copied = 0;  // message[0, copied) is in *out, once it exists
  // message[copied, at) goes to *out, and message[at, resume) is dropped.
  auto drop = [&](size_t at, size_t resume) {
    if (!out) out.emplace();
    out->append(message.substr(copied, at - copied));
    copied = resume;
  };
  size_t changes = 0;
  std::string charset;
  std::unordered_set<std::string> boundaries;
  size_t blocks = 1;  // the message's own header
  // Where lines are read as a header block: the message's own header, a
  // part's (after a delimiter, or any "--" line), a forwarded message's
  // (after the empty line ending a block that declared one).
  enum class Block { kTop, kInner, kNone } block = Block::kTop;
  bool field_seen = false;
  bool declares_message = false;
  size_t fields = 0;
  size_t kept = 0;            // bytes of the block's fields as kept
  size_t block_start = 0;     // where the block's part, or its forwarded message, starts
  size_t message_fields = 0;  // of all blocks, as kept
  size_t message_bytes = 0;
  auto begin_block = [&](size_t start) {
    block = Block::kInner;
    field_seen = declares_message = false;
    fields = kept = 0;
    block_start = start;
  };
  size_t at = 0;
  for (; at < message.size();) {
    size_t end = LineEnd(message, at);
    const std::string_view line = message.substr(at, end - at);
    const size_t next = NextLine(message, end);
    if (line.starts_with("--")) {
      const Delimiter kind = DelimiterOf(line, boundaries);
      if (kind == Delimiter::kOpen && ++blocks > kMaxHeaderBlocks) break;
      if (kind == Delimiter::kClose) {
        block = Block::kNone;
      } else {
        begin_block(at);
      }
      at = next;
      continue;
    }
    if (line.empty()) {
      if (block != Block::kNone && declares_message) {
        if (++blocks > kMaxHeaderBlocks) {
          at = next;
          break;
        }
        begin_block(next);
      } else {
        block = Block::kNone;
      }
      at = next;
      continue;
    }
    if (block == Block::kNone || !IsHeaderFieldLine(line)) {
      // Lines before the message's first field are not text yet.
      if (block != Block::kTop || field_seen) block = Block::kNone;
      at = next;
      continue;
    }
    field_seen = true;
    // The field: this line and those that continue it.
    for (size_t more = next; more < message.size() && IsBlank(message[more]);
         more = NextLine(message, end)) {
      end = LineEnd(message, more);
    }
    const std::string_view field = message.substr(at, end - at);
    if (++fields > kMaxHeaderFields || kept >= kMaxHeaderBlockBytes) {
      drop(at, NextLine(message, end));
      at = copied;
      continue;
    }
    size_t cut = EncodedWordsCut(field, &changes, &charset);
    if (block == Block::kTop && field.size() > kMaxHeaderBytes) {
      cut = std::min(cut, kMaxHeaderBytes);
    }
    message_bytes += std::min(cut, field.size());
    if (++message_fields > kMaxMessageHeaderFields || message_bytes > kMaxMessageHeaderBytes) {
      // Never the message's own header: it fits whole (mail_bounds.h).
      at = block_start;
      break;
    }
    if (StartsWithNoCase(field, "content-type")) {
      const std::string_view value = FieldValue(field);
      if (StartsWithNoCase(value, "multipart/")) {
        std::string boundary = BoundaryOf(value);
        if (!boundary.empty()) boundaries.insert(std::move(boundary));
      }
      declares_message = StartsWithNoCase(value, "message/rfc822") ||
                         StartsWithNoCase(value, "message/global") ||
                         StartsWithNoCase(value, "message/news");
    }
    if (cut != std::string_view::npos) {
      // Not inside a UTF-8 sequence, nor ending the field's line early
      // (an empty line would end the header there).
      while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) --cut;
      while (cut > 0 && (IsLineEnd(field[cut - 1]) || IsBlank(field[cut - 1]))) --cut;
      drop(at + cut, end);
    }
    kept += std::min(cut, field.size());
    at = NextLine(message, end);
  }
  if (at < message.size()) {
    // Past the last header block read: nothing more is parsed.
    if (parts_past != nullptr) {
      for (size_t rest = at; rest < message.size();) {
        const size_t end = LineEnd(message, rest);
        const std::string_view line = message.substr(rest, end - rest);
        if (line.starts_with("--") && DelimiterOf(line, boundaries) == Delimiter::kOpen) {
          ++*parts_past;
        }
        rest = NextLine(message, end);
      }
    }
    drop(at, message.size());
  }
  if (out) out->append(message.substr(copied));
  return out;
}

}  // namespace mime
