// The Win32 geometry records POINT, SIZE and RECT, with 32-bit fields. One
// definition for the whole system: window code and the core class library's
// APoint, ASize and ARect share these.
#pragma once

#include "platform/win_types.h"

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

// right and bottom are exclusive.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
