#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "Geometry/Geometry.h"

namespace pelora {
namespace {

TEST(Geometry, NegativeSizesAreStandardized) {
  Rect r(10, 20, -4, -6);
  EXPECT_EQ(r.standardized(), Rect(6, 14, 4, 6));
  EXPECT_EQ(r.minX(), 6);
  EXPECT_EQ(r.maxY(), 20);
  EXPECT_EQ(r.width(), 4);
  EXPECT_EQ(r.center(), (Point{8, 17}));
}

TEST(Geometry, IntersectionUnionAndContainment) {
  Rect a(0, 0, 10, 10), b(5, 5, 10, 10), far(20, 20, 1, 1);
  EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
  EXPECT_TRUE(a.intersection(far).isNull());
  EXPECT_EQ(a.unionWith(b), Rect(0, 0, 15, 15));
  EXPECT_EQ(a.unionWith(Rect::null()), a);
  EXPECT_TRUE(a.contains(Point{0, 0}));
  EXPECT_FALSE(a.contains(Point{10, 5})) << "maximum edge excluded";
  EXPECT_TRUE(a.contains(Rect(2, 2, 8, 8)));
  EXPECT_FALSE(a.contains(b));
}

TEST(Geometry, InfiniteAndNull) {
  Rect inf = Rect::infinite();
  EXPECT_TRUE(inf.isInfinite());
  EXPECT_FALSE(inf.isEmpty());
  EXPECT_TRUE(std::isfinite(inf.maxX()));
  EXPECT_EQ(inf.intersection(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
  EXPECT_TRUE(Rect::null().isEmpty());
  EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
  EXPECT_TRUE(Rect(0, 0, 0, 5).isEmpty());
}

TEST(Geometry, IntegralAndInsets) {
  EXPECT_EQ(Rect(0.5, 1.2, 2, 2.5).integral(), Rect(0, 1, 3, 3));
  EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
  EXPECT_TRUE(Rect(0, 0, 2, 2).insetBy(2, 0).isEmpty());
  EXPECT_TRUE(Rect(0, 0, 2, 2).insetBy(3, 0).isNull());
  EXPECT_EQ(Rect(0, 0, 2, 2).insetBy(-1, -1), Rect(-1, -1, 4, 4));
}

TEST(Geometry, HashingAgreesWithEquality) {
  EXPECT_EQ(hashValue(Rect(1, 2, 3, 4)), hashValue(Rect(1, 2, 3, 4)));
  EXPECT_EQ(hashValue(Point{0.0, -0.0}), hashValue(Point{0.0, 0.0}));
  EXPECT_NE(hashValue(Size{1, 2}), hashValue(Size{2, 1}));
}

}  // namespace
}  // namespace pelora
