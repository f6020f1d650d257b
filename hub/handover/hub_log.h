// The toolbar program's log switch and its log lines. The bar agent sets
// the switch over RPC (from its call threads); lines are written through
// the process's module log only while it is on.
#pragma once

#include <atomic>

extern std::atomic<int> gHubLogFlag;

// printf-style; nothing happens while gHubLogFlag is 0.
void HubLog(const char* source_file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
