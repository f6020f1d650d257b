// A terminal's Ctrl-C and SIGTERM as the indexer's quit: the signal only
// raises a flag; a watcher thread turns it into BrindoQuit, with its check
// values, posted to the main dialog, which stops the runs, commits and ends.
#pragma once

#include "platform/win_types.h"

namespace brindo {

// Installs the handlers for SIGINT and SIGTERM and starts the watcher.
// Until a window is given, a signal waits.
void InstallQuitSignals();
void SetQuitTarget(HWND window);
// Stops the watcher (at program end).
void RemoveQuitSignals();

}  // namespace brindo
