/*
 * Checks small image graphs built from one six-pixel picture. The first two tests render through
 * an ImageContext and compare red values row by row from the top, although rectangles count y
 * upwards from the bottom. The other three never render: they look at image pointers, extents,
 * inputs and color spaces, and so pin down what is settled while a graph is being built. Each test
 * makes its own images from the same constant pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageEngine/ImageContext.h"
#include "TestImages.h"

namespace pelora {
namespace {

using testing::floatImage;
using testing::renderPixels;

// An asymmetric 3×2 image, top row first: A B C / D E F, each a distinct red.
PixelF px(float value) { return {value, 0, 0, 1}; }
const std::vector<PixelF> kABCDEF = {px(0.1f), px(0.2f), px(0.3f), px(0.4f), px(0.5f), px(0.6f)};

// Red alone identifies a pixel here, since px gives every one the same green, blue and alpha. The
// order of the pixels is kept, so a flipped or shifted render shows up as a reordered list.
std::vector<float> reds(const std::vector<PixelF>& pixels) {
  std::vector<float> result;
  for (const PixelF& p : pixels) result.push_back(p.r);
  return result;
}

TEST(ImageGraph, BitmapRowZeroIsTheTopThroughCropTransformAndRender) {
  ImageContext context;
  const ImagePtr image = floatImage(3, 2, kABCDEF);
  EXPECT_EQ(image->extent(), (Rect{0, 0, 3, 2}));
  EXPECT_EQ(reds(renderPixels(context, image, {0, 0, 3, 2})), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
  // y is up: the bottom row (D E F) is at y = 0.
  EXPECT_EQ(reds(renderPixels(context, image->croppedTo({0, 0, 2, 1}), {0, 0, 2, 1})),
            (std::vector<float>{0.4f, 0.5f}));
  // y = 1 is the top row and x starts at 1, so A is left out and B C remain.
  EXPECT_EQ(reds(renderPixels(context, image->croppedTo({1, 1, 2, 1}), {1, 1, 2, 1})),
            (std::vector<float>{0.2f, 0.3f}));
  // A translation keeps the picture; a mirror in x reverses the columns only.
  const ImagePtr moved = image->transformed(AffineTransform::translation(10, 5));
  EXPECT_EQ(moved->extent(), (Rect{10, 5, 3, 2}));
  EXPECT_EQ(reds(renderPixels(context, moved, moved->extent())), reds(kABCDEF));
  // Maps x to 3 - x: the left column, 0 to 1, lands on 2 to 3. Without the 3 the mirrored picture
  // would lie at x = -3 to 0, outside the rendered rectangle.
  const ImagePtr mirrored = image->transformed({-1, 0, 0, 1, 3, 0});
  EXPECT_EQ(reds(renderPixels(context, mirrored, {0, 0, 3, 2})),
            (std::vector<float>{0.3f, 0.2f, 0.1f, 0.6f, 0.5f, 0.4f}));
  // A quarter turn anticlockwise: the right column becomes the top row.
  const ImagePtr turned = image->transformed(AffineTransform::rotation(M_PI / 2).concatenating(
      AffineTransform::translation(2, 0)));
  // The turn takes (x, y) to (-y, x), which puts the picture at x = -2 to 0; the translation by 2
  // brings it back to 0. C, centred at (2.5, 1.5), ends at (0.5, 2.5), the top left of a picture 2
  // wide and 3 high.
  const auto turnedPixels = reds(renderPixels(context, turned, {0, 0, 2, 3}));
  const std::vector<float> expected{0.3f, 0.6f, 0.2f, 0.5f, 0.1f, 0.4f};
  // Stops the test on a wrong size, because the loop below indexes both lists. The loop allows a
  // tolerance since the cosine of M_PI / 2 is not exactly zero in floating point.
  ASSERT_EQ(turnedPixels.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(turnedPixels[i], expected[i], 1e-6) << i;
}

TEST(ImageGraph, ClampThenCropRepeatsEdgePixels) {
  ImageContext context;
  const ImagePtr clamped = floatImage(3, 2, kABCDEF)->clampedToExtent();
  EXPECT_TRUE(clamped->extent().isInfinite());
  // Two columns more on either side (2 + 3 + 2 = 7) and one row more above and below (1 + 2 + 1 =
  // 4).
  const ImagePtr cropped = clamped->croppedTo({-2, -1, 7, 4});
  EXPECT_EQ(cropped->extent(), (Rect{-2, -1, 7, 4}));
  const std::vector<float> expected{
      0.1f, 0.1f, 0.1f, 0.2f, 0.3f, 0.3f, 0.3f,  // above the top: the top row repeats
      0.1f, 0.1f, 0.1f, 0.2f, 0.3f, 0.3f, 0.3f,  // A B C
      0.4f, 0.4f, 0.4f, 0.5f, 0.6f, 0.6f, 0.6f,  // D E F
      0.4f, 0.4f, 0.4f, 0.5f, 0.6f, 0.6f, 0.6f,  // below the bottom
  };
  EXPECT_EQ(reds(renderPixels(context, cropped, cropped->extent())), expected);
}

TEST(ImageGraph, OperationsThatChangeNothingReturnTheSameImage) {
  const ImagePtr image = floatImage(3, 2, kABCDEF);
  EXPECT_EQ(image->croppedTo({-1, -1, 10, 10}), image);
  EXPECT_EQ(image->croppedTo(Rect::infinite()), image);
  EXPECT_EQ(image->transformed(AffineTransform::identity()), image);
  EXPECT_EQ(image->transformed(AffineTransform::identity(), true), image);
  EXPECT_EQ(image->lanczosScaled(1), image);
  EXPECT_EQ(image->matchedToWorkingSpace(nullptr), image);
  EXPECT_EQ(image->matchedFromWorkingSpace(nullptr), image);
  EXPECT_EQ(image->matchedToWorkingSpace(ColorProfile::working()), image);
  EXPECT_EQ(image->matchedFromWorkingSpace(ColorProfile::working()), image);
  EXPECT_EQ(image->matchedToWorkingSpace(ColorProfile::named(NamedColorSpace::linearSRGB)), image);
  EXPECT_EQ(image->composited(nullptr), image);
  const ImagePtr clamped = image->clampedToExtent();
  EXPECT_EQ(clamped->clampedToExtent(), clamped);
  const ImagePtr intermediate = image->insertingIntermediate();
  EXPECT_EQ(intermediate->insertingIntermediate(), intermediate);
  // The argument counts: an intermediate made with the default is not reused when false is asked
  // for.
  EXPECT_NE(intermediate->insertingIntermediate(false), intermediate);

  EXPECT_NE(image->croppedTo({0, 0, 1, 1}), image);
  EXPECT_NE(image->lanczosScaled(0.5), image);
  // Out of the working space into linear sRGB clamps, so it is a new image.
  EXPECT_NE(image->matchedFromWorkingSpace(ColorProfile::named(NamedColorSpace::linearSRGB)), image);
}

TEST(ImageGraph, ExtentsFollowTheOperations) {
  const ImagePtr image = floatImage(3, 2, kABCDEF);
  // A crop intersects with the extent: from x = 1 and y = 1 only 2 columns and 1 row are left of
  // the 10 by 10 asked for.
  EXPECT_EQ(image->croppedTo({1, 1, 10, 10})->extent(), (Rect{1, 1, 2, 1}));
  EXPECT_TRUE(image->croppedTo({5, 5, 1, 1})->extent().isEmpty());
  // The extent stays fractional, 3 × 0.5 = 1.5, and is not rounded to whole pixels.
  EXPECT_EQ(image->transformed(AffineTransform::scale(0.5, 2))->extent(), (Rect{0, 0, 1.5, 4}));
  // The second argument stretches the width only: 3 × 0.5 × 2 = 3, while the height is 2 × 0.5 =
  // 1.
  EXPECT_EQ(image->lanczosScaled(0.5, 2)->extent(), (Rect{0, 0, 3, 1}));
  EXPECT_EQ(image->areaAverage(image->extent())->extent(), (Rect{0, 0, 1, 1}));
  EXPECT_EQ(image->areaMinMax(image->extent())->extent(), (Rect{0, 0, 2, 1}));
  EXPECT_TRUE(Image::constant({1, 0, 0, 1})->extent().isInfinite());
  EXPECT_TRUE(Image::empty()->extent().isEmpty());
  // Transforms that cannot be inverted, and scales that are not positive, leave nothing.
  EXPECT_TRUE(image->transformed(AffineTransform::scale(0, 1))->extent().isEmpty());
  // The determinant is 1 × 1 - 1 × 1 = 0, so this matrix has no inverse although none of its scale
  // entries is zero.
  EXPECT_TRUE(image->transformed({1, 1, 1, 1, 0, 0})->extent().isEmpty());
  EXPECT_TRUE(image->transformed(AffineTransform::translation(NAN, 0))->extent().isEmpty());
  EXPECT_TRUE(image->lanczosScaled(-1)->extent().isEmpty());
  EXPECT_TRUE(image->lanczosScaled(0.5, 0)->extent().isEmpty());
  // Transforms in a row are combined into one.
  const ImagePtr twice = image->transformed(AffineTransform::scale(2, 2))->transformed(AffineTransform::translation(1, 0));
  // The input is the source itself, not the scaled image in between.
  EXPECT_EQ(twice->inputs().front(), image);
}

TEST(ImageGraph, ColorSpaceOfTheSourceIsKeptByGeometry) {
  const ColorProfileRef& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  const ImagePtr image = floatImage(3, 2, kABCDEF, srgb);
  EXPECT_EQ(image->colorSpace(), srgb);
  EXPECT_EQ(image->croppedTo({0, 0, 1, 1})->colorSpace(), srgb);
  EXPECT_EQ(image->clampedToExtent()->colorSpace(), srgb);
  EXPECT_EQ(image->insertingIntermediate()->colorSpace(), srgb);
  // Once matched out of the working space the image no longer reports a source color space, even
  // though srgb was the target.
  EXPECT_EQ(image->matchedFromWorkingSpace(srgb)->colorSpace(), nullptr);
  EXPECT_EQ(floatImage(3, 2, kABCDEF)->colorSpace(), nullptr);
}

}  // namespace
}  // namespace pelora
