// ASize and APoint: value classes over the Win32 SIZE and POINT records
// (32-bit fields, same layout), with the arithmetic window layout needs.
// A packed 32-bit value gives x = its low 16 bits and y = its high 16 bits,
// both without sign.
#pragma once

#include <cstdint>

#include "foundry/export.h"
#include "platform/win_geometry.h"

// Integer square root, 0 .. 32767: the root built bit by bit from 16384
// down, 0 for values below 1.
FOUNDRY_EXPORT int32_t IntSqrt(int64_t value);

class ASize : public SIZE {
 public:
  ASize() = default;  // uninitialised, as the record
  ASize(LONG x, LONG y) : SIZE{x, y} {}
  ASize(const SIZE& s) : SIZE(s) {}          // NOLINT
  ASize(const POINT& p) : SIZE{p.x, p.y} {}  // NOLINT
  explicit ASize(uint32_t packed) : SIZE{LONG(packed & 0xFFFF), LONG(packed >> 16)} {}

  LONG X() const { return cx; }
  LONG Y() const { return cy; }
  operator SIZE*() { return this; }  // NOLINT
  ASize operator-() const { return ASize(-cx, -cy); }
  bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
  bool operator!=(const SIZE& o) const { return !(*this == o); }
  ASize operator+(const SIZE& o) const { return ASize(cx + o.cx, cy + o.cy); }
  ASize operator-(const SIZE& o) const { return ASize(cx - o.cx, cy - o.cy); }
  ASize& operator+=(const SIZE& o) {
    cx += o.cx;
    cy += o.cy;
    return *this;
  }
  ASize& operator-=(const SIZE& o) {
    cx -= o.cx;
    cy -= o.cy;
    return *this;
  }
  ASize& Offset(LONG dx, LONG dy) {
    cx += dx;
    cy += dy;
    return *this;
  }
  ASize OffsetBy(LONG dx, LONG dy) const { return ASize(cx + dx, cy + dy); }
  int32_t Magnitude() const { return IntSqrt(int64_t{cx} * cx + int64_t{cy} * cy); }
};

class APoint : public POINT {
 public:
  APoint() = default;  // uninitialised, as the record
  APoint(LONG x, LONG y) : POINT{x, y} {}
  APoint(const POINT& p) : POINT(p) {}          // NOLINT
  APoint(const SIZE& s) : POINT{s.cx, s.cy} {}  // NOLINT
  explicit APoint(uint32_t packed) : POINT{LONG(packed & 0xFFFF), LONG(packed >> 16)} {}

  LONG X() const { return x; }
  LONG Y() const { return y; }
  operator POINT*() { return this; }  // NOLINT
  APoint operator-() const { return APoint(-x, -y); }
  bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
  bool operator!=(const POINT& o) const { return !(*this == o); }
  APoint operator+(const SIZE& s) const { return APoint(x + s.cx, y + s.cy); }
  APoint operator-(const SIZE& s) const { return APoint(x - s.cx, y - s.cy); }
  ASize operator-(const POINT& p) const { return ASize(x - p.x, y - p.y); }
  APoint& operator+=(const SIZE& s) {
    x += s.cx;
    y += s.cy;
    return *this;
  }
  APoint& operator-=(const SIZE& s) {
    x -= s.cx;
    y -= s.cy;
    return *this;
  }
  APoint& Offset(LONG dx, LONG dy) {
    x += dx;
    y += dy;
    return *this;
  }
  APoint OffsetBy(LONG dx, LONG dy) const { return APoint(x + dx, y + dy); }
  int32_t Magnitude() const { return IntSqrt(int64_t{x} * x + int64_t{y} * y); }
};
