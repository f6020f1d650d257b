// The indexer program's string table. The program attaches its language
// library "TIV_BRINDO<code>.so" (language_library.h) as it starts and frees
// it as it ends.
#pragma once

#include "platform/string_table.h"

namespace brindo {

inline constexpr unsigned kStrBlank = 103;
inline constexpr unsigned kStrOutOfMemory = 140;
inline constexpr unsigned kStrFatalFormat = 59165;  // %1!s! the fault, %2!s! the program

lumora::StringTable& IndexerStrings();
// Text `id`: the language library's when it has one, else the built-in one.
inline const char* IndexerString(unsigned id) { return IndexerStrings().Text(id); }

// Attaches the library of the common library's language (GetLanguage);
// FreeIndexerLanguage frees it.
void LoadIndexerLanguage();
void FreeIndexerLanguage();

}  // namespace brindo
