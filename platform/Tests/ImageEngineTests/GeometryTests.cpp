/*
 * Checks rectangle and affine transform arithmetic against small hand-worked values, with
 * infinite, empty and non-invertible cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageEngine/Geometry.h"

namespace pelora {
namespace {

TEST(Geometry, TransformedRectanglesAreBoundingBoxes) {
  EXPECT_TRUE(transformedRect(Rect::infinite(), AffineTransform::scale(0.5, 0.5)).isInfinite());
  EXPECT_TRUE(transformedRect(Rect{}, AffineTransform::scale(2, 2)).isEmpty());
  const Rect rotated = transformedRect(Rect{0, 0, 2, 1}, AffineTransform::rotation(M_PI / 2));
  // A quarter turn takes (x, y) to (-y, x); cos(π/2) is inexact in doubles, hence the tolerance.
  EXPECT_NEAR(rotated.x, -1, 1e-12);
  EXPECT_NEAR(rotated.width, 1, 1e-12);
  EXPECT_NEAR(rotated.height, 2, 1e-12);
  // x becomes 10 - x: edges 1 and 4 land on 9 and 6, so the left edge is 6.
  EXPECT_EQ(transformedRect(Rect{1, 2, 3, 4}, {-1, 0, 0, 1, 10, 0}), (Rect{6, 2, 3, 4}));
}

TEST(Geometry, PixelRectanglesCoverWholePixels) {
  // x runs from -0.5 to 1.5, widened outwards to -1 and 2.
  EXPECT_EQ(PixelRect::covering(Rect{-0.5, 0.25, 2, 1}), (PixelRect{-1, 0, 3, 2}));
  EXPECT_EQ(PixelRect::covering(Rect::infinite()).x, -PixelRect::kInfinitePixelCoordinate);
  EXPECT_TRUE(PixelRect::covering(Rect{0, 0, 0, 3}).isEmpty());
  EXPECT_EQ((PixelRect{0, 0, 4, 4}).intersection({2, -1, 5, 2}), (PixelRect{2, 0, 2, 1}));
  EXPECT_TRUE((PixelRect{0, 0, 4, 4}).contains({1, 1, 3, 3}));
}

TEST(Geometry, AffineTransformsConcatenateInOrderAndInvert) {
  const AffineTransform scaleThenMove = AffineTransform::scale(2, 3).concatenating(AffineTransform::translation(5, 7));
  // Scaled first to (2, 3), then moved; the other order would give (12, 24).
  const Point p = scaleThenMove.apply({1, 1});
  EXPECT_EQ(p, (Point{7, 10}));
  const Point back = scaleThenMove.inverted().apply(p);
  EXPECT_DOUBLE_EQ(back.x, 1);
  EXPECT_DOUBLE_EQ(back.y, 1);
  // A zero scale has no inverse, so the transform itself comes back.
  EXPECT_EQ(AffineTransform::scale(0, 1).inverted(), AffineTransform::scale(0, 1));
}

}  // namespace
}  // namespace pelora
