// The uninstaller's string table. While it runs, the uninstaller attaches
// its language library "TIV_UINSTALL<code>.so" through the common library's
// loader (language_library.h), which it loads by name.
#pragma once

#include "platform/controls/string_table.h"

inline constexpr unsigned kIdsConfirmCaption = 59142;
inline constexpr unsigned kIdsConfirmText = 59143;
inline constexpr unsigned kIdsRemoveCaption = 59145;
inline constexpr unsigned kIdsUseAddRemove = 59146;

lumora::StringTable& UninstallStrings();
// The text of string `id` (the language library's first); "" for an id the
// table lacks.
const char* UninstallString(unsigned id);
