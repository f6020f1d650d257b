// Where a stored message's header ends, as mail programs read it: at its
// first empty line, or before the first line after a header field that is
// neither a field ("Name:") nor the continuation of one (it starts with a
// blank). Such a line is the first line of the text: the sender left out
// the empty line. Lines before the first field (what is left of a
// mailbox's envelope line) are no text. Lines end at LF, CR LF or a lone
// CR. Also where its header fields are cut to the reader's bounds, before
// anything decodes them.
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

// The message with each header field (a field line and the lines that
// continue it) cut to its bounds before anything decodes it: the fields of
// its header to kMaxHeaderBytes and kMaxHeaderWords encoded words, those of
// a header block inside it (field lines opening a run of lines after an
// empty line or a boundary line "--": a part's, a forwarded message's) to
// kMaxHeaderWords encoded words (mime_reader.h); and every field from the
// encoded word that passes kMaxCharsetChanges in the message on. A cut
// field keeps its line end. nullopt when no field is past its bounds.
std::optional<std::string> CutLongHeaderFields(std::string_view message);

}  // namespace mime
