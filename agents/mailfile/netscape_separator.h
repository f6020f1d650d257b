// The "From " separator line of a Netscape mailbox, read as the C library's
// sscanf reads it with the pattern "From %s %s %s %d %d:%d:%d %d\n" (text
// fields of at most 99 characters): a separator when all eight fields are
// read (sender, weekday, month, day, hour, minute, second, year), as in
// "From - Mon Jul 13 10:20:30 1998". The values themselves are not used.
#pragma once

#include <string_view>

namespace mailfile {

// The line's bytes (a line feed may end it).
bool IsNetscapeSeparator(std::string_view line);

}  // namespace mailfile
