#include "foundry/ARect.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundry/ASize.h"

namespace {

std::vector<std::vector<LONG>> Pieces(const ARect& r, const RECT& cut) {
  ARect pieces[4];
  int n = r.Subtract(cut, pieces);
  std::vector<std::vector<LONG>> out;
  for (int i = 0; i < n; ++i)
    out.push_back({pieces[i].left, pieces[i].top, pieces[i].right, pieces[i].bottom});
  return out;
}

TEST(ARectTest, Subtract) {
  using V = std::vector<std::vector<LONG>>;
  struct Case {
    const char* name;
    RECT cut;
    V want;
  } cases[] = {
      {"hole", {2, 2, 8, 8}, V{{0, 0, 10, 2}, {0, 8, 10, 10}, {0, 2, 2, 8}, {8, 2, 10, 8}}},
      {"covering", {-1, -1, 11, 11}, V{}},
      {"disjoint", {20, 20, 30, 30}, V{{0, 0, 10, 10}}},
      {"edge only", {10, 0, 20, 10}, V{{0, 0, 10, 10}}},
      {"right half", {5, -5, 15, 15}, V{{0, 0, 5, 10}}},
      {"top corner", {5, -5, 15, 5}, V{{0, 5, 10, 10}, {0, 0, 5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, Pieces(ARect(0, 0, 10, 10), c.cut));
  }
}

TEST(ARectTest, IntersectionAndUnionTreatTheNullRectangleApart) {
  ARect r(0, 0, 10, 10);
  r &= ARect(20, 20, 30, 30);
  EXPECT_EQ(ARect(20, 20, 10, 10), r);
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_FALSE(r.IsNull());

  ARect null(0, 0, 0, 0);
  EXPECT_TRUE((null & ARect(1, 1, 5, 5)).IsNull());
  EXPECT_TRUE((ARect(1, 1, 5, 5) & null).IsNull());
  EXPECT_EQ(ARect(1, 1, 5, 5), null | ARect(1, 1, 5, 5));
  EXPECT_EQ(ARect(1, 1, 5, 5), ARect(1, 1, 5, 5) | null);
  EXPECT_EQ(ARect(-1, 1, 5, 9), ARect(1, 1, 5, 5) | ARect(-1, 2, 3, 9));
}

TEST(ARectTest, ContainmentEdges) {
  ARect r(0, 0, 10, 10);
  EXPECT_FALSE(r.Contains(APoint(10, 5)));
  EXPECT_TRUE(r.Contains(APoint(0, 0)));
  EXPECT_TRUE(r.Contains(ARect(0, 0, 10, 10)));
  EXPECT_FALSE(r.Contains(ARect(0, 0, 11, 10)));
  EXPECT_FALSE(r.Touches(ARect(10, 0, 20, 10)));
  EXPECT_TRUE(r.Touches(ARect(9, 9, 20, 20)));
}

TEST(ARectTest, MovesAndResizes) {
  ARect r(1, 2, 4, 6);
  EXPECT_EQ(ARect(11, 22, 14, 26), r.OffsetBy(10, 20));
  EXPECT_EQ(ARect(0, 0, 3, 4), r.LocateBy(0, 0));
  EXPECT_EQ(ARect(0, 0, 5, 8), r.InflateBy(1, 2));
  EXPECT_EQ(ARect(0, 1, 6, 9), ARect(r).Inflate(1, 1, 2, 3));
  EXPECT_EQ(r, ARect(r).Inflate(RECT{1, 1, 2, 3}).Deflate(RECT{1, 1, 2, 3}));
  EXPECT_EQ(ARect(1, 2, 4, 6), ARect(4, 6, 1, 2).Normalized());
  EXPECT_EQ(ASize(3, 4), r.Size());
  EXPECT_EQ(5, r.Magnitude());
  EXPECT_EQ(12, r.Area());
  EXPECT_EQ(ARect(5, 5, 8, 9), ARect(APoint(5, 5), ASize(3, 4)));
  EXPECT_EQ(APoint(4, 2), r.TopRight());
}

TEST(ARectTest, PointsAndSizes) {
  EXPECT_EQ(5, ASize(3, 4).Magnitude());
  struct Case {
    int64_t value;
    int32_t root;
  } roots[] = {
      {0, 0}, {-4, 0}, {1, 1}, {15, 3}, {16, 4}, {1073676289, 32767}, {int64_t{1} << 40, 32767}};
  for (const Case& c : roots) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.root, IntSqrt(c.value));
  }
  APoint p(0xFFFF0001u);
  EXPECT_EQ(1, p.x);
  EXPECT_EQ(65535, p.y);
  EXPECT_EQ(ASize(2, 3), APoint(5, 7) - APoint(3, 4));
  EXPECT_EQ(APoint(6, 8), APoint(5, 7) + ASize(1, 1));
  EXPECT_EQ(APoint(-5, -7), -APoint(5, 7));
}

}  // namespace
