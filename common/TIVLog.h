// TIVLog: one entry in the process's module log (see ALogFile.h for the
// file format). Any thread may call it; callers keep their logging behind
// their own debug switches. Agents receive it as the log procedure of their
// AGENT_INIT_IN record.
#pragma once

#include "common/export.h"

// Level bits: with both set, the entry has no time, file and line prefix.
inline constexpr int kLogNoPrefix = 0x300;

using TIVLogProc = void (*)(int level, const char* sourceFile, int line, const char* format, ...);

// `format` is printf-style; the formatted text is cut to 1023 characters.
TIV_CMN_EXPORT void TIVLog(int level, const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
