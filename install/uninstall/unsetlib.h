// libUnsetlib.so: the uninstaller's helper library. Its one export,
// DoManualUninstall, cleans up what a setup program does not know about:
// it stops the product, removes its shortcuts, the push engine's data, the
// data files and the index. Libraries it calls are loaded by path from the
// program folder, each for one call; a missing one is skipped.
#pragma once

#define UNSETLIB_EXPORT __attribute__((visibility("default")))

extern "C" {
UNSETLIB_EXPORT void DoManualUninstall();
}
