/*
 * Pins down the edge cases of Rect with small numbers: which edges belong to it, what counts as
 * empty, and when an operation gives the null rectangle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Geometry/Geometry.h"

namespace pelora {
namespace {

TEST(Geometry, EdgesAndCentres) {
  const Rect r{10, 20, 4, 6};
  EXPECT_EQ(r.maxX(), 14);
  EXPECT_EQ(r.maxY(), 26);
  EXPECT_EQ(r.midX(), 12);
  EXPECT_EQ(r.origin(), (Point{10, 20}));
  EXPECT_EQ(r.size(), (Size{4, 6}));
}

TEST(Geometry, IntersectionUnionAndContainment) {
  const Rect a{0, 0, 10, 10}, b{5, 5, 10, 10}, far{20, 20, 1, 1};
  EXPECT_EQ(a.intersection(b), (Rect{5, 5, 5, 5}));
  EXPECT_EQ(a.intersection(far), Rect::null());
  EXPECT_EQ(a.unionWith(b), (Rect{0, 0, 15, 15}));
  EXPECT_EQ(a.unionWith(Rect::null()), a);
  EXPECT_TRUE(a.contains(Point{0, 0}));
  EXPECT_FALSE(a.contains(Point{10, 5})) << "maximum edge excluded";
  EXPECT_TRUE(a.contains(Rect{2, 2, 8, 8}));
  EXPECT_FALSE(a.contains(b));
}

TEST(Geometry, EmptyAndInfinite) {
  const Rect inf = Rect::infinite();
  EXPECT_TRUE(inf.isInfinite());
  EXPECT_FALSE(inf.isEmpty());
  // An infinite rectangle is made of finite numbers, so adding its width to its origin must not
  // overflow.
  EXPECT_TRUE(std::isfinite(inf.maxX()));
  EXPECT_EQ(inf.intersection(Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(inf.intersection(inf), inf);
  EXPECT_TRUE((Rect{0, 0, 0, 5}).isEmpty());
  EXPECT_TRUE((Rect{0, 0, -1, 5}).isEmpty());
  EXPECT_TRUE((Rect{NAN, 0, 1, 1}).isEmpty());
}

TEST(Geometry, IntegralAndInsets) {
  // Rounds outwards to whole edges: x runs from 0.5 to 2.5 and becomes 0 to 3, y runs from 1.2 to
  // 3.7 and becomes 1 to 4.
  EXPECT_EQ((Rect{0.5, 1.2, 2, 2.5}).integral(), (Rect{0, 1, 3, 3}));
  EXPECT_EQ((Rect{0, 0, 10, 10}).insetBy(2, 3), (Rect{2, 3, 6, 4}));
  EXPECT_EQ((Rect{0, 0, 2, 2}).insetBy(1, 0), Rect::null()) << "no area left";
  EXPECT_EQ((Rect{0, 0, 2, 2}).insetBy(-1, -1), (Rect{-1, -1, 4, 4}));
  EXPECT_EQ((Rect{0, 0, 2, 2}).offsetBy(3, -1), (Rect{3, -1, 2, 2}));
}

}  // namespace
}  // namespace pelora
