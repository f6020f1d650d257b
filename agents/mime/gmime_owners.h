// Owners of GMime's objects, and the message parser that both mail readers
// (the MIME reader and the message-store layer) share.
#pragma once

#include <gmime/gmime.h>

#include <memory>
#include <string_view>

#include "agents/mime/mail_bounds.h"

namespace mime {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFree>;

struct OptionsFree {
  void operator()(GMimeParserOptions* p) const { g_mime_parser_options_free(p); }
};
using ParserOptions = std::unique_ptr<GMimeParserOptions, OptionsFree>;

// Parser options under which raw 8-bit header text is tried as UTF-8
// first, then as Windows-1252.
ParserOptions NewOptions();

// The message in `bytes` (its first MessageByteBound() of mime_reader.h),
// parsed under NewOptions(); null when nothing parses. Its parts' contents
// are read from `bytes` where they lie: the bytes must outlive it. A
// line of text inside its header starts its text (header_end.h). A part
// declared "text" with no subtype comes out as text/plain with its charset
// and name. Its header blocks are cut to their bounds first (header_end.h;
// *parts_past, when given, counts the parts dropped past the last block).
// Readies GMime first.
GObjectPtr<GMimeMessage> ParseMessage(std::string_view bytes, size_t* parts_past = nullptr);

// Counts (work_count.h) the messages ParseMessage parsed: what tests count
// to show that a path parses nothing.
inline constexpr char kMessageParses[] = "message parses";

struct MimeMessage;  // mime_reader.h

// ReadMimeMessage's result for a message that ParseMessage made of `size`
// bytes starting at MessageStart, `parts_past` parts dropped: a caller
// that needs the parse for its own fields parses once. Without `contents`,
// its structure alone: the parts with their types and names but no bytes,
// and no text or forwarded text, nothing decoded.
MimeMessage ReadParsedMessage(GMimeMessage* parsed, size_t size, size_t parts_past,
                              bool contents = true);

}  // namespace mime
