// The MAPI agent's log: lines go to the log procedure initAgent was given,
// and only while the agent's debug flag is on.
#pragma once

#include "common/TIVLog.h"

namespace mapi_agent {

void SetLogProc(TIVLogProc proc);
void SetDebug(bool on);
bool Debug();

// printf-style; nothing happens while the flag is off.
void Log(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace mapi_agent

#define MA_LOG(...) ::mapi_agent::Log(__FILE__, __LINE__, __VA_ARGS__)
