// CZBControlInfo: one entry of the bar's layout rows: a control, the gap
// before it and its vertical offset, in pixels.
#pragma once

#include "platform/win_types.h"

class CZBControlInfo {
 public:
  CZBControlInfo(HWND control, int gap, int offset)
      : control_(control), gap_(gap), offset_(offset) {}

  HWND control() const { return control_; }
  int gap() const { return gap_; }
  int offset() const { return offset_; }

 private:
  HWND control_;
  int gap_;
  int offset_;
};
