// The mouse cursor's shape as state. Nothing is drawn: the process has one
// current cursor (the arrow at first), which SetCursor changes and tests
// read. A cursor is its resource number. WaitCursor shows the hourglass
// for the life of the object and then puts back the cursor it found;
// nested ones end in reverse order.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/win_types.h"

using HCURSOR = uint32_t;
constexpr HCURSOR IDC_ARROW = 32512;
constexpr HCURSOR IDC_WAIT = 32514;
constexpr HCURSOR IDC_HELP = 32651;

// Returns the previous cursor.
PLATFORM_EXPORT HCURSOR SetCursor(HCURSOR cursor);
PLATFORM_EXPORT HCURSOR GetCursor();

namespace lumora {

class PLATFORM_EXPORT WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(IDC_WAIT)) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

}  // namespace lumora
