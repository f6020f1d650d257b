// Signals to the quit message (see brindo_signals.h), through the platform's
// quit signals.
#include "indexer/brindo_signals.h"

#include "indexer/brindo_dlg.h"
#include "platform/windows/quit_signals.h"

namespace brindo {

void InstallQuitSignals() { lumora::InstallQuitSignals(); }

void SetQuitTarget(HWND window) {
  lumora::SetQuitTarget(window, kBrindoQuit, kQuitCheck, kQuitCheck);
}

void RemoveQuitSignals() { lumora::RemoveQuitSignals(); }

}  // namespace brindo
