// The uninstaller's string table.
#pragma once

inline constexpr unsigned kIdsConfirmCaption = 59142;
inline constexpr unsigned kIdsConfirmText = 59143;
inline constexpr unsigned kIdsRemoveCaption = 59145;
inline constexpr unsigned kIdsUseAddRemove = 59146;

// The text of string `id`; "" for an id the table lacks.
const char* UninstallString(unsigned id);
