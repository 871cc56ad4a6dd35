#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "CropModel/GeometryTransform.h"
#include "CropModel/PerspectiveWarpFilter.h"
#include "ImageEngine/ImageContext.h"

namespace pelora {
namespace {

// An RGBA float image from pixels listed top row first.
ImagePtr floatImage(int width, int height, const std::vector<PixelF>& topRowFirst) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y)
    std::memcpy(bitmap.mutableView().row(y), topRowFirst.data() + static_cast<std::size_t>(y) * width,
                sizeof(PixelF) * width);
  return Image::make(bitmap, nullptr);
}

// Pixels of the whole extent, top row first.
std::vector<PixelF> render(const ImagePtr& image) {
  ImageContext context;
  const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgbaf);
  std::vector<PixelF> pixels(static_cast<std::size_t>(bitmap.width()) * bitmap.height());
  for (int y = 0; y < bitmap.height(); ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * bitmap.width(), bitmap.view().row(y),
                sizeof(PixelF) * bitmap.width());
  return pixels;
}

// Opaque pixels whose red channel numbers them 1, 2, 3, ... top row first.
ImagePtr numberedImage(int width, int height) {
  std::vector<PixelF> pixels;
  for (int i = 0; i < width * height; ++i) pixels.push_back({static_cast<float>(i + 1), 0, 0, 1});
  return floatImage(width, height, pixels);
}

std::vector<float> reds(const std::vector<PixelF>& pixels) {
  std::vector<float> out;
  for (const PixelF& p : pixels) out.push_back(p.r);
  return out;
}

TEST(CropOrientationImages, QuarterTurnsFollowTheExifRule) {
  // 1 2 3
  // 4 5 6
  const ImagePtr image = numberedImage(3, 2);
  struct Case {
    CropOrientation orientation;
    Size size;
    std::vector<float> pixels;
  };
  const Case cases[] = {
      {CropOrientation::right, {2, 3}, {4, 1, 5, 2, 6, 3}},
      {CropOrientation::left, {2, 3}, {3, 6, 2, 5, 1, 4}},
      {CropOrientation::down, {3, 2}, {6, 5, 4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation.text());
    const ImagePtr turned = c.orientation.apply(image);
    EXPECT_EQ(turned->extent(), (Rect{0, 0, c.size.width, c.size.height}));
    EXPECT_EQ(reds(render(turned)), c.pixels);
  }
  EXPECT_EQ(CropOrientation(CropOrientation::up).apply(image), image);
}

TEST(CropImages, DefaultSettingsLeaveTheImageAlone) {
  const ImagePtr image = numberedImage(6, 4);
  EXPECT_EQ(CropSettings::defaultValue().apply(image), image);
  EXPECT_EQ(CropSettings{}.apply(nullptr), nullptr);
}

TEST(CropImages, CutsTheCropRectangleMeasuredFromTheTop) {
  // A 6 x 4 image, square crop at the default centre: columns 1...4.
  const ImagePtr image = numberedImage(6, 4);
  CropSettings square;
  square.ratio = CropRatio::relation(1, 1);
  const ImagePtr cut = square.apply(image);
  EXPECT_EQ(cut->extent(), (Rect{1, 0, 4, 4}));
  EXPECT_EQ(reds(render(cut)), (std::vector<float>{2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 16, 17, 20, 21, 22, 23}));

  // A rectangle in the lower right: its extent is (x, -y, w, h).
  const CropCalculation corner(Size{6, 4}, Rect{4, 2, 2, 2}, 0, 1);
  const ImagePtr lowerRight = corner.apply(image);
  EXPECT_EQ(lowerRight->extent(), (Rect{4, -2, 2, 2}));
  EXPECT_EQ(reds(render(lowerRight)), (std::vector<float>{17, 18, 23, 24}));

  // The scaled rectangle's numbers are rounded down, unless within 1e-6 of
  // a whole number: a rounding error is no lost row.
  const CropCalculation scaled(Size{6, 4}, Rect{0.6, 0.6, 4.9, 2.9}, 0, 1);
  EXPECT_EQ(scaled.apply(image)->extent(), (Rect{0, -0.0, 4, 2}));
  const CropCalculation hair(Size{6, 4}, Rect{1e-7, 0, 5.9999999999995, 3.9999999999995}, 0, 1);
  EXPECT_EQ(hair.apply(image)->extent(), (Rect{0, -0.0, 6, 4}));
  const CropCalculation short_(Size{6, 4}, Rect{0, 0, 6, 3.99999}, 0, 1);
  EXPECT_EQ(short_.apply(image)->extent(), (Rect{0, -0.0, 6, 3}));
}

// Sizes whose aspect ratio is no exact binary fraction (W / (W / H) misses H
// by a rounding error), and round ones, in every orientation: the default
// geometry keeps every pixel.
TEST(GeometryTransformImages, TheDefaultKeepsTheWholeImageAtEverySize) {
  const Size sizes[] = {{6048, 4024}, {639, 425}, {641, 427}, {6000, 4000}, {601, 400}, {4024, 6048}};
  const CropOrientation::Value orientations[] = {CropOrientation::up, CropOrientation::right, CropOrientation::down,
                                                 CropOrientation::left};
  for (const Size& size : sizes) {
    const ImagePtr image = Image::constant({0.5f, 0.5f, 0.5f, 1})->croppedTo(Rect{0, 0, size.width, size.height});
    for (const auto orientation : orientations) {
      GeometryTransform geometry = GeometryTransform::defaultValue();
      geometry.orientation = orientation;
      SCOPED_TRACE(std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) + " " +
                   std::string(geometry.orientation.text()));
      const Size oriented = geometry.orientation.orientedSize(size);
      const Rect extent = geometry.apply(image)->extent();
      EXPECT_EQ((Size{extent.width, extent.height}), oriented);
      EXPECT_EQ(geometry.outputSize(size), oriented);
    }
  }
}

TEST(CropImages, RotatesAboutTheCropCentre) {
  // 1 2
  // 3 4   turned a quarter about the centre (clockwise with y downward)
  const ImagePtr image = numberedImage(2, 2);
  const CropCalculation quarter(Size{2, 2}, Rect{0, 0, 2, 2}, std::numbers::pi / 2, 1);
  const auto pixels = reds(render(quarter.apply(image)));
  const std::vector<float> expected{3, 1, 4, 2};
  ASSERT_EQ(pixels.size(), expected.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(pixels[i], expected[i], 1e-4) << i;
}

TEST(CropImages, RotatedCropsRepeatEdgePixels) {
  // A rotation with a rotation scale of 1 reaches past the image; the edges
  // repeat rather than leaving transparent corners.
  const ImagePtr image = numberedImage(8, 8);
  const CropCalculation rotated(Size{8, 8}, Rect{0, 0, 8, 8}, 0.3, 1);
  for (const PixelF& p : render(rotated.apply(image))) EXPECT_EQ(p.a, 1);
}

TEST(GeometryTransformImages, DefaultCutsTheWholeImageAndTurns) {
  const ImagePtr image = numberedImage(3, 2);
  const ImagePtr same = GeometryTransform::defaultValue().apply(image);
  EXPECT_EQ(same->extent(), (Rect{0, 0, 3, 2}));
  EXPECT_EQ(reds(render(same)), (std::vector<float>{1, 2, 3, 4, 5, 6}));

  GeometryTransform turned = GeometryTransform::defaultValue();
  turned.orientation = CropOrientation::right;
  const ImagePtr result = turned.apply(image);
  EXPECT_EQ(result->extent().size(), turned.outputSize({3, 2}));
  EXPECT_EQ(reds(render(result)), (std::vector<float>{4, 1, 5, 2, 6, 3}));
}

TEST(PerspectiveWarpFilter, IdentityAndAttributes) {
  const ImagePtr image = numberedImage(4, 4);
  EXPECT_EQ(PerspectiveWarpSettings::identity().apply(image), image);
  EXPECT_EQ(PerspectiveWarpFilter::attributes().at("CIAttributeFilterDisplayName"), "Perspective Warp");
  const PerspectiveWarpFilter filter;
  EXPECT_EQ(filter.outputImage(), nullptr);
  EXPECT_EQ(filter.settings(), PerspectiveWarpSettings::identity());
  EXPECT_EQ(PerspectiveWarpFilter::kernel(), PerspectiveWarpFilter::kernel());
  EXPECT_EQ(KernelRegistry::shared().generalKernel("perspectiveWarp"), PerspectiveWarpFilter::kernel());
}

TEST(PerspectiveWarpFilter, DesqueezeShowsThePhotoAtHalfHeight) {
  // Rows numbered 0...39 (red = row index + 0.5 at each pixel centre).
  const int W = 60, H = 40;
  std::vector<PixelF> pixels;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) pixels.push_back({static_cast<float>(y) + 0.5f, 0, 0, 1});
  const ImagePtr warped = PerspectiveWarpSettings{2, 0, 0, 0}.apply(floatImage(W, H, pixels));
  EXPECT_EQ(warped->extent(), (Rect{0, 0, W, H}));
  const auto out = render(warped);
  for (int row = 0; row < H; ++row) {
    const PixelF p = out[static_cast<std::size_t>(row * W + W / 2)];
    // Output row centre j + 0.5 reads source y = 2 (j + 0.5 - 20) + 20.
    const double sourceY = 2 * (row + 0.5 - 20) + 20;
    if (sourceY < 0 || sourceY >= H) {
      EXPECT_EQ(p.a, 0) << row;
    } else {
      EXPECT_NEAR(p.a, 1, 1e-6) << row;
      EXPECT_NEAR(p.r, std::clamp(sourceY, 0.5, H - 0.5), 1e-4) << row;
    }
  }
}

TEST(PerspectiveWarpFilter, TransparentOutsideTheWarpedPhoto) {
  const int W = 600, H = 400;  // several tiles
  std::vector<PixelF> pixels(static_cast<std::size_t>(W) * H, PixelF{0.5f, 0.25f, 0.125f, 1});
  const PerspectiveWarpSettings settings{1, 10, 0, 0};
  const ImagePtr warped = settings.apply(floatImage(W, H, pixels));
  const auto out = render(warped);
  const auto at = [&](int x, int yFromTop) { return out[static_cast<std::size_t>(yFromTop * W + x)]; };
  // The outline is about (33.3, 8.2), (566.7, 8.2), (600, 391.8), (0, 391.8).
  EXPECT_EQ(at(0, 0).a, 0);
  EXPECT_EQ(at(599, 0).a, 0);
  EXPECT_EQ(at(300, 3).a, 0) << "above the top edge";
  EXPECT_EQ(at(300, 396).a, 0) << "below the bottom edge";
  EXPECT_EQ(at(10, 100).a, 0) << "left of the slanted edge";
  EXPECT_NEAR(at(300, 200).a, 1, 1e-6);
  EXPECT_NEAR(at(300, 200).r, 0.5, 1e-6);
  EXPECT_NEAR(at(2, 390).a, 1, 1e-6) << "the bottom corners touch the frame";
  EXPECT_NEAR(at(597, 390).a, 1, 1e-6);
}

TEST(PerspectiveWarpFilter, TiledRenderMatchesDirectSampling) {
  // Every pixel read through the tiles' regions of interest equals a direct
  // bilinear sample of the source at the warped point.
  const int W = 520, H = 300;
  std::vector<PixelF> pixels;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) pixels.push_back({static_cast<float>(x), static_cast<float>(y), 0, 1});
  const PerspectiveWarpSettings settings{1.1, -6, 8, 0.03};
  const ImagePtr source = floatImage(W, H, pixels);
  const auto out = render(settings.apply(source));
  const PerspectiveWarp warp = PerspectiveWarp::make(settings, source->extent());
  int checked = 0;
  for (int yTop = 0; yTop < H; yTop += 7)
    for (int x = 0; x < W; x += 11) {
      const double y = H - yTop - 0.5;  // the engine's y of this row's centres
      const auto s = warp.sourcePoint({x + 0.5, y});
      const PixelF p = out[static_cast<std::size_t>(yTop * W + x)];
      // Well inside: the source gradient gives the sample point back.
      if (!s || s->x < 1 || s->x > W - 1 || s->y < 1 || s->y > H - 1) continue;
      ASSERT_NEAR(p.r, s->x - 0.5, 2e-3) << x << "," << yTop;
      ASSERT_NEAR(p.g, H - s->y - 0.5, 2e-3) << x << "," << yTop;
      ++checked;
    }
  EXPECT_GT(checked, 1000);
}

TEST(PerspectiveWarpFilter, InfiniteInputsComeBackUnchanged) {
  const ImagePtr infinite = Image::constant({1, 0, 0, 1});
  EXPECT_EQ((PerspectiveWarpSettings{1, 5, 0, 0}.apply(infinite)), infinite);
}

}  // namespace
}  // namespace pelora
