// The mail-file agent's log: entries go to the log procedure that initAgent
// was given, at level 0, and only while the agent's debug flag is on.
#pragma once

#include "common/TIVLog.h"

namespace mailfile {

// Installs the procedure (may be null) and reads or sets the flag. The flag
// is off when the library is loaded.
void SetLogProc(TIVLogProc proc);
void SetDebug(bool on);
bool Debug();

// printf-style; nothing happens while the flag is off.
void Log(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace mailfile

#define MF_LOG(...) ::mailfile::Log(__FILE__, __LINE__, __VA_ARGS__)
