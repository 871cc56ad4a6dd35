#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/ImageContext.h"
#include "TestImages.h"

namespace pelora {
namespace {

// One row of grey values as a 3-row image (so the vertical pass has rows).
ImagePtr rowImage(const std::vector<double>& values) {
  const int width = static_cast<int>(values.size());
  Bitmap bitmap(PixelFormat::rgbaf, width, 3);
  for (int y = 0; y < 3; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<float>(values[static_cast<std::size_t>(x)]);
      row[x] = {v, v, v, 1};
    }
  }
  return Image::make(bitmap, nullptr);
}

std::vector<float> middleRow(const ImagePtr& image, int threads) {
  const ImageContext context(ImageContext::Options{.maximumThreads = threads});
  const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgbaf);
  const auto* row = reinterpret_cast<const PixelF*>(bitmap.view().row(1));
  std::vector<float> out;
  for (int x = 0; x < bitmap.width(); ++x) out.push_back(row[x].r);
  return out;
}

// The Gaussian in double precision, over the edge-clamped signal, cut at 8σ.
std::vector<double> reference(const std::vector<double>& values, double sigma) {
  const auto n = static_cast<std::int64_t>(values.size());
  const auto R = static_cast<std::int64_t>(std::ceil(8 * sigma));
  std::vector<double> out(values.size());
  for (std::int64_t x = 0; x < n; ++x) {
    double sum = 0, weights = 0;
    for (std::int64_t k = -R; k <= R; ++k) {
      const double w = std::exp(-static_cast<double>(k * k) / (2 * sigma * sigma));
      sum += w * values[static_cast<std::size_t>(std::clamp<std::int64_t>(x + k, 0, n - 1))];
      weights += w;
    }
    out[static_cast<std::size_t>(x)] = sum / weights;
  }
  return out;
}

TEST(GaussianBlur, MatchesADoublePrecisionGaussianOnAnyThreadCount) {
  for (const double sigma : {0.5, 3.0, 20.0, 100.0}) {
    const std::size_t width = sigma > 50 ? 1201 : 301;
    std::vector<double> impulse(width, 0.0), step(width, 0.0);
    impulse[width / 2] = 1;
    for (std::size_t x = width / 2; x < width; ++x) step[x] = 1;
    for (const auto& signal : {impulse, step}) {
      const ImagePtr blurred = gaussianBlurred(rowImage(signal), sigma);
      ASSERT_EQ(blurred->extent(), (Rect{0, 0, static_cast<double>(width), 3}));
      const auto expected = reference(signal, sigma);
      const auto single = middleRow(blurred, 1);
      EXPECT_EQ(middleRow(blurred, 8), single) << "sigma " << sigma;
      for (std::size_t x = 0; x < width; ++x) ASSERT_NEAR(single[x], expected[x], 2e-3) << "sigma " << sigma << " x " << x;
    }
  }
}

// An image of size × size grey pixels u(x)·u(y) at `origin`.
ImagePtr separableImage(const std::vector<double>& u, const Point& origin) {
  const int size = static_cast<int>(u.size());
  std::vector<PixelF> pixels;
  for (int row = 0; row < size; ++row) {
    for (int x = 0; x < size; ++x) {
      const auto v = static_cast<float>(u[static_cast<std::size_t>(size - 1 - row)] * u[static_cast<std::size_t>(x)]);
      pixels.push_back({v, v, v, 1});
    }
  }
  return testing::floatImage(size, size, pixels)->transformed(AffineTransform::translation(origin.x, origin.y));
}

// Interpolated pixels (σ of 6 and more) stay within the bound in both
// directions at once: a corner step and an impulse, u(x)·u(y), blur to the
// product of the one-dimensional references. The lattice is anchored in
// absolute coordinates, so the image is also tried off the origin.
TEST(GaussianBlur, LatticeFormStaysWithinItsBoundInTwoDimensions) {
  const ImageContext context;
  for (const double sigma : {6.01, 9.0, 20.0, 100.0}) {
    ASSERT_GE(gaussianLatticeStep(sigma), 2) << sigma;
    const std::size_t size = sigma > 50 ? 1001 : 241;
    std::vector<double> impulse(size, 0.0), step(size, 0.0);
    impulse[size / 2 + 3] = 1;
    for (std::size_t x = size / 2 - 5; x < size; ++x) step[x] = 1;
    for (const auto& u : {impulse, step}) {
      const auto expected = reference(u, sigma);
      for (const Point origin : {Point{0, 0}, Point{-37, 13}}) {
        const ImagePtr image = separableImage(u, origin);
        const auto pixels = testing::renderPixels(context, gaussianBlurred(image, sigma), image->extent());
        double worst = 0;
        for (std::size_t row = 0; row < size; ++row) {
          for (std::size_t x = 0; x < size; ++x) {
            const double want = expected[size - 1 - row] * expected[x];
            worst = std::max(worst, std::fabs(pixels[row * size + x].g - want));
          }
        }
        EXPECT_LT(worst, 2e-3) << "sigma " << sigma << " origin " << origin.x;
      }
    }
  }
}

// One of the blur kernels by name over the image, clamping to its bounds.
ImagePtr blurKernelImage(const char* name, const ImagePtr& image, std::vector<double> sigmas,
                         std::vector<double> weights) {
  gaussianBlurred(image, 1);  // registers the kernels
  const PixelRect b = image->pixelBounds();
  return KernelRegistry::shared().generalKernel(name)->apply(
      image->extent(), {image},
      {std::vector<std::int64_t>{b.x, b.y, b.width, b.height}, std::move(sigmas), std::move(weights)});
}

bool samePixel(const PixelF& a, const PixelF& b) { return std::memcmp(&a, &b, sizeof(PixelF)) == 0; }

struct ChainCase {
  std::vector<double> sigmas;
  std::vector<double> weights;
};

// Every pixel is computed the same way whatever tile or band it falls in:
// parts rendered on their own, with 1 or 3 threads, equal the whole render.
// Both kernels (tiles with aprons, one whole region) are tried in both forms
// and with chains (an exact blur feeding a lattice one; three lattice ones).
TEST(GaussianBlur, PixelsDoNotDependOnTilesOrThreads) {
  const ImagePtr image = testing::noiseImage(700, 520, 5)->transformed(AffineTransform::translation(-91, 37));
  const Rect E = image->extent();
  const ImageContext all(ImageContext::Options{.maximumThreads = 8});
  const std::vector<Rect> parts{{E.x + 1, E.y + 3, 300, 211}, {E.x + 257, E.y + 100, 317, 260}, {E.x + 690, E.y, 10, 520}};
  const std::vector<ChainCase> cases{{{3.0}, {1}},
                                     {{7.3}, {1}},
                                     {{20.0}, {1}},
                                     {{100.0}, {1}},
                                     {{4.4, 7.6}, {2.0 / 3, 1.0 / 3}},
                                     {{6.5, 13.0, 34.0}, {0.25, 0.25, 0.5}}};
  for (const char* name : {"gaussianBlur", "gaussianBlurWholeRegion"}) {
    for (const ChainCase& c : cases) {
      const ImagePtr blurred = blurKernelImage(name, image, c.sigmas, c.weights);
      const auto whole = testing::renderPixels(all, blurred, E);
      const auto at = [&](double x, double y) {
        return whole[static_cast<std::size_t>((E.maxY() - 1 - y) * E.width + (x - E.x))];
      };
      for (const int threads : {1, 3}) {
        const ImageContext context(ImageContext::Options{.maximumThreads = threads});
        for (const Rect& part : parts) {
          const auto pixels = testing::renderPixels(context, blurred, part);
          std::size_t differing = 0;
          for (std::size_t i = 0; i < pixels.size(); ++i) {
            const double x = part.x + static_cast<double>(i % static_cast<std::size_t>(part.width));
            const double y = part.maxY() - 1 - static_cast<double>(i / static_cast<std::size_t>(part.width));
            if (!samePixel(pixels[i], at(x, y))) ++differing;
          }
          EXPECT_EQ(differing, 0u) << name << " sigma " << c.sigmas.back() << " threads " << threads << " part "
                                   << part.x;
        }
      }
    }
  }
}

// The kernels clamp the image to its bounds themselves: inside the extent
// they give exactly the pixels of the blur of a wider image made of the
// engine's clamp of it, whose own clamp is then never reached.
TEST(GaussianBlur, ClampsLikeTheEnginesClamp) {
  const ImageContext context;
  const ImagePtr image = testing::noiseImage(90, 70, 11)->transformed(AffineTransform::translation(-13, 29));
  const Rect E = image->extent();
  for (const char* name : {"gaussianBlur", "gaussianBlurWholeRegion"}) {
    for (const double sigma : {0.5, 3.0, 7.3, 20.0}) {
      const double margin = std::ceil(4 * sigma) + 2 * gaussianLatticeStep(sigma) + 2;
      const ImagePtr wide = image->clampedToExtent()->croppedTo(E.insetBy(-margin, -margin));
      const auto own = testing::renderPixels(context, blurKernelImage(name, image, {sigma}, {1}), E);
      const auto wider = testing::renderPixels(context, blurKernelImage(name, wide, {sigma}, {1}), E);
      ASSERT_EQ(own.size(), wider.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < own.size(); ++i) differing += samePixel(own[i], wider[i]) ? 0 : 1;
      EXPECT_EQ(differing, 0u) << name << " sigma " << sigma;
    }
  }
}

// A chain in one kernel equals the blurs one after another, each of the
// last (clamped), and the mixes of the glow tools, within 1e-6: a few units
// in the last place, as the sum and the composed weights of lattice blurs
// round differently. A blur by 0 passes its input on as it is; chains
// without a blur are the image itself.
TEST(GaussianBlur, ChainEqualsSeparateBlursAndMixes) {
  const ImageContext context;
  const ImagePtr image = testing::noiseImage(260, 190, 3)->transformed(AffineTransform::translation(7, -5));
  const Rect E = image->extent();
  const auto worst = [&](const ImagePtr& a, const ImagePtr& b) {
    const auto pa = testing::renderPixels(context, a, E), pb = testing::renderPixels(context, b, E);
    float most = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) {
      most = std::max({most, std::fabs(pa[i].r - pb[i].r), std::fabs(pa[i].g - pb[i].g), std::fabs(pa[i].b - pb[i].b),
                       std::fabs(pa[i].a - pb[i].a)});
    }
    return most;
  };
  const std::vector<double> two{2.5, 6.3}, three{6.5, 13, 34};
  const ImagePtr b1 = gaussianBlurred(image, 2.5), b2 = gaussianBlurred(b1, 6.3);
  EXPECT_LT(worst(chainedGaussianBlurs(image, two, std::vector<double>{2.0 / 3, 1.0 / 3}), mixed(b2, b1, 1.0 / 3)),
            1e-6f);
  const ImagePtr c1 = gaussianBlurred(image, 6.5), c2 = gaussianBlurred(c1, 13), c3 = gaussianBlurred(c2, 34);
  EXPECT_LT(worst(chainedGaussianBlurs(image, three, std::vector<double>{0.25, 0.25, 0.5}),
                  mixed(mixed(c1, c2, 0.5), c3, 0.5)),
            1e-6f);
  EXPECT_EQ(chainedGaussianBlurs(image, std::vector<double>{0, 0}, std::vector<double>{2.0 / 3, 1.0 / 3}), image);
  EXPECT_EQ(worst(chainedGaussianBlurs(image, std::vector<double>{0, 2.5}, std::vector<double>{0, 1}), b1), 0.0f);

  EXPECT_THROW(chainedGaussianBlurs(image, {}, {}), KernelError);
  EXPECT_THROW(chainedGaussianBlurs(image, two, std::vector<double>{1}), KernelError);
  EXPECT_THROW(chainedGaussianBlurs(image, std::vector<double>(5, 1.0), std::vector<double>(5, 0.2)), KernelError);
}

TEST(GaussianBlur, ZeroSigmaIsTheImageItself) {
  const ImagePtr image = rowImage({0, 1, 0});
  EXPECT_EQ(gaussianBlurred(image, 0), image);
  EXPECT_EQ(gaussianBlurred(image, std::nan("")), image);
}

TEST(BuiltinFilters, ExposureColourControlsAndConvolution) {
  const ImagePtr image = rowImage({0.1, 0.4, 0.8});
  EXPECT_EQ(exposureAdjusted(image, 0), image);
  EXPECT_EQ(colorControlled(image, 1, 0, 1), image);
  EXPECT_EQ(middleRow(exposureAdjusted(image, 1), 1), (std::vector<float>{0.2f, 0.8f, 1.6f}));
  const auto contrasted = middleRow(colorControlled(image, 1, 0.1, 2), 1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(contrasted[i], (std::vector<float>{-0.2f, 0.4f, 1.2f})[i], 1e-6);

  // The identity kernel keeps every pixel; a shifted one moves the row; the
  // output grows by a pixel on each side.
  const ImagePtr clamped = image->clampedToExtent();
  const auto same = convolved3x3(clamped, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0)->croppedTo(image->extent());
  EXPECT_EQ(middleRow(same, 1), middleRow(image, 1));
  const auto shifted = convolved3x3(clamped, {0, 0, 0, 0, 0, 1, 0, 0, 0}, 0.5)->croppedTo(image->extent());
  const auto moved = middleRow(shifted, 1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(moved[i], (std::vector<float>{0.9f, 1.3f, 1.3f})[i], 1e-6);
  EXPECT_EQ(convolved3x3(image, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0)->extent(), (Rect{-1, -1, 5, 5}));
}

// Every output pixel is bias + Σ w·p over its 3 × 3 neighbours (rows above
// first in the weights, the products added in the weights' order) to the bit,
// wherever it falls: inside the tile or at its edge, at any row width
// (widths that leave a remainder after groups of pixels).
TEST(BuiltinFilters, ConvolutionSumsEachPixelExactly) {
  const std::array<double, 9> weights{0.0625, -0.125, 0.0625, -0.3, 1.7, 0.11, 0.05, -0.2, 0.09};
  const float bias = 0.01f;
  for (const int width : {1, 4, 7, 37}) {
    const int height = 5;
    std::vector<PixelF> pixels;
    for (int i = 0; i < width * height; ++i) {
      const auto v = static_cast<float>((i * 7919) % 1013) / 1013.0f;
      pixels.push_back({v, 1 - v, v * v, 0.5f + v / 3});
    }
    const ImagePtr image = testing::floatImage(width, height, pixels);  // top row first
    const auto at = [&](int x, int y) {
      return pixels[static_cast<std::size_t>((height - 1 - std::clamp(y, 0, height - 1)) * width +
                                              std::clamp(x, 0, width - 1))];
    };
    const ImagePtr convolved = convolved3x3(image->clampedToExtent(), weights, bias)->croppedTo(image->extent());
    const ImageContext context(ImageContext::Options{.maximumThreads = 1});
    const Bitmap bitmap = context.createBitmap(convolved, image->extent(), PixelFormat::rgbaf);
    for (int y = 0; y < height; ++y) {
      // Bitmap rows run top down; image y runs up.
      const auto* row = reinterpret_cast<const PixelF*>(bitmap.view().row(height - 1 - y));
      for (int x = 0; x < width; ++x) {
        float sum[4] = {bias, bias, bias, 0};
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) {
            const PixelF p = at(x + c - 1, y + 1 - r);
            const auto w = static_cast<float>(weights[static_cast<std::size_t>(r * 3 + c)]);
            sum[0] += w * p.r, sum[1] += w * p.g, sum[2] += w * p.b, sum[3] += w * p.a;
          }
        EXPECT_EQ(row[x].r, sum[0]) << width << " wide, at " << x << "," << y;
        EXPECT_EQ(row[x].g, sum[1]);
        EXPECT_EQ(row[x].b, sum[2]);
        EXPECT_EQ(row[x].a, sum[3]);
      }
    }
  }
}

TEST(BuiltinFilters, MaterialisedImagesKeepTheirPixelsAndPlace) {
  const ImageContext context;
  // Values outside 0…1 and a position off the origin survive.
  const ImagePtr source = testing::floatImage(3, 2, {{-0.5f, 2.5f, 0.25f, 1}, {1e-3f, 7, -2, 1}, {0, 0, 0, 0},
                                                     {0.1f, 0.2f, 0.3f, 0.5f}, {1, 1, 1, 1}, {65504, -3, 0.5f, 1}});
  const ImagePtr image = exposureAdjusted(source, 0.5)->transformed(AffineTransform::translation(-4, 9));
  const ImagePtr stored = materialized(image, PixelFormat::rgbaf);
  EXPECT_EQ(stored->extent(), image->extent());
  const Rect around = image->extent().insetBy(-2, -2);
  EXPECT_EQ(testing::renderPixels(context, stored, around), testing::renderPixels(context, image, around));

  // Half floats keep what a half can hold.
  const ImagePtr halves = testing::floatImage(2, 1, {{-0.5f, 2.5f, 0.000244140625f, 1}, {65504, -3, 0.5f, 0.25f}});
  EXPECT_EQ(testing::renderPixels(context, materialized(halves, PixelFormat::rgbah), halves->extent()),
            testing::renderPixels(context, halves, halves->extent()));

  EXPECT_EQ(materialized(Image::empty(), PixelFormat::rgbaf), Image::empty());
  EXPECT_THROW(materialized(source->clampedToExtent(), PixelFormat::rgbaf), RenderError);
}

}  // namespace
}  // namespace pelora
