#include "foundry/AHugeNum.h"

#include <gtest/gtest.h>

namespace {

TEST(AHugeNumTest, AdditionAndSubtractionCarryBetweenWords) {
  struct Case {
    AHugeNum a, b, sum, diff;
  } cases[] = {
      {AHugeNum(0xFFFFFFFFu), AHugeNum(1u), AHugeNum(0, 1, 0), AHugeNum(0xFFFFFFFEu)},
      {AHugeNum(0, 0xFFFFFFFF, 0xFFFFFFFF), AHugeNum(1u), AHugeNum(1, 0, 0),
       AHugeNum(0, 0xFFFFFFFF, 0xFFFFFFFE)},
      {AHugeNum(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), AHugeNum(1u), AHugeNum(0u),
       AHugeNum(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE)},
      {AHugeNum(1, 0, 0), AHugeNum(0, 0, 1), AHugeNum(1, 0, 1),
       AHugeNum(0, 0xFFFFFFFF, 0xFFFFFFFF)},
      {AHugeNum(0u), AHugeNum(1u), AHugeNum(1u), AHugeNum(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.HSW() << ":" << c.a.MSW() << ":" << c.a.LSW());
    AHugeNum s = c.a, d = c.a;
    s += c.b;
    d -= c.b;
    EXPECT_EQ(c.sum, s);
    EXPECT_EQ(c.diff, d);
    d += c.b;
    EXPECT_EQ(c.a, d);
  }
}

TEST(AHugeNumTest, IncrementForms) {
  AHugeNum n(0xFFFFFFFFu);
  AHugeNum old = n++;
  EXPECT_EQ(AHugeNum(0xFFFFFFFFu), old);
  EXPECT_EQ(1u, n.MSW());
  EXPECT_EQ(0u, n.LSW());
  EXPECT_EQ(AHugeNum(0xFFFFFFFFu), --n);
}

TEST(AHugeNumTest, ComparisonIsOverTheWhole96Bits) {
  EXPECT_LT(AHugeNum(0, 0xFFFFFFFF, 0xFFFFFFFF), AHugeNum(1, 0, 0));
  EXPECT_GT(AHugeNum(0, 1, 0), AHugeNum(0, 0, 0xFFFFFFFF));
  EXPECT_NE(AHugeNum(1u), AHugeNum(0, 0, 2));
  EXPECT_EQ(3u ^ 5u ^ 6u, AHugeNum(3, 5, 6).Hash());
  EXPECT_FALSE(static_cast<const void*>(AHugeNum()));
}

TEST(AHugeNumTest, ShiftsAndBitsCrossWords) {
  AHugeNum one(1u);
  AHugeNum n = one;
  n <<= 96;
  EXPECT_EQ(one, n);  // 96 mod 96 = 0
  n <<= 95;
  EXPECT_EQ(1, n[95]);
  EXPECT_EQ(0x80000000u, n.HSW());
  n >>= 63;
  EXPECT_EQ(AHugeNum(0, 1, 0), n);
  EXPECT_EQ(1, n[32]);
  EXPECT_EQ(0, n[96]);
  EXPECT_EQ(0, n[-1]);
  n <<= 64;  // the bit leaves the top
  EXPECT_EQ(AHugeNum(0u), n);
}

}  // namespace
