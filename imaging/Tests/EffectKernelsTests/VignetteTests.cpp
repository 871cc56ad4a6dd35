/*
 * Checks the vignette in stages: the numbers computed from its settings, the arguments handed to
 * the kernel, and the rendered pixels. The rendering tests start from a flat picture of 0.5, so
 * any variation in the output comes from the vignette alone. Pixels are read back top row first
 * and indexed as row · width + column, while the formulas count y upward.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ImageEngine/ImageContext.h"
#include "EffectKernels/Vignette.h"

namespace pelora {
namespace {

// Opaque and the same everywhere, so a colour channel divided by 0.5 is the factor the vignette
// applied.
ImagePtr grey(int width, int height) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) row[x] = {0.5f, 0.5f, 0.5f, 1};
  }
  return Image::make(bitmap, nullptr);
}

std::vector<PixelF> vignettePixels(const ImagePtr& image) {
  const ImageContext context;
  const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgbaf);
  std::vector<PixelF> pixels;
  for (int y = 0; y < bitmap.height(); ++y) {
    const auto* row = reinterpret_cast<const PixelF*>(bitmap.view().row(y));
    pixels.insert(pixels.end(), row, row + bitmap.width());
  }
  return pixels;
}

TEST(Vignette, HostArithmetic) {
  // Pins the approximation's own value: the true erf(1) is about 0.842701, further off than the
  // tolerance allows.
  EXPECT_NEAR(approximateErf(1), 0.842467, 1e-6);
  EXPECT_DOUBLE_EQ((VignetteInput{.exposure = 1}.exposureCurve()), 1.2);
  EXPECT_DOUBLE_EQ((VignetteInput{.exposure = -1}.exposureCurve()), -1.5);
  // The curve's value is an exponent of 2: exposure 1 gives 2^1.2 ≈ 2.297.
  EXPECT_NEAR((VignetteInput{.exposure = 1}.colourMultiplier()[0]), 2.297, 1e-3);
  EXPECT_EQ((VignetteInput{.tint = 0.5}.colourMultiplier()), (std::array<double, 3>{1, 0.5, 1}));
  EXPECT_EQ((VignetteInput{.temperature = 0.5}.colourMultiplier()), (std::array<double, 3>{1, 1, 0.5}));

  const VignetteShape defaults(6000, 4000, 0.4, 1, 1, 1, 1);
  EXPECT_DOUBLE_EQ(defaults.hx, 0.4);
  EXPECT_DOUBLE_EQ(defaults.hy, 0.4);
  EXPECT_DOUBLE_EQ(defaults.rho, 0.2);
  EXPECT_DOUBLE_EQ(defaults.n, 2);
  // The corner of a 6000 by 4000 picture in units of its height: 3000/4000 and 2000/4000. With n =
  // 2 the distance is √(0.75² + 0.5²) − rho = 0.9014 − 0.2.
  EXPECT_NEAR(defaults.distance(0.75, 0.5), 0.7014, 1e-4);
  EXPECT_DOUBLE_EQ(defaults.distance(0, 0), -0.2);
  EXPECT_DOUBLE_EQ(defaults.amp, -0.5);
  EXPECT_NEAR(defaults.normalisation(6000, 4000), 0.4527, 1e-4);

  const VignetteShape squircle(6000, 4000, 0.4, 1.5, 0.25, 1, 1);
  // The aspect ratio widens only the horizontal half-size, 0.4 · 1.5; the literal is that product
  // in doubles.
  EXPECT_DOUBLE_EQ(squircle.hx, 0.6000000000000001);
  EXPECT_DOUBLE_EQ(squircle.hy, 0.4);
  EXPECT_EQ(squircle.normalisation(6000, 4000), 0.5);
}

TEST(Vignette, ArgumentsAndNeutralSettings) {
  const ImagePtr image = grey(60, 40);
  EXPECT_EQ(VignetteInput{}.applyIfNeeded(image), image);
  EXPECT_EQ(vignettePixels(VignetteInput{}.apply(image)), vignettePixels(image));

  // Zero size and softness reach the kernel as 0.01 and 0.011. Arguments are looked up by
  // position, so these checks also fix their order.
  const ImagePtr shaded = VignetteInput{.size = 0, .softness = 0, .tint = 0.5}.apply(image);
  const KernelArguments& arguments = shaded->kernelApplication()->arguments;
  EXPECT_EQ(arguments.vector(3), (std::vector<double>{0.01, 0.01}));
  EXPECT_EQ(arguments.number(7), 0.011);
  EXPECT_EQ(arguments.vector(8), (std::vector<double>{0, 0}));
  // Without a crop the frame is the whole picture, from {0, 0} with size {60, 40}.
  EXPECT_EQ(arguments.vector(9), (std::vector<double>{60, 40}));
  EXPECT_EQ(arguments.number(10), 0);
  EXPECT_EQ(arguments.number(11), 1);
}

TEST(Vignette, DarkensCornersMoreThanTheCentre) {
  const ImagePtr image = grey(120, 80);
  const auto pixels = vignettePixels(VignetteInput{.exposure = -1}.apply(image));
  const PixelF centre = pixels[40 * 120 + 60], corner = pixels[0];
  EXPECT_NEAR(centre.r, 0.5f, 1e-3);
  // Fully darkened, the corner would be 0.5 · 0.354 ≈ 0.177, under the bound of 0.2.
  EXPECT_LT(corner.r, 0.5f * 0.4f);  // about 2^−1.5 of the input
  EXPECT_EQ(corner.a, 1);
  // Stronger settings never brighten a darkened pixel.
  const auto stronger = vignettePixels(VignetteInput{.exposure = -2}.apply(image));
  for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_LE(stronger[i].r, pixels[i].r + 1e-6f);
}

TEST(Vignette, CentresOnTheCropMeasuredFromTheTopLeft) {
  // Crop rectangles come from the crop tool: origin at the image's top-left
  // corner, y downward. Keeping the top half (or the left half) must centre
  // the vignette on that half.
  const int W = 120, H = 80;
  const ImagePtr image = grey(W, H);
  struct Case {
    Rect crop;
    int row, column;  // the crop's centre pixel, bitmap rows top first
    int awayRow, awayColumn;  // the centre of the half that is cut away
  };
  // The first two crops would trade centres if y were read upward: Rect{0, 40, 120, 40} covers
  // rows 40 to 79 from the top, so its centre is row 60. The third tests the horizontal direction.
  for (const Case& c : {Case{Rect{0, 0, 120, 40}, 20, 60, 60, 60}, Case{Rect{0, 40, 120, 40}, 60, 60, 20, 60},
                        Case{Rect{0, 0, 60, 80}, 40, 30, 40, 90}}) {
    VignetteInput settings{.exposure = -2, .softness = 0.3};
    settings.cropRect = c.crop;
    const auto pixels = vignettePixels(settings.apply(image));
    const PixelF centre = pixels[static_cast<std::size_t>(c.row * W + c.column)];
    const PixelF away = pixels[static_cast<std::size_t>(c.awayRow * W + c.awayColumn)];
    EXPECT_NEAR(centre.r, 0.5f, 5e-3) << c.crop.y << " " << c.crop.width;  // half a pixel off centre
    EXPECT_LT(away.r, 0.45f) << c.crop.y << " " << c.crop.width;
  }
}

TEST(Vignette, TabulatedWeightsFollowTheShape) {
  // Each pixel against the formula evaluated directly at its centre, for a
  // circular shape (n = 2) and a squircular one (n ≠ 2).
  const int W = 150, H = 100;
  const ImagePtr image = grey(W, H);
  for (const VignetteInput settings : {VignetteInput{.exposure = -1, .softness = 0.3},
                                       VignetteInput{.mode = VignetteSquircular{1.5, 0.25}, .exposure = 1,
                                                     .size = 0.3, .softness = 0.05, .tint = 0.3}}) {
    const auto pixels = vignettePixels(settings.apply(image));
    // The same lower limits that apply puts on the kernel's arguments; without them small settings
    // would describe another shape.
    const double s = std::max(settings.size, 0.01), soft = std::max(settings.softness, 0.011);
    const auto* squircle = std::get_if<VignetteSquircular>(&settings.mode);
    // A circular mode passes its aspect ratio plus 1 in the sixth place and 1 for the squircle's
    // two values; a squircular mode does the reverse.
    const VignetteShape shape(W, H, s, squircle ? squircle->aspectRatio : 1, squircle ? squircle->cornerRadius : 1,
                              squircle ? 1 : std::get<VignetteCircular>(settings.mode).aspectRatio + 1, soft);
    const double N = shape.normalisation(W, H);
    const double centre = shape.profile(shape.distance(0, 0));
    const auto colour = settings.colourMultiplier();
    double worst = 0;
    for (int row = 0; row < H; ++row) {
      for (int x = 0; x < W; ++x) {
        const double y = H - 1 - row;  // bitmaps are top row first
        // Both axes are divided by the height, so equal steps mean equal distances: pixel x = 0
        // gives |0.5 − 75| / 100 = 0.745.
        const double ux = std::abs((x + 0.5 - W / 2.0) / H), uy = std::abs((y + 0.5 - H / 2.0) / H);
        const double t = shape.profile(shape.distance(ux, uy)) / centre;
        // Dividing by the centre's profile makes t = 1 and so k = 0 there; k reaches 1 where t
        // falls to N and is clamped beyond.
        const double k = std::clamp((1 - t) / (1 - N), 0.0, 1.0);
        const PixelF p = pixels[static_cast<std::size_t>(row * W + x)];
        // The weight blends from no change to the full multiplier: k = 0 expects 0.5, k = 1
        // expects 0.5 · colour.
        worst = std::max({worst, std::abs(p.r - 0.5 * (1 + (colour[0] - 1) * k)),
                          std::abs(p.g - 0.5 * (1 + (colour[1] - 1) * k))});
      }
    }
    EXPECT_LT(worst, 2e-5);
  }
}

}  // namespace
}  // namespace pelora
