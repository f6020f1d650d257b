// The MAPI agent's string table. initAgent attaches the language library
// "TIV_MAPI<code>.so" (language_library.h) and the last terminateAgent
// frees it.
#pragma once

#include "platform/controls/string_table.h"

namespace mapi_agent {

inline constexpr unsigned kStrFormFailed = 1030;
inline constexpr unsigned kStrCreateFailed = 1031;  // %s the file
inline constexpr unsigned kStrRunCaption = 1032;
inline constexpr unsigned kStrDisplayCaption = 1033;
inline constexpr unsigned kStrNoMapi = 1034;
inline constexpr unsigned kStrDisplayObjectCaption = 1035;
inline constexpr unsigned kStrConfigureCaption = 1036;
inline constexpr unsigned kStrDisplayName = 1039;
inline constexpr unsigned kStrCannotActivate = 1040;
inline constexpr unsigned kStrCheckObject = 1041;
// Texts of dialogs and boxes the numbered strings leave out.
inline constexpr unsigned kStrOpenFailed = 1100;
inline constexpr unsigned kStrOpenCaption = 1101;
inline constexpr unsigned kStrProgressTitle = 1102;
inline constexpr unsigned kStrProgressText = 1103;
inline constexpr unsigned kStrCancel = 1104;
inline constexpr unsigned kStrOk = 1105;
inline constexpr unsigned kStrPasswordStores = 1106;
inline constexpr unsigned kStrPublicFolders = 1107;
inline constexpr unsigned kStrProfilesLabel = 1108;
inline constexpr unsigned kStrRunnableSaved = 1109;  // %s the file it was saved as

lumora::StringTable& MapiStrings();
// Text `id`: the language library's when it has one, else the built-in one.
inline const char* MapiString(unsigned id) { return MapiStrings().Text(id); }

// A string of the table where a text is passed: it reads as the string in
// force when it is used (as a printf format, StringTable::Format).
struct MapiText {
  unsigned id;
  operator const char*() const { return MapiStrings().Format(id); }  // NOLINT: a text
};

}  // namespace mapi_agent
