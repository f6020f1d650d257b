#include "foundry/ARect.h"

#include <algorithm>
#include <utility>

int32_t IntSqrt(int64_t value) {
  if (value < 1) return 0;
  int64_t root = 0;
  for (int64_t bit = 16384; bit > 0; bit >>= 1)
    if ((root + bit) * (root + bit) <= value) root += bit;
  return static_cast<int32_t>(root);
}

ARect& ARect::Set(LONG l, LONG t, LONG r, LONG b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
  return *this;
}

ARect& ARect::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return *this;
}

ARect& ARect::operator&=(const RECT& o) {
  if (IsNull()) return *this;
  if (ARect(o).IsNull()) return SetNull();
  return Set(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
             std::min(bottom, o.bottom));
}

ARect& ARect::operator|=(const RECT& o) {
  if (ARect(o).IsNull()) return *this;
  if (IsNull()) return *this = o;
  return Set(std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
             std::max(bottom, o.bottom));
}

int ARect::Subtract(const RECT& cut, ARect* pieces) const {
  if (!Touches(cut)) {
    pieces[0] = *this;
    return 1;
  }
  int n = 0;
  if (cut.top > top) pieces[n++] = ARect(left, top, right, cut.top);
  if (cut.bottom < bottom) pieces[n++] = ARect(left, cut.bottom, right, bottom);
  LONG band_top = std::max(top, cut.top), band_bottom = std::min(bottom, cut.bottom);
  if (cut.left > left) pieces[n++] = ARect(left, band_top, cut.left, band_bottom);
  if (cut.right < right) pieces[n++] = ARect(cut.right, band_top, right, band_bottom);
  return n;
}
