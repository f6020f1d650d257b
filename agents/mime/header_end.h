// Where a stored message's header ends, as mail programs read it: at its
// first empty line, or before the first line after a header field that is
// neither a field ("Name:") nor the continuation of one (it starts with a
// blank). Such a line is the first line of the text: the sender left out
// the empty line. Lines before the first field (what is left of a
// mailbox's envelope line) are no text. Lines end at LF, CR LF or a lone
// CR. Also where its header blocks are cut to the reader's bounds, before
// anything parses them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mime {

// A line "Name:" (blanks may stand before the colon), its name of
// printable characters (8-bit ones too).
bool IsHeaderFieldLine(std::string_view line);

// The offset of the first line of text inside the header block as above;
// npos when the header ends at an empty line or at the end of the bytes.
size_t TextLineInHeader(std::string_view message);

// Where `value` holds more than `words` encoded words (counted by their
// "=?"): the offset of the first one past them; else npos.
size_t EncodedWordsEnd(std::string_view value, size_t words);

// The message with its header blocks cut to their bounds (mail_bounds.h)
// before anything parses them. Header blocks are the message's own header,
// a part's (after a delimiter line of a boundary the message declared, or
// any line starting "--"), and a forwarded message's (after the empty line
// ending a block of type message/rfc822, message/global or message/news);
// each ends at an empty line or a line of text. Of each block, the fields
// past kMaxHeaderFields, or after fields kept of kMaxHeaderBlockBytes, are
// dropped; each field kept is cut to kMaxHeaderWords encoded words, a
// field of the message's own header also to kMaxHeaderBytes, and every
// field from the encoded word that passes kMaxCharsetChanges in the message
// on (a cut field keeps its line end). The message ends before its header
// block past kMaxHeaderBlocks, and before the block of the field kept past
// kMaxMessageHeaderFields or kMaxMessageHeaderBytes of all blocks (that
// block's delimiter line dropped too); *parts_past (when given) counts the
// part delimiters dropped with it. nullopt when nothing is past its bounds.
std::optional<std::string> CutHeaders(std::string_view message, size_t* parts_past = nullptr);

}  // namespace mime
