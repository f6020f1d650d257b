// A terminal's Ctrl-C and SIGTERM as a program's quit message: the signal
// only raises a flag; a watcher thread posts the quit message, once, to the
// program's target window, whose own thread then ends the program cleanly.
// One set of handlers a process.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

namespace lumora {

// Installs the handlers for SIGINT and SIGTERM and starts the watcher.
// Until a target is given, a signal waits.
PLATFORM_EXPORT void InstallQuitSignals();
// The window the quit message goes to, and the message with its values.
PLATFORM_EXPORT void SetQuitTarget(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Stops the watcher (at program end); the handlers stay.
PLATFORM_EXPORT void RemoveQuitSignals();

}  // namespace lumora
