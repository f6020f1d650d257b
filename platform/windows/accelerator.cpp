#include "platform/windows/accelerator.h"

#include "platform/windows/message.h"

namespace lumora {

WORD AcceleratorTable::Match(const MSG& msg) const {
  constexpr BYTE kModifiers = FSHIFT | FCONTROL | FALT;
  for (const ACCEL& a : entries_) {
    if (a.fVirt & FVIRTKEY) {
      if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) continue;
      const BYTE held = msg.message == WM_SYSKEYDOWN ? FALT : 0;
      if (msg.wParam == a.key && (a.fVirt & kModifiers) == held) return a.cmd;
    } else if (msg.message == WM_CHAR && msg.wParam == a.key) {
      return a.cmd;
    }
  }
  return 0;
}

}  // namespace lumora

INT TranslateAccelerator(HWND window, const lumora::AcceleratorTable& table, const MSG* msg) {
  if (window == 0 || msg == nullptr) return 0;
  const WORD command = table.Match(*msg);
  if (command == 0) return 0;
  SendMessage(window, WM_COMMAND, MAKEWPARAM(command, 1), 0);
  return 1;
}
