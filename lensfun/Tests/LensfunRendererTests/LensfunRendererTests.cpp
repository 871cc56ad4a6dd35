/*
 * Checks the renderer that applies vignetting, distortion and TCA corrections to an image.
 * Parameters and options are first reduced to the passes that are needed, a vignetting pass and
 * one geometric pass, and the image then goes through those. Most tests use images whose pixel
 * values are known by position, so an output pixel shows where it was sampled from or by what it
 * was divided. The expected values are computed here from the lens formulas, independently of the
 * kernels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageEngine/ImageContext.h"
#include "LensfunRenderer/LensfunKernels.h"
#include "LensfunRenderer/LensfunRenderer.h"
#include "RenderedPixels/RenderedPixels.h"

namespace pelora {
namespace {

// Half the height, 32 pixels, is the unit of the normalised coordinates in the tests below.
constexpr int kW = 96, kH = 64;

using testing::expectSamePixels;
using testing::Pixels;
using testing::render;

// Red holds the column and green the row of each pixel, so a rendered colour can be read as a
// source position.
ImagePtr gradient(int width = kW, int height = kH) { return testing::indexGradient(width, height); }

// Parameters in which every correction has a visible effect, so that a switch left on or off
// changes the result.
LensfunRenderParameters all() {
  return {DistortionModel::poly3, {0.05f},         TCAModel::poly3, {1.002f, 0.998f, 0, 0, 0.001f, -0.001f},
          VignettingModel::pa,    {-0.3f, 0.1f, 0}, 1.1f};
}

// Distortion and TCA share the geometric pass, so either one turns it on. Scaling alone doesn't:
// the second case has it on without distortion and still expects no geometric pass and a scale of
// 1.
TEST(LensfunRenderer, PassesFollowTheSwitches) {
  struct Case {
    LensfunRenderOptions options;
    bool vignetting, geometric;
    DistortionModel distortion;
    float scale;
  };
  const Case cases[] = {
      {{false, false, false, false}, false, false, DistortionModel::none, 1},
      {{false, false, true, true}, true, false, DistortionModel::none, 1},
      {{false, true, false, true}, false, true, DistortionModel::none, 1},
      {{true, false, false, false}, false, true, DistortionModel::poly3, 1},
      {{true, true, true, true}, true, true, DistortionModel::poly3, 1.1f},
  };
  for (const auto& c : cases) {
    const auto passes = LensfunRenderer::passes(all(), c.options);
    EXPECT_EQ(passes.vignetting, c.vignetting);
    EXPECT_EQ(passes.geometric, c.geometric);
    EXPECT_EQ(passes.effective.distortionModel, c.distortion);
    EXPECT_EQ(passes.effective.scalingFactor, c.scale);
    const auto arguments = LensfunKernels::geometricArguments(passes.effective, kW, kH).vector(0);
    ASSERT_EQ(arguments.size(), 27u);
    // The kernel gets its arguments by position, so the slots of the scale and of the model number
    // are pinned here.
    EXPECT_EQ(arguments[23], c.scale);
    EXPECT_EQ(arguments[24], static_cast<double>(c.distortion));
  }
  auto noVignette = all();
  // A switch that is on has no effect when the parameters carry no vignetting model.
  noVignette.vignettingModel = VignettingModel::none;
  EXPECT_FALSE(LensfunRenderer::passes(noVignette, {}).vignetting);
}

TEST(LensfunRenderer, NothingToCorrectReturnsTheInput) {
  const LensfunRenderer renderer;
  const auto image = gradient();
  // Compares pointers: the very same image comes back, not an equal copy.
  EXPECT_EQ(renderer.render(image, all(), {false, false, false, false}), image);
  // An input that doesn't start at the origin is moved there even when nothing is corrected, so
  // callers get the same extent in either case.
  const auto moved = renderer.render(image->transformed(AffineTransform::translation(5, 7)), all(),
                                     {false, false, false, false});
  EXPECT_EQ(moved->extent(), (Rect{0, 0, kW, kH}));
  EXPECT_THROW(renderer.render(nullptr, all(), {}), LensfunRenderer::FailedToCreateInputTextureError);
}

TEST(LensfunRenderer, NeutralCoefficientsAreAnExactIdentity) {
  const LensfunRenderer renderer;
  const auto image = gradient();
  const LensfunRenderParameters neutral(DistortionModel::poly3, {0}, TCAModel::linear, {1, 1}, VignettingModel::pa,
                                        {0, 0, 0}, 1);
  // The two parameter sets reach identity through different models. For poly3 with k = 0 the
  // factor is 1 − 0 + 0 · r² = 1 at every radius.
  for (const auto& p : {neutral, LensfunRenderParameters(DistortionModel::ptlens, {0, 0, 0}, TCAModel::poly3,
                                                         {1, 1, 0, 0, 0, 0}, VignettingModel::none, {}, 1)}) {
    const auto corrected = renderer.render(image, p, {});
    // Makes sure the passes really ran; if the renderer returned its input, the pixel comparison
    // would prove nothing.
    ASSERT_NE(corrected, image);
    expectSamePixels(render(corrected), render(image));
  }
}

TEST(LensfunRenderer, Poly3MovesPixelsWhereTheForwardModelSays) {
  const LensfunRenderer renderer;
  const float k1 = 0.04f;
  const LensfunRenderParameters p(DistortionModel::poly3, {k1}, TCAModel::none, {}, VignettingModel::none, {}, 1.2f);
  const auto pixels = render(renderer.render(gradient(), p, {true, true, true, true}));
  const double half = kH / 2.0;
  // Follows the mapping from output to source: take the pixel centre, normalise it, divide by the
  // scale, multiply by the poly3 factor and go back to pixels. For (80, 50), nx = 32.5 / 38.4 =
  // 0.846 and ny = 0.482, so r² = 0.948, the factor is 0.9979 and the source column is about
  // 74.53.
  for (const auto& [u, v] : {std::pair{10, 10}, std::pair{48, 32}, std::pair{80, 50}, std::pair{30, 60}}) {
    const double nx = (u + 0.5 - kW / 2.0) / half / 1.2, ny = (v + 0.5 - kH / 2.0) / half / 1.2;
    const double f = 1 - k1 + k1 * (nx * nx + ny * ny);
    const double su = kW / 2.0 + half * nx * f - 0.5, sv = kH / 2.0 + half * ny * f - 0.5;
    EXPECT_NEAR(pixels.at(u, v).r, su, 0.5) << u << ", " << v;
    EXPECT_NEAR(pixels.at(u, v).g, sv, 0.5) << u << ", " << v;
  }
}

TEST(LensfunRenderer, TCAShiftsRedAndBlueApart) {
  const LensfunRenderer renderer;
  // Blue carries the column index too, so each channel shows its own source.
  Bitmap bitmap(PixelFormat::rgbaf, kW, kH);
  // All rows are alike, so the vertical part of the TCA shift can't disturb the values compared
  // below.
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < kW; ++x) row[x] = {static_cast<float>(x), static_cast<float>(x), static_cast<float>(x), 1};
  }
  const LensfunRenderParameters p(DistortionModel::none, {}, TCAModel::linear, {1.05f, 0.95f}, VignettingModel::none,
                                  {}, 1);
  const auto pixels = render(renderer.render(Image::make(bitmap, nullptr), p, {}));
  const int u = 80, v = 32;
  const double nx = (u + 0.5 - kW / 2.0) / (kH / 2.0);
  // The pixel centre is 32.5 to the right of the middle. Red samples at 47.5 + 32.5 · 1.05 =
  // 81.625 and blue at 47.5 + 32.5 · 0.95 = 78.375, while green is the reference and must stay
  // exactly in place.
  EXPECT_NEAR(pixels.at(u, v).r, kW / 2.0 + kH / 2.0 * nx * 1.05 - 0.5, 1e-3);
  EXPECT_EQ(pixels.at(u, v).g, u);
  EXPECT_NEAR(pixels.at(u, v).b, kW / 2.0 + kH / 2.0 * nx * 0.95 - 0.5, 1e-3);
}

TEST(LensfunRenderer, VignettingDividesByThePAGain) {
  const LensfunRenderer renderer;
  Bitmap bitmap(PixelFormat::rgbaf, kW, kH);
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < kW; ++x) row[x] = {0.5f, 0.5f, 0.5f, 1};
  }
  const LensfunRenderParameters p(DistortionModel::none, {}, TCAModel::none, {}, VignettingModel::pa, {-0.3f, 0.1f, 0},
                                  1);
  const auto pixels = render(renderer.render(Image::make(bitmap, nullptr), p, {}));
  const int u = 2, v = 3;
  const double dx = u + 0.5 - kW / 2.0, dy = v + 0.5 - kH / 2.0;
  // For vignetting the radius is measured against the half diagonal, so r² is 1 at the corner,
  // unlike the half height used for distortion. Here it is 2882.5 / 3328 = 0.866, the gain is
  // about 0.815 and the grey of 0.5 rises to about 0.613.
  const double r2 = (dx * dx + dy * dy) / (kW * kW / 4.0 + kH * kH / 4.0);
  EXPECT_NEAR(pixels.at(u, v).r, 0.5 / (1 - 0.3 * r2 + 0.1 * r2 * r2), 1e-6);
  EXPECT_EQ(pixels.at(u, v).a, 1);
  EXPECT_GT(pixels.at(u, v).r, pixels.at(kW / 2, kH / 2).r);
}

TEST(LensfunRenderer, TilesAndThreadsGiveTheSamePixels) {
  const LensfunRenderer renderer;
  const auto big = gradient(700, 530);
  const auto corrected = renderer.render(big, all(), {});
  const auto many = render(corrected);
  // Rendering with one thread must match the default rendering exactly, so no pixel may depend on
  // how the work is divided.
  expectSamePixels(render(corrected, 1), many);
  // A window rendered alone matches the same window of the whole.
  const Rect window{300, 200, 180, 150};
  const auto part = render(corrected, 0, window);
  // The window counts y from the bottom while pixel rows count from the top. Its first row is
  // therefore row 530 − 200 − 150 = 180 of the whole image. The assertion stops at the first
  // mismatch instead of reporting up to 27000 of them.
  for (int v = 0; v < 150; ++v)
    for (int u = 0; u < 180; ++u)
      ASSERT_EQ(part.at(u, v), many.at(300 + u, 530 - 200 - 150 + v)) << u << ", " << v;
}

// The constructor takes a lookup function for kernels, which lets the test withhold a single one.
// Creation must then fail at once with an error naming that kernel, instead of failing later
// during a render.
TEST(LensfunRenderer, MissingKernelFailsCreation) {
  try {
    LensfunRenderer renderer([](std::string_view name) -> GeneralKernelRef {
      if (name == "applyVignetting") return nullptr;
      LensfunKernels::registerAll();
      return KernelRegistry::shared().generalKernel(name);
    });
    // Reached only if the constructor didn't throw.
    FAIL() << "created without a kernel";
  } catch (const LensfunRendererError& error) {
    EXPECT_EQ(error.name, "applyVignetting");
  }
}

}  // namespace
}  // namespace pelora
