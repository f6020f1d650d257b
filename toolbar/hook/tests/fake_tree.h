// Window trees that look like browser frames, for the hook tests and the
// fake browser programs. Rows are numbered as in the window pattern table
// (1-10) and the address-box chain table (1-5).
#pragma once

#include <string>

#include "platform/windows/window.h"

namespace tivhook::testing {

struct FakeFrame {
  HWND top = 0;
  HWND first_child = 0;  // the first child made: depth 2
  HWND grandchild = 0;   // a child of first_child: depth 3
};

struct FrameOptions {
  const char* frame_class = "FakeFrame";
  bool menu = true;
  bool nested = false;               // the children sit in a child window of the frame
  const char* view_class = nullptr;  // replaces "Shell DocObject View"
};

// A top-level frame whose children match pattern row `row`.
FakeFrame BuildPatternFrame(int row, const FrameOptions& options = {});

// Adds the ancestors of address-box row `row` under `frame` (reusing a
// child of the same id and class) and returns the edit box.
HWND BuildAddressBox(HWND frame, int row);

}  // namespace tivhook::testing
