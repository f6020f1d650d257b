// AHugeNum: an unsigned 96-bit number of three 32-bit words, HSW the most
// significant. Arithmetic wraps modulo 2^96.
#pragma once

#include <compare>
#include <cstdint>

#include "foundry/export.h"

class FOUNDRY_EXPORT AHugeNum {
 public:
  AHugeNum() = default;
  AHugeNum(unsigned value) : lsw_(value) {}  // NOLINT: numbers convert
  AHugeNum(uint32_t hsw, uint32_t msw, uint32_t lsw) : hsw_(hsw), msw_(msw), lsw_(lsw) {}

  uint32_t HSW() const { return hsw_; }
  uint32_t MSW() const { return msw_; }
  uint32_t LSW() const { return lsw_; }
  operator const void*() const { return (hsw_ | msw_ | lsw_) ? this : nullptr; }  // NOLINT
  uint32_t Hash() const { return hsw_ ^ msw_ ^ lsw_; }

  friend bool operator==(const AHugeNum& a, const AHugeNum& b) = default;
  friend std::strong_ordering operator<=>(const AHugeNum& a, const AHugeNum& b) = default;

  AHugeNum& operator&=(const AHugeNum& o);
  AHugeNum& operator|=(const AHugeNum& o);
  AHugeNum& operator^=(const AHugeNum& o);
  AHugeNum& operator+=(const AHugeNum& o);
  AHugeNum& operator-=(const AHugeNum& o);
  AHugeNum& operator++() { return *this += AHugeNum(1u); }
  AHugeNum& operator--() { return *this -= AHugeNum(1u); }
  AHugeNum operator++(int);
  AHugeNum operator--(int);

  // Bit i, 0 the least significant bit of LSW; 0 outside 0 .. 95.
  int operator[](int i) const;
  // Shift by n mod 96 bits (a negative n counts as its value mod 96).
  AHugeNum& operator<<=(int n);
  AHugeNum& operator>>=(int n);

 private:
  // Declared most significant first so that the defaulted ordering compares
  // the 96-bit values.
  uint32_t hsw_ = 0;
  uint32_t msw_ = 0;
  uint32_t lsw_ = 0;
};
