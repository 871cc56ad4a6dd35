/*
 * Checks rectangle and affine-transform arithmetic, above all the cases plain arithmetic gets
 * wrong: unbounded, empty, NaN and fractional rectangles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageEngine/Geometry.h"

namespace pelora {
namespace {

TEST(Geometry, InfiniteRectangleSurvivesIntersectionAndUnion) {
  const Rect finite{1.5, -2, 10, 4};
  EXPECT_TRUE(Rect::infinite().isInfinite());
  EXPECT_EQ(Rect::infinite().intersection(finite), finite);
  EXPECT_TRUE(Rect::infinite().unionWith(finite).isInfinite());
  EXPECT_TRUE(Rect::infinite().intersection(Rect::infinite()).isInfinite());
  // Halving an unbounded rectangle must not make it a bounded one.
  EXPECT_TRUE(Rect::infinite().applying(AffineTransform::scale(0.5, 0.5)).isInfinite());
  EXPECT_EQ(PixelRect::covering(Rect::infinite()).x, -PixelRect::kInfinitePixelCoordinate);
}

TEST(Geometry, EmptyAndIntegralRectangles) {
  EXPECT_TRUE((Rect{0, 0, 0, 5}).isEmpty());
  // Comparisons with NaN are false, so a plain width <= 0 would miss this case.
  EXPECT_TRUE((Rect{0, 0, NAN, 5}).isEmpty());
  EXPECT_TRUE((Rect{0, 0, 1, 1}).intersection(Rect{2, 2, 1, 1}).isEmpty());
  // Edges round outwards: -0.5 to 1.5 becomes -1 to 2, and 0.25 to 1.25 becomes 0 to 2.
  EXPECT_EQ((Rect{-0.5, 0.25, 2, 1}).integral(), (Rect{-1, 0, 3, 2}));
  EXPECT_EQ(PixelRect::covering(Rect{-0.5, 0.25, 2, 1}), (PixelRect{-1, 0, 3, 2}));
}

TEST(Geometry, AffineTransformsConcatenateInOrderAndInvert) {
  // The receiver acts first: (1, 1) goes to (2, 3), then to (7, 10). The other order would give
  // (12, 24).
  const AffineTransform scaleThenMove = AffineTransform::scale(2, 3).concatenating(AffineTransform::translation(5, 7));
  const Point p = scaleThenMove.apply({1, 1});
  EXPECT_EQ(p, (Point{7, 10}));
  const Point back = scaleThenMove.inverted().apply(p);
  EXPECT_DOUBLE_EQ(back.x, 1);
  EXPECT_DOUBLE_EQ(back.y, 1);
  // A quarter turn sends (x, y) to (-y, x), so the box spans x from -1 to 0 and y from 0 to 2.
  const Rect rotated = (Rect{0, 0, 2, 1}).applying(AffineTransform::rotation(M_PI / 2));
  EXPECT_NEAR(rotated.x, -1, 1e-12);
  EXPECT_NEAR(rotated.width, 1, 1e-12);
  EXPECT_NEAR(rotated.height, 2, 1e-12);
}

}  // namespace
}  // namespace pelora
