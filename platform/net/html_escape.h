// Text made safe inside the HTML elements and quoted attributes of the
// pages the local servers and the desktop entries write.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

// `text` with & < > " ' written as character references.
PLATFORM_EXPORT std::string HtmlEscape(std::string_view text);

}  // namespace lumora
