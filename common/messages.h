// The common library's message texts (its string table, English, which the
// language library "TIV_CMN<code>" replaces) and its message boxes. A box
// goes to the process's log and through the platform's message-box model:
// while a person watches (a settings page is open) it waits for them, else
// it takes its answer at once.
#pragma once

#include <string>

#include "common/indexer_title.h"

#include "common/export.h"
#include "platform/controls/string_table.h"
#include "platform/mfc/CString.h"

namespace tiv_cmn {

// Caption of the library's message boxes (string kStrAppName built in).
inline constexpr const char* kAppName = kIndexerTitle;
inline constexpr unsigned kStrAppName = 14;

// String table entries, by their numbers.
inline constexpr unsigned kMsgLogDataLost = 15;         // %1!s! the log file, %2!s! the error
inline constexpr unsigned kMsgAgentLoadFailed = 16;     // %s the agent, %s the error
inline constexpr unsigned kMsgAgentEntryMissing = 17;   // %s the agent, %s the error
inline constexpr unsigned kMsgAgentRegistry = 18;       // %s the agent's key
inline constexpr unsigned kMsgAgentInitFailed = 19;     // %s the agent's key
inline constexpr unsigned kMsgAgentFreeFailed = 20;     // %s the agent, %s the error
inline constexpr unsigned kMsgAgentUnloadFailed = 21;   // %s the agent, %s the error
inline constexpr unsigned kMsgNewLibrary = 9991;        // %1 the extension
inline constexpr unsigned kMsgSeveralLibraries = 9992;  // %1 the extension
// Texts of the library's dialogs: the converter question's caption and OK,
// the help button of its property sheets.
inline constexpr unsigned kStrConverterCaption = 9993;
inline constexpr unsigned kStrConverterOk = 9994;
inline constexpr unsigned kStrHelp = 9995;

// The library's string table; its language library is the one the library
// loaded for its language (GetLanguage).
lumora::StringTable& CommonStrings();
// Text `id` in the library's language.
TIV_CMN_EXPORT const char* CommonString(unsigned id);

// String `id` as a printf format (StringTable::Format), formatted.
CString FormatText(unsigned id, ...);

// An OK message box of the library, kept on top: logged, then shown.
void ShowMessageBox(const CString& text);

// String 15 for a log write that failed, in a message box that is not
// logged (the log is what failed). Installed as every log's failure reporter
// (ALogFile::SetFailureReporter) when the library is loaded.
void ReportLogFailure(const std::string& path, const std::string& error);

}  // namespace tiv_cmn
