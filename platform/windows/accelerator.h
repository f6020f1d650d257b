// Accelerator tables: keys that become commands before a window handles
// them. TranslateAccelerator turns a key message matching an entry into
// WM_COMMAND with the entry's command and 1 in the high word (as from an
// accelerator), sent to the given window.
//
// There is no keyboard here, so no modifier key is held: an entry matches
// a key message only with the modifiers the message itself implies (Alt
// for WM_SYSKEYDOWN, none for WM_KEYDOWN). Entries without FVIRTKEY match
// the character of a WM_CHAR.
#pragma once

#include <vector>

#include "platform/export.h"
#include "platform/win_types.h"
#include "platform/windows/window_messages.h"

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYLAST = 0x0109;

namespace lumora {

class PLATFORM_EXPORT AcceleratorTable {
 public:
  AcceleratorTable() = default;
  explicit AcceleratorTable(std::vector<ACCEL> entries) : entries_(std::move(entries)) {}

  const std::vector<ACCEL>& entries() const { return entries_; }
  // The command of the entry `msg` matches, or 0.
  WORD Match(const MSG& msg) const;

 private:
  std::vector<ACCEL> entries_;
};

}  // namespace lumora

// Sends the matched command to `window`; non-zero when `msg` matched.
PLATFORM_EXPORT INT TranslateAccelerator(HWND window, const lumora::AcceleratorTable& table,
                                         const MSG* msg);
