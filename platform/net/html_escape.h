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

// `text` with &amp; &lt; &gt; &quot; &apos; &nbsp; &copy; &reg; and numeric
// references decoded into Windows-1252 (a character it lacks becomes a
// blank); other references stay as they are.
PLATFORM_EXPORT std::string HtmlUnescape(std::string_view text);

}  // namespace lumora
