// The query made from text selected in a browser, as the browser put it on
// the clipboard (UTF-8): read as Windows-1252 (what the code page cannot
// hold becomes a blank); control characters (below 32, and 127) become
// blanks while the code page's letters above 127 stay; a run of blanks
// shrinks to one; both ends are trimmed; a non-empty result is enclosed in
// double quotes. "café\r\n  au\tlait" gives "\"café au lait\"" (é 0xE9).
#pragma once

#include <string_view>

#include "platform/mfc/CString.h"

// Empty when nothing but blanks was selected.
CString SelectionQuery(std::string_view utf8);
