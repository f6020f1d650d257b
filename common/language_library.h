// The one loader of language libraries: every module of the system (the
// common library itself, the agents, the indexer, the dispatcher, the
// launcher, the uninstaller) finds its translated texts in the library named
// after the module with the language code appended ("TIV_FILE" + "DE" gives
// TIV_FILEDE.so), taken from the install folder only, and only when the
// language is not exactly "EN" (case matters; an empty code is not English
// but names no library). A library that does not load leaves the module's
// built-in texts in force, without a message.
#pragma once

#include <optional>
#include <string>

#include "common/export.h"
#include "platform/controls/string_table.h"
#include "platform/kernel/shared_library.h"

namespace tiv_cmn {

// The file name of `module`'s library for `language`; "" when no library is
// to be loaded ("EN", or a code that is not letters, digits, '-' and '_').
TIV_CMN_EXPORT std::string LanguageLibraryName(const std::string& module,
                                               const std::string& language);

// The loaded library, or nullopt (silently) when there is none to load or
// it does not load.
TIV_CMN_EXPORT std::optional<lumora::SharedLibrary> LoadLanguageLibrary(
    const std::string& module, const std::string& language);

// Attaches `module`'s library for `language` to the module's table,
// replacing the one attached before.
TIV_CMN_EXPORT void LoadModuleLanguage(lumora::StringTable& table, const std::string& module,
                                       const std::string& language);

}  // namespace tiv_cmn

// LoadModuleLanguage for a program that may not link the common library and
// loads it by name: `table` is the program's StringTable::handle(). Returns
// 1 when a language library was attached, 0 otherwise (also for a handle of
// no table or a null argument).
extern "C" TIV_CMN_EXPORT int AttachLanguageLibrary(void* table, const char* module,
                                                    const char* language);
