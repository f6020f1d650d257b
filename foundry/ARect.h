// ARect: a value class over the Win32 RECT record (same layout). Right and
// bottom are exclusive. All four 0 is the null rectangle; left >= right or
// top >= bottom is empty (a null rectangle is empty too).
#pragma once

#include "foundry/ASize.h"
#include "foundry/export.h"
#include "platform/win_geometry.h"

class FOUNDRY_EXPORT ARect : public RECT {
 public:
  ARect() = default;                 // uninitialised, as the record
  ARect(const RECT& r) : RECT(r) {}  // NOLINT
  ARect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  ARect(const POINT& top_left, const POINT& bottom_right)
      : RECT{top_left.x, top_left.y, bottom_right.x, bottom_right.y} {}
  ARect(const POINT& top_left, const SIZE& size)
      : RECT{top_left.x, top_left.y, top_left.x + size.cx, top_left.y + size.cy} {}

  LONG Left() const { return left; }
  LONG Top() const { return top; }
  LONG Right() const { return right; }
  LONG Bottom() const { return bottom; }
  LONG X() const { return left; }
  LONG Y() const { return top; }
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  int64_t Area() const { return int64_t{Width()} * Height(); }
  ASize Size() const { return ASize(Width(), Height()); }
  int32_t Magnitude() const { return ASize(Width(), Height()).Magnitude(); }
  APoint TopLeft() const { return APoint(left, top); }
  APoint BottomRight() const { return APoint(right, bottom); }
  APoint TopRight() const { return APoint(right, top); }
  APoint BottomLeft() const { return APoint(left, bottom); }

  ARect& Set(LONG l, LONG t, LONG r, LONG b);
  ARect& SetWH(LONG l, LONG t, LONG w, LONG h) { return Set(l, t, l + w, t + h); }
  ARect& SetNull() { return Set(0, 0, 0, 0); }
  ARect& SetEmpty() { return SetNull(); }
  bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool IsEmpty() const { return left >= right || top >= bottom; }

  bool operator==(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const RECT& o) const { return !(*this == o); }
  bool EqualRect(const RECT& o) const { return *this == o; }
  bool Contains(const POINT& p) const {
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
  }
  bool PtInRect(const POINT& p) const { return Contains(p); }
  bool Contains(const RECT& o) const {
    return left <= o.left && o.right <= right && top <= o.top && o.bottom <= bottom;
  }
  // Overlap with positive area.
  bool Touches(const RECT& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }

  ARect& Offset(LONG dx, LONG dy) { return Set(left + dx, top + dy, right + dx, bottom + dy); }
  ARect& Offset(const SIZE& s) { return Offset(s.cx, s.cy); }
  ARect& operator+=(const SIZE& s) { return Offset(s); }
  ARect& operator-=(const SIZE& s) { return Offset(-s.cx, -s.cy); }
  ARect& Locate(LONG x, LONG y) { return Offset(x - left, y - top); }
  ARect& Locate(const POINT& p) { return Locate(p.x, p.y); }
  ARect& Inflate(LONG l, LONG t, LONG r, LONG b) {
    return Set(left - l, top - t, right + r, bottom + b);
  }
  ARect& Inflate(LONG dx, LONG dy) { return Inflate(dx, dy, dx, dy); }
  ARect& Inflate(const SIZE& s) { return Inflate(s.cx, s.cy); }
  ARect& Inflate(const RECT& r) { return Inflate(r.left, r.top, r.right, r.bottom); }
  ARect& Deflate(LONG l, LONG t, LONG r, LONG b) { return Inflate(-l, -t, -r, -b); }
  ARect& Deflate(LONG dx, LONG dy) { return Inflate(-dx, -dy); }
  ARect& Deflate(const SIZE& s) { return Inflate(-s.cx, -s.cy); }
  ARect& Deflate(const RECT& r) { return Deflate(r.left, r.top, r.right, r.bottom); }
  ARect& Normalize();
  ARect& operator&=(const RECT& o);
  ARect& operator|=(const RECT& o);

  ARect OffsetBy(LONG dx, LONG dy) const { return ARect(*this).Offset(dx, dy); }
  ARect LocateBy(LONG x, LONG y) const { return ARect(*this).Locate(x, y); }
  ARect InflateBy(LONG dx, LONG dy) const { return ARect(*this).Inflate(dx, dy); }
  ARect DeflateBy(LONG dx, LONG dy) const { return ARect(*this).Deflate(dx, dy); }
  ARect operator+(const SIZE& s) const { return ARect(*this) += s; }
  ARect operator-(const SIZE& s) const { return ARect(*this) -= s; }
  ARect Normalized() const { return ARect(*this).Normalize(); }
  ARect operator&(const RECT& o) const { return ARect(*this) &= o; }
  ARect operator|(const RECT& o) const { return ARect(*this) |= o; }

  // The parts of this rectangle outside cut, at most four, in the order
  // above, below, left, right; returns their number. Without overlap the
  // one piece is the rectangle itself.
  int Subtract(const RECT& cut, ARect* pieces) const;
};
