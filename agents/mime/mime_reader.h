// The mail agents' MIME reader: what a mail program would show of a message
// and what else it carries, in the system's Windows-1252 text.
//
// ReadMimeMessage parses a whole stored message (header and body) and gives
//   - text: the part a mail program shows: the first text/plain or text/html
//     leaf that is not an attachment (of an alternative, the plain text
//     rendition when there is one), decoded from its transfer encoding and
//     its charset; HTML through HtmlToText;
//   - parts: every other leaf in document order, with its decoded file name
//     (empty when it has none), its media type and its decoded bytes; the
//     leaves past the first kMaxParts are only counted, in
//     unread_parts, for the caller to report;
//   - forwarded: the words of the messages forwarded inside it
//     (message/rfc822 parts, nested to kMaxDepth), for a reader that takes
//     the message as one text; a reader that opens them as parts of their
//     own passes it over.
// A part declared "text" with no subtype reads as text/plain.
// What one message may cost is bounded (mail_bounds.h): its first
// kMaxMessageBytes are read (the parts past them are not seen, and `cut`
// says so), its header blocks to kMaxHeaderBlocks, each to its fields and
// bytes, its leaves to kMaxParts, its nesting to kMaxDepth, a header value
// to kMaxHeaderBytes and kMaxHeaderWords encoded words (cut before they are
// decoded); a message past a bound gives what was read before it.
// Leading lines that are not header fields (a mailbox's own envelope line)
// are passed over. The reader keeps no state between calls; any thread may
// call it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/mime/mail_bounds.h"

namespace mime {

// The message bound in force: kMaxMessageBytes, unless a test made it
// smaller to show a cut without writing 64 MiB.
size_t MessageByteBound();
// Tests only; 0 restores kMaxMessageBytes.
void SetMessageByteBoundForTest(size_t bound);

struct MimeLeaf {
  std::string media_type;  // "application/pdf", lower case
  std::string name;        // Windows-1252, RFC 2047 and 2231 decoded
  std::string bytes;       // transfer encoding undone
};

struct MimeMessage {
  std::string text;  // Windows-1252; empty when nothing is shown
  std::vector<MimeLeaf> parts;
  size_t unread_parts = 0;  // leaves past the bound, not read
  bool cut = false;         // longer than kMaxMessageBytes: only its start was read
  // Windows-1252. Each forwarded message in document order, a message
  // before those inside it: its From, To, Cc, Date and Subject lines (those
  // it has, decoded), a blank line and its shown text, ending in a line
  // feed.
  std::string forwarded;
};

// Readies the MIME library for this process (once; it stays loaded); the
// readers below call it themselves.
void UseGMime();

// nullopt when the bytes hold no header field to start a message from.
// Without `parts`, the leaves that are not shown are passed over, neither
// decoded nor kept (`parts` stays empty): for a reader of the text alone.
std::optional<MimeMessage> ReadMimeMessage(std::string_view message, bool parts = true);

// Where ReadMimeMessage starts reading the message: the offset of its first
// header field line; npos when there is none.
size_t MessageStart(std::string_view message);

// A header value with its RFC 2047 encoded words decoded, in Windows-1252;
// its first kMaxHeaderBytes, to before its encoded word past kMaxHeaderWords.
// Raw 8-bit text is taken as UTF-8 when it is well-formed UTF-8, else as
// Windows-1252 already.
std::string DecodeHeaderText(std::string_view raw);

// A text part's bytes in its declared charset (empty: UTF-8 when the bytes
// are well-formed UTF-8, else Windows-1252) as Windows-1252. A charset that
// cannot be converted, or bytes invalid in it, are taken as Windows-1252.
std::string CharsetToCp1252(std::string_view bytes, std::string_view charset);

}  // namespace mime
