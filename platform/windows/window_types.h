// The types a window record and a thread queue hold, shared by the public
// window and message calls (window.h, message.h) and the window table
// (window_internal.h) so that the table needs neither header.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win_types.h"

using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
// A window's menu, a non-zero number the caller chooses; 0: none.
using HMENU = uint32_t;

namespace lumora {

using WindowHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Spin (up-down) and slider (trackbar) controls: a range, a position kept
// inside it, a spin's number base and a slider's tick, page and line steps.
struct RangeState {
  INT min = 0;
  INT max = 100;
  INT pos = 0;
  INT base = 10;
  INT tick = 0;
  INT page = 0;
  INT line = 1;
};

}  // namespace lumora
