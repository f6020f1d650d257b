// A page's plain text as the converter and the mail readers index it:
// script and style contents dropped, tags through the HTML parser, then the
// common character references decoded. Input and output are Windows-1252.
#pragma once

#include <string>
#include <string_view>

#include "tagsieve/export.h"

// Throws std::bad_alloc when the parser cannot get memory.
TAGSIEVE_EXPORT std::string HtmlToText(std::string_view html);
