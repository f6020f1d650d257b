// The common library's message texts (its string table, English) and the
// stand-in for its message boxes. A background program never waits on a
// person: a message box's text goes to the process's log, and the log's own
// failures go to standard error.
#pragma once

#include <string>

#include "platform/mfc/CString.h"

namespace tiv_cmn {

// Caption of the library's message boxes.
inline constexpr char kAppName[] = "Lumora Trovix Indexer";

// String table entries, by their numbers.
inline constexpr char kMsgLogDataLost[] =  // 15
    "Some data was lost writing logging information to %1!s!.\n\n%2!s!";
inline constexpr char kMsgAgentLoadFailed[] = "Could not load agent %s.\n%s";    // 16
inline constexpr char kMsgAgentEntryMissing[] = "Could not load agent %s.\n%s";  // 17
inline constexpr char kMsgAgentRegistry[] =                                      // 18
    "Could not read registry settings for agent %s.";
inline constexpr char kMsgAgentInitFailed[] =  // 19
    "Could not load agent %s.\nThe agent could not initialize itself.";
inline constexpr char kMsgAgentFreeFailed[] = "Could not free the library for agent %s.\n%s";  // 20
inline constexpr char kMsgAgentUnloadFailed[] =                                                // 21
    "Could not unload the agent %s.\nThe agent could not de-initialize itself.\n%s";

// printf-style formatting into a CString.
CString FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An OK message box of the library: its text is written to the log.
void ShowMessageBox(const CString& text);

// String 15 for a log write that failed, on standard error.
void ReportLogFailure(const std::string& path, const std::string& error);

}  // namespace tiv_cmn
