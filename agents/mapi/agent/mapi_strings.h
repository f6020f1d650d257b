// The MAPI agent's string table. initAgent attaches the language library
// "TIV_MAPI<code>.so" (language_library.h) and the last terminateAgent
// frees it.
#pragma once

#include "platform/string_table.h"

namespace mapi_agent {

inline constexpr unsigned kStrDisplayName = 1039;

lumora::StringTable& MapiStrings();
// Text `id`: the language library's when it has one, else the built-in one.
inline const char* MapiString(unsigned id) { return MapiStrings().Text(id); }

}  // namespace mapi_agent
