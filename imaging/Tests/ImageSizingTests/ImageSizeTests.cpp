/*
 * Checks how a size limit becomes a scale factor, a pixel size, a text and a scaled image. A table
 * takes plain sizes through three routes that must agree, two tests cover the text and the hash of
 * a limit, and the remaining ones scale small solid-colour images built by testImage. The sizes
 * and the image extents rest on one rule: a factor is worked out from the limit and the source
 * size, never goes above 1, and applies to both sides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ImageSizing/ImageSize.h"
#include "ImageEngine/ImageContext.h"

namespace pelora {
namespace {

TEST(ImageSize, ScaleFactors) {
  struct Case {
    ImageSize constraint;
    Size image;
    double factor;
    Size scaled;
  };
  const Case cases[] = {
      {ImageSize::fit({1000, 1000}), {4000, 2000}, 0.25, {1000, 500}},
      {ImageSize::fill({1000, 1000}), {4000, 2000}, 0.5, {2000, 1000}},
      {ImageSize::fill({1000, 1000}), {2000, 1000}, 1, {2000, 1000}},
      {ImageSize::fill({1000, 1000}), {4000, 3000}, 1.0 / 3, {1333, 1000}},
      {ImageSize::longEdge(2048), {1000, 800}, 1, {1000, 800}},
      {ImageSize::longEdge(2048), {4096, 3072}, 0.5, {2048, 1536}},
      {ImageSize::shortEdge(1000), {4000, 2000}, 0.5, {2000, 1000}},
      {ImageSize::native(), {4000, 2000}, 1, {4000, 2000}},
      // Constraints larger than the image never enlarge it.
      {ImageSize::fit({9000, 9000}), {4000, 2000}, 1, {4000, 2000}},
      {ImageSize::fill({9000, 9000}), {4000, 2000}, 1, {4000, 2000}},
      {ImageSize::shortEdge(5000), {4000, 2000}, 1, {4000, 2000}},
      // A side of 0: the undefined ratio counts as 1; a non-finite one gives 1.
      {ImageSize::fit({100, 100}), {0, 400}, 0.25, {0, 100}},
      {ImageSize::longEdge(100), {0, 0}, 1, {0, 0}},
      {ImageSize::shortEdge(100), {0, 400}, 1, {0, 400}},
  };
  for (const Case& c : cases) {
    // The factor may be off by a few units in the last place, while the sizes must match exactly.
    // In the 4000 by 3000 row, fill takes the larger of 1000 / 4000 and 1000 / 3000, so the width
    // is 4000 / 3 = 1333.33 and comes out as 1333.
    EXPECT_DOUBLE_EQ(c.constraint.scaleFactor(c.image), c.factor) << c.constraint.description();
    EXPECT_EQ(c.constraint.calculateSize(c.image), c.scaled) << c.constraint.description();
    EXPECT_EQ(withImageSize(c.image, c.constraint), c.scaled) << c.constraint.description();
  }
}

TEST(ImageSize, TextForms) {
  EXPECT_EQ(ImageSize::fit({1280, 720}).description(), "fit((1280.0, 720.0))");
  EXPECT_EQ(ImageSize::fill({1024, 768.5}).description(), "fill((1024.0, 768.5))");
  EXPECT_EQ(ImageSize::longEdge(2048).description(), "longEdge(2048.0)");
  EXPECT_EQ(ImageSize::shortEdge(0.5).description(), "shortEdge(0.5)");
  EXPECT_EQ(ImageSize::native().description(), "native");
  struct Number {
    double value;
    const char* text;
  };
  // The rows stand on both sides of the points where the form changes: 0.0001 is written out,
  // 9.9999e-05 takes an exponent. The digits are the fewest that read back as the same double, and
  // a zero keeps its sign.
  const Number numbers[] = {
      {0, "0.0"},          {-0.0, "-0.0"},      {1, "1.0"},           {0.1, "0.1"},
      {0.0001, "0.0001"},  {0.00001, "1e-05"},  {1.5e-7, "1.5e-07"},  {1e16, "1e+16"},
      {1.5e16, "1.5e+16"}, {1e15, "1000000000000000.0"}, {123.456, "123.456"},
      {1.0 / 3, "0.3333333333333333"}, {5e-324, "5e-324"}, {1e100, "1e+100"},
      {std::numeric_limits<double>::infinity(), "inf"},
      // Whole numbers are written out up to 2^53, with an exponent above it.
      {9007199254740992.0, "9007199254740992.0"}, {9007199254740994.0, "9.007199254740994e+15"},
      {-9007199254740994.0, "-9.007199254740994e+15"}, {9.999999999999998e15, "9.999999999999998e+15"},
      {-1e15, "-1000000000000000.0"}, {9.9999e-05, "9.9999e-05"}, {-0.0001, "-0.0001"},
  };
  for (const Number& n : numbers) EXPECT_EQ(doubleDescription(n.value), n.text) << n.text;
}

TEST(ImageSize, EqualityAndHashing) {
  EXPECT_EQ(ImageSize::fit({1, 2}), ImageSize::fit({1, 2}));
  EXPECT_NE(ImageSize::fit({1, 2}), ImageSize::fill({1, 2}));
  EXPECT_NE(ImageSize::longEdge(2), ImageSize::shortEdge(2));
  // 0.0 and -0.0 compare equal, so their hashes have to match; hashing the raw bits would break
  // this, as the sign bit differs.
  EXPECT_EQ(ImageSize::longEdge(0.0).hashValue(), ImageSize::longEdge(-0.0).hashValue());
  // The kind has to enter the hash along with the number, or these two would collide.
  EXPECT_NE(ImageSize::longEdge(2).hashValue(), ImageSize::shortEdge(2).hashValue());
}

// Fills a bitmap with one colour and moves it to the placement's x and y. The size comes from
// width and height alone, so a caller passes the same size in the placement to keep the two in
// step.
ImagePtr testImage(int width, int height, const Rect& placement) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      row[4 * x] = 0.25f;
      row[4 * x + 1] = 0.5f;
      row[4 * x + 2] = 0.75f;
      row[4 * x + 3] = 1;
    }
  }
  return Image::make(bitmap, nullptr)->transformed(AffineTransform::translation(placement.x, placement.y));
}

TEST(ImageSize, ScalingImages) {
  const ImagePtr image = testImage(40, 20, {0, 0, 40, 20});
  EXPECT_EQ(withImageSize(image, ImageSize::native(), true), image);
  EXPECT_EQ(withLanczosScaleImageSize(image, ImageSize::native()), image);
  // A factor of 1 still gives a clamped, cropped copy.
  const ImagePtr same = withImageSize(image, ImageSize::longEdge(4000), false);
  EXPECT_NE(same, image);
  EXPECT_EQ(same->extent(), image->extent());
  // Fit takes the smaller of 10 / 40 and 10 / 20, and 0.25 gives 10 by 5.
  const ImagePtr fitted = withImageSize(image, ImageSize::fit({10, 10}), true);
  EXPECT_EQ(fitted->extent(), (Rect{0, 0, 10, 5}));
  const ImagePtr lanczos = withLanczosScaleImageSize(image, ImageSize::fit({10, 10}));
  EXPECT_EQ(lanczos->extent(), (Rect{0, 0, 10, 5}));
  // Clamping keeps the edges solid: every pixel of the result is the colour.
  ImageContext context;
  for (const ImagePtr& scaled : {fitted, lanczos}) {
    const Bitmap bitmap = context.createBitmap(scaled, scaled->extent(), PixelFormat::rgbaf);
    for (int y = 0; y < bitmap.height(); ++y) {
      const auto* row = reinterpret_cast<const float*>(bitmap.view().row(y));
      for (int x = 0; x < bitmap.width(); ++x) {
        ASSERT_NEAR(row[4 * x], 0.25f, 1e-5);
        // Alpha would drop below 1 along the border if transparent surroundings were mixed into
        // the edge pixels.
        ASSERT_NEAR(row[4 * x + 3], 1.0f, 1e-5);
      }
    }
  }
}

TEST(ImageSize, FractionalAndNegativeOriginsRoundDown) {
  const ImagePtr image = testImage(40, 20, {-3.5, 2.25, 40, 20});
  // The translation keeps the fractions, so the rounding seen below comes from the scaling.
  // Cutting -1.75 toward zero would give -1, which is why a negative origin is tried.
  EXPECT_EQ(image->extent(), (Rect{-3.5, 2.25, 40, 20}));
  const ImagePtr scaled = withImageSize(image, ImageSize::longEdge(20), false);
  // s = 0.5: (floor(-1.75), floor(1.125), 20, 10).
  EXPECT_EQ(scaled->extent(), (Rect{-2, 1, 20, 10}));
}

}  // namespace
}  // namespace pelora
