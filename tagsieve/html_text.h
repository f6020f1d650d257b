// A page's plain text as the converter and the mail readers index it, the
// text a browser shows: comments, script and style contents dropped, tags
// ended where a browser ends them (a stray quote in a tag hides nothing),
// the text through the HTML parser, then the common character references
// decoded. Input and output are Windows-1252.
#pragma once

#include <string>
#include <string_view>

#include "tagsieve/export.h"

// Where `needle` (lower case) first occurs in `hay` at or after `from`,
// ignoring case; npos when it does not.
TAGSIEVE_EXPORT size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from = 0);

// Throws std::bad_alloc when the parser cannot get memory.
TAGSIEVE_EXPORT std::string HtmlToText(std::string_view html);
