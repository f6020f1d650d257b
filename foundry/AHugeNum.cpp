#include "foundry/AHugeNum.h"

namespace {

int ShiftCount(int n) {
  int m = n % 96;
  return m < 0 ? m + 96 : m;
}

}  // namespace

AHugeNum& AHugeNum::operator&=(const AHugeNum& o) {
  hsw_ &= o.hsw_;
  msw_ &= o.msw_;
  lsw_ &= o.lsw_;
  return *this;
}

AHugeNum& AHugeNum::operator|=(const AHugeNum& o) {
  hsw_ |= o.hsw_;
  msw_ |= o.msw_;
  lsw_ |= o.lsw_;
  return *this;
}

AHugeNum& AHugeNum::operator^=(const AHugeNum& o) {
  hsw_ ^= o.hsw_;
  msw_ ^= o.msw_;
  lsw_ ^= o.lsw_;
  return *this;
}

AHugeNum& AHugeNum::operator+=(const AHugeNum& o) {
  uint64_t sum = uint64_t{lsw_} + o.lsw_;
  lsw_ = static_cast<uint32_t>(sum);
  sum = uint64_t{msw_} + o.msw_ + (sum >> 32);
  msw_ = static_cast<uint32_t>(sum);
  hsw_ = static_cast<uint32_t>(uint64_t{hsw_} + o.hsw_ + (sum >> 32));
  return *this;
}

AHugeNum& AHugeNum::operator-=(const AHugeNum& o) {
  uint32_t borrow = lsw_ < o.lsw_ ? 1 : 0;
  lsw_ -= o.lsw_;
  uint64_t sub = uint64_t{o.msw_} + borrow;
  uint32_t next = msw_ < sub ? 1 : 0;
  msw_ = static_cast<uint32_t>(msw_ - sub);
  hsw_ = hsw_ - o.hsw_ - next;
  return *this;
}

AHugeNum AHugeNum::operator++(int) {
  AHugeNum old = *this;
  ++*this;
  return old;
}

AHugeNum AHugeNum::operator--(int) {
  AHugeNum old = *this;
  --*this;
  return old;
}

int AHugeNum::operator[](int i) const {
  if (i < 0 || i > 95) return 0;
  uint32_t word = i < 32 ? lsw_ : i < 64 ? msw_ : hsw_;
  return (word >> (i % 32)) & 1;
}

AHugeNum& AHugeNum::operator<<=(int n) {
  for (int k = ShiftCount(n); k > 0 && *this; --k) {
    hsw_ = (hsw_ << 1) | (msw_ >> 31);
    msw_ = (msw_ << 1) | (lsw_ >> 31);
    lsw_ <<= 1;
  }
  return *this;
}

AHugeNum& AHugeNum::operator>>=(int n) {
  for (int k = ShiftCount(n); k > 0 && *this; --k) {
    lsw_ = (lsw_ >> 1) | (msw_ << 31);
    msw_ = (msw_ >> 1) | (hsw_ << 31);
    hsw_ >>= 1;
  }
  return *this;
}
