// Text made safe inside the HTML elements and quoted attributes of the
// pages the local servers and the desktop entries write, and the text that
// a page's own references stand for.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

// `text` with & < > " ' written as character references.
PLATFORM_EXPORT std::string HtmlEscape(std::string_view text);

// `text` with its character references decoded into Windows-1252: the
// named ones of HTML 4 and &apos;, and numeric ones (a number in 0x80-0x9F
// names the Windows-1252 character of that byte, as browsers read it). A
// character the code page lacks becomes a blank; a reference without its
// ";", or of a name HTML does not define, stays as it is.
PLATFORM_EXPORT std::string HtmlUnescape(std::string_view text);

}  // namespace lumora
