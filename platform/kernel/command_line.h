// A command line as one text and as arguments, both ways, by the rules
// programs of the original platform split their command lines by: blanks
// and tabs separate arguments; a double quote starts or ends a quoted part,
// in which blanks and tabs are kept; 2n backslashes followed by a quote are
// n backslashes and the quote acts, 2n+1 backslashes followed by a quote
// are n backslashes and a literal quote; other backslashes are themselves.
//
// SplitCommandLine(JoinCommandLine(args)) == args for any arguments without
// a zero byte, so an argument holding a quote or a blank crosses whole.
#pragma once

#include <string>
#include <vector>

#include "platform/export.h"

namespace lumora {

// The arguments of `command_line` (null: none).
PLATFORM_EXPORT std::vector<std::string> SplitCommandLine(const char* command_line);
// `args` joined with blanks; an argument that is empty or holds a blank, a
// tab or a quote is quoted, its quotes and the backslashes before them and
// before its closing quote escaped.
PLATFORM_EXPORT std::string JoinCommandLine(const std::vector<std::string>& args);

}  // namespace lumora
