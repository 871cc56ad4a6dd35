/*
 * Checks the parameters handed to the kernels, then the renderer's drawn pixels. The test image
 * stores each pixel's column in red and its row in green, with blue at 0.5, so a warped pixel
 * tells which source position it was read from. The parameter tests draw nothing. Most renderer
 * tests pass an instruction list to the renderer, draw the resulting image with the test helper
 * and compare it with the opcode's formula or with a second drawing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DNGOpcodeRenderer/DNGOpcodeKernels.h"
#include "DNGOpcodeRenderer/DNGOpcodeRenderer.h"
#include "ImageEngine/ImageContext.h"
#include "RenderedPixels/RenderedPixels.h"

namespace pelora {
namespace {

// With these sides the middle lies between pixels, at 0.5 × 63 = 31.5 and 0.5 × 47 = 23.5.
constexpr int kW = 64, kH = 48;

using testing::expectSamePixels;
using testing::Pixels;
using testing::render;

ImagePtr gradient(int width = kW, int height = kH) { return testing::indexGradient(width, height); }

// One plane's six coefficients in opcode order. The terms left out are zero, so plane(1) is the
// warp that moves nothing.
std::vector<double> plane(double kr0, double kr1 = 0, double kr2 = 0, double kr3 = 0, double kt0 = 0, double kt1 = 0) {
  return {kr0, kr1, kr2, kr3, kt0, kt1};
}

TEST(DNGOpcodeKernelParams, FisheyeCentreAndCornerDistance) {
  // The centre is a fraction of the side less one: 0.5 × 1000 = 500 and 0.5 × 600 = 300. An odd
  // side therefore has its centre on a pixel.
  const auto p = FisheyeKernelParams::make({{{1, 0, 0, 0}, {}}, {0.5, 0.5}}, 1001, 601);
  EXPECT_EQ(p.pixelCenterX, 500);
  EXPECT_EQ(p.pixelCenterY, 300);
  EXPECT_NEAR(p.cornerDistance, std::sqrt(500.0 * 500 + 300.0 * 300), 1e-3);
  EXPECT_NEAR(p.cornerDistance, 583.1, 0.05);
  EXPECT_EQ(p.planeCount, 2u);
  EXPECT_EQ(p.planes[1], (std::array<float, 4>{1, 0, 0, 0}));  // an empty set is completed
  EXPECT_EQ(p.planes[2], (std::array<float, 4>{0, 0, 0, 0}));  // no set: left zero
}

TEST(DNGOpcodeKernelParams, WarpCoefficientsFillByPlane) {
  // One plane takes six of the eight values; the surplus 7 and 8 must not spill into the next
  // plane.
  const auto one = RectilinearKernelParams::make({1, {1, 2, 3, 4, 5, 6, 7, 8}, {0.5, 0.5}});
  EXPECT_EQ(one.planes[0], (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(one.planes[1], (std::array<float, 6>{}));
  // Seven values for three planes: the first plane takes six, the second gets the 7 and zeros for
  // the rest.
  const auto short3 = RectilinearKernelParams::make({3, {1, 2, 3, 4, 5, 6, 7}, {0.5, 0.5}});
  EXPECT_EQ(short3.planes[1], (std::array<float, 6>{7, 0, 0, 0, 0, 0}));
  // The declared count is far above the four sets that 24 values hold, so it must not drive reads
  // past the coefficients.
  const auto many = RectilinearKernelParams::make({1000000, std::vector<double>(24, 1), {0.5, 0.5}});
  EXPECT_EQ(many.planes[2], (std::array<float, 6>{1, 1, 1, 1, 1, 1}));
  const auto second = Rectilinear2KernelParams::make({1, std::vector<double>(19, 2), {0.5, 0.5}, true});
  EXPECT_EQ(second.useReciprocal, 1u);
  EXPECT_EQ(second.planes[0][18], 2);
  const auto vignette = VignetteRadialKernelParams::make({{0.1, 0.2}, {0.5, 0.5}});
  EXPECT_EQ(vignette.k, (std::array<float, 5>{0.1f, 0.2f, 0, 0, 0}));
}

TEST(DNGOpcodeKernelParams, GainPlanesRepeatTheLastMapPlane) {
  GainMapInstruction g;
  g.mapPointsV = 1, g.mapPointsH = 2, g.mapPlanes = 1, g.gainValues = {1, 2};
  auto planes = GainMapKernelParams::gainPlanes(g);
  ASSERT_TRUE(planes);
  EXPECT_EQ((*planes)[0], (std::vector<float>{1, 2}));
  EXPECT_EQ((*planes)[2], (*planes)[0]);
  // Point 0 holds 1 and 10, point 1 holds 2 and 20, so the second plane collects 10 and 20. The
  // third has no values of its own and repeats the second.
  g.mapPlanes = 2, g.gainValues = {1, 10, 2, 20};  // planes innermost
  planes = GainMapKernelParams::gainPlanes(g);
  EXPECT_EQ((*planes)[1], (std::vector<float>{10, 20}));
  EXPECT_EQ((*planes)[2], (*planes)[1]);
  // 1 × 2 points in two planes need four values, and three are left.
  g.gainValues.pop_back();  // short of values
  EXPECT_FALSE(GainMapKernelParams::gainPlanes(g));
  // The three values would cover a product of zero, but there is no last plane to repeat, so the
  // result is still none.
  g.mapPlanes = 0;
  EXPECT_FALSE(GainMapKernelParams::gainPlanes(g));
}

TEST(DNGOpcodeRenderer, NeutralInstructionsLeaveEveryPixelExactly) {
  const DNGOpcodeRenderer renderer;
  const auto input = gradient();
  std::vector<double> identity2(19, 0);
  // With kr0 = 1 as the only term the radial factor is 1, and so is its reciprocal; both settings
  // of the flag must leave the image alone.
  identity2[0] = 1;
  const std::vector<DNGOpcodeInstruction> neutral{
      Rectilinear1Instruction{3, [] {
                                std::vector<double> c;
                                for (int p = 0; p < 3; ++p)
                                  for (double k : plane(1)) c.push_back(k);
                                return c;
                              }(),
                              {0.3, 0.7}},
      Rectilinear2Instruction{1, identity2, {0.5, 0.5}, false},
      Rectilinear2Instruction{1, identity2, {0.5, 0.5}, true},
      VignetteRadialInstruction{{0, 0, 0, 0, 0}, {0.2, 0.2}},
  };
  for (const auto& instruction : neutral) {
    SCOPED_TRACE(instruction.description());
    const auto output = renderer.render(input, {instruction});
    // A new image shows that the instruction was not simply skipped, so the pixel comparison
    // really tests its kernel.
    EXPECT_NE(output, input);
    expectSamePixels(render(output), render(input));
  }
  // With nothing to apply, an image already at the origin with whole sides comes back as the same
  // object.
  EXPECT_EQ(renderer.render(input, {}), input);
}

TEST(DNGOpcodeRenderer, AnOffCentreWarpMovesPixelsWhereItsFormulaSays) {
  const DNGOpcodeRenderer renderer;
  const Rectilinear1Instruction warp{1, plane(1, 0.08, -0.02, 0, 0.004, -0.003), {0.3, 0.6}};
  const auto pixels = render(renderer.render(gradient(), {warp}));
  // The opcode's formula in normalised offsets from the centre.
  const double px = 0.3 * (kW - 1), py = 0.6 * (kH - 1);
  // Offsets are scaled by the distance to the farthest corner. Here px = 18.9 and py = 28.2, so
  // the corner is 44.1 across and 28.2 down, and m is about 52.3.
  const double m = std::hypot(std::max(px, kW - 1 - px), std::max(py, kH - 1 - py));
  Rectilinear1Instruction unit = warp;
  // The loop passes offsets from the centre and adds px and py back itself, so the instruction's
  // own centre has to be zero.
  unit.imageCenter = {0, 0};
  int checked = 0;
  double largestMove = 0;
  for (int v = 0; v < kH; ++v)
    for (int u = 0; u < kW; ++u) {
      const auto source = unit.warpedPoint({(u - px) / m, (v - py) / m});
      const double su = px + m * source.x, sv = py + m * source.y;
      // The gradient has no value to compare outside its outermost pixels, so those sources are
      // left out.
      if (su < 0 || su > kW - 1 || sv < 0 || sv > kH - 1) continue;
      ++checked;
      largestMove = std::max(largestMove, std::hypot(su - u, sv - v));
      ASSERT_NEAR(pixels.at(u, v).r, su, 1e-3) << u << ", " << v;
      ASSERT_NEAR(pixels.at(u, v).g, sv, 1e-3) << u << ", " << v;
    }
  // Guards the loop above: more than half of the pixels must have been compared, and some must
  // have moved much farther than the tolerance, or an undistorted image could pass.
  EXPECT_GT(checked, kW * kH / 2);
  EXPECT_GT(largestMove, 1.5);
}

TEST(DNGOpcodeRenderer, PlanesActOnTheirOwnChannels) {
  const DNGOpcodeRenderer renderer;
  std::vector<double> c;
  // One kr0 each for red, green and blue, joined into a single list of 18 values.
  for (double kr0 : {1.02, 1.0, 0.98})
    for (double k : plane(kr0)) c.push_back(k);
  const auto pixels = render(renderer.render(gradient(), {Rectilinear1Instruction{3, c, {0.5, 0.5}}}));
  const double px = 0.5 * (kW - 1);
  // Along the middle row, red reads from farther out, green in place.
  const int u = 10;
  // At u = 10 the offset is -21.5, so red reads from 31.5 - 21.93 = 9.57.
  EXPECT_NEAR(pixels.at(u, 23).r, px + 1.02 * (u - px), 1e-3);
  EXPECT_NEAR(pixels.at(u, 23).g, 23, 1e-3);
}

TEST(DNGOpcodeRenderer, FisheyeAndSecondFormWarps) {
  const DNGOpcodeRenderer renderer;
  const double px = 0.5 * (kW - 1), py = 0.5 * (kH - 1);
  const double m = std::hypot(px, py);
  const auto fisheye = render(renderer.render(gradient(), {FisheyeInstruction{{{1, 0, 0, 0}}, {0.5, 0.5}}}));
  // Row 23 lies half a pixel off the centre row 23.5, which r leaves out. That costs about 0.0008
  // of a pixel, just inside the tolerance, so a tighter one needs the vertical offset too. The
  // source column is about 48.79.
  const double r = (50 - px) / m, s = std::atan(r) / r;
  EXPECT_NEAR(fisheye.at(50, 23).r, px + s * (50 - px), 1e-3);
  // 1 / kr0 with the reciprocal flag: halfway to the centre.
  std::vector<double> twice(19, 0);
  twice[0] = 2;
  const auto halved = render(renderer.render(gradient(), {Rectilinear2Instruction{1, twice, {0.5, 0.5}, true}}));
  // From (60, 40) the source is 31.5 + 14.25 = 45.75 across and 23.5 + 8.25 = 31.75 down.
  EXPECT_NEAR(halved.at(60, 40).r, px + 0.5 * (60 - px), 1e-3);
  EXPECT_NEAR(halved.at(60, 40).g, py + 0.5 * (40 - py), 1e-3);
}

TEST(DNGOpcodeRenderer, TheSecondFormWarpsLikeTheFirstWithTheSameTerms) {
  const DNGOpcodeRenderer renderer;
  const Rectilinear1Instruction first{1, plane(1, 0.08, -0.02, 0, 0.004, -0.003), {0.3, 0.6}};
  std::vector<double> second(19, 0);  // kr0…kr14, kt0, kt1, an empty valid range
  // The radial terms keep their places, while the tangential ones move from 4 and 5 to 15 and 16.
  second[0] = 1, second[1] = 0.08, second[2] = -0.02, second[15] = 0.004, second[16] = -0.003;
  const auto a = render(renderer.render(gradient(), {first}));
  const auto b = render(renderer.render(gradient(), {Rectilinear2Instruction{1, second, {0.3, 0.6}, false}}));
  for (int v = 0; v < kH; v += 3)
    for (int u = 0; u < kW; u += 3) {
      ASSERT_NEAR(a.at(u, v).r, b.at(u, v).r, 1e-4) << u << ", " << v;
      ASSERT_NEAR(a.at(u, v).g, b.at(u, v).g, 1e-4) << u << ", " << v;
    }
}

TEST(DNGOpcodeRenderer, VignetteAndGainMap) {
  const DNGOpcodeRenderer renderer;
  const auto vignette = render(renderer.render(gradient(), {VignetteRadialInstruction{{0.5, 0, 0, 0, 0}, {0.5, 0.5}}}));
  // The gain is 1 + 0.5 × r², which makes 0.75 of the blue 0.5. Alpha must stay 1 even at a
  // corner, where the gain is greatest.
  EXPECT_FLOAT_EQ(vignette.at(0, 0).b, 0.5f * 1.5f);  // r = 1 at the corner
  EXPECT_FLOAT_EQ(vignette.at(kW - 1, kH - 1).a, 1);
  GainMapInstruction gain;
  // The bottom edge is exclusive: rows 0 to 23 get the gain and row 24 is the first without it.
  gain.top = 0, gain.left = 0, gain.bottom = kH / 2, gain.right = kW, gain.plane = 2, gain.planes = 1;
  // A map of one point applies its gain of 2 to the whole area.
  gain.rowPitch = gain.colPitch = 1, gain.mapPointsV = gain.mapPointsH = 1, gain.mapPlanes = 1, gain.gainValues = {2};
  const auto gained = render(renderer.render(gradient(), {gain}));
  EXPECT_EQ(gained.at(5, 0).b, 1);                // top half, blue plane only
  EXPECT_EQ(gained.at(5, 0).r, 5);
  EXPECT_EQ(gained.at(5, kH / 2).b, 0.5f);        // below the area
  gain.gainValues.clear();                         // short: drawn as nothing
  expectSamePixels(render(renderer.render(gradient(), {gain})), render(gradient()));
}

TEST(DNGOpcodeRenderer, InstructionsThatDrawNothingPassTheirInputOn) {
  const DNGOpcodeRenderer renderer;
  const DNGOpcodeInstruction first = Rectilinear1Instruction{1, plane(1, 0.05), {0.5, 0.5}};
  const DNGOpcodeInstruction second = Rectilinear1Instruction{1, plane(1, -0.03, 0, 0, 0.002), {0.4, 0.55}};
  const auto plain = render(renderer.render(gradient(), {first, second}));
  // The markers and the warps without coefficients stand between two real warps, so one that
  // dropped or replaced the image in progress would show in the final pixels.
  const auto withMarkers = render(renderer.render(
      gradient(), {first, UnknownOpcodeInstruction{99}, UnsupportedOpcodeInstruction{6, "TrimBounds"},
                   UnparsableOpcodeInstruction{1, "WarpRectilinear", std::nullopt}, Rectilinear1Instruction{0, {}, {0.5, 0.5}},
                   FisheyeInstruction{{}, {0.5, 0.5}}, second}));
  expectSamePixels(withMarkers, plain);
}

TEST(DNGOpcodeRenderer, ThreadsAndTilesDoNotChangeTheResult) {
  const DNGOpcodeRenderer renderer;
  const auto big = gradient(700, 530);
  const auto output = renderer.render(big, {Rectilinear1Instruction{1, plane(0.97, 0.1, -0.05), {0.45, 0.55}},
                                            VignetteRadialInstruction{{0.3, 0.1, 0, 0, 0}, {0.5, 0.5}}});
  // Both drawings use the same output image, so a difference can come only from how it is drawn.
  expectSamePixels(render(output, 1), render(output, 0));
}

TEST(DNGOpcodeRenderer, TheResultSitsAtTheOriginWithTruncatedSides) {
  const DNGOpcodeRenderer renderer;
  const auto moved = gradient()->transformed(AffineTransform::translation(10, -4));
  // Even an empty list gives a new placement here: the image starts at (10, -4) and has to come
  // back at the origin.
  const auto same = renderer.render(moved, {});
  EXPECT_EQ(same->extent(), (Rect{0, 0, kW, kH}));
  expectSamePixels(render(same), render(gradient()));
  // Sides are cut rather than rounded: 20.7 becomes 20, not 21.
  const auto fractional = gradient()->croppedTo(Rect{0, 0, 20.7, 10.2});
  const auto output = renderer.render(fractional, {VignetteRadialInstruction{{0.1, 0, 0, 0, 0}, {0.5, 0.5}}});
  EXPECT_EQ(output->extent(), (Rect{0, 0, 20, 10}));
}

TEST(DNGOpcodeRenderer, ImagesThatCannotBeDrawnAreRefused) {
  const DNGOpcodeRenderer renderer;
  using Error = DNGOpcodeRenderer::FailedToCreateInputTextureError;
  EXPECT_THROW(renderer.render(nullptr, {}), Error);
  EXPECT_THROW(renderer.render(Image::constant({1, 1, 1, 1}), {}), Error);
  EXPECT_THROW(renderer.render(Image::empty(), {}), Error);
  // A width of 0.5 truncates to no columns at all.
  EXPECT_THROW(renderer.render(gradient()->croppedTo(Rect{0, 0, 0.5, 10}), {}), Error);
  // This extent is finite and not empty, so it is the width of 70000 that is refused.
  EXPECT_THROW(renderer.render(Image::constant({1, 1, 1, 1})->croppedTo(Rect{0, 0, 70000, 10}), {}), Error);
}

TEST(DNGOpcodeRenderer, AMissingKernelIsNamed) {
  try {
    // Registers the kernels before each lookup so that the other names resolve and gainMap alone
    // is missing. The error has to come from the constructor, as nothing is rendered here.
    DNGOpcodeRenderer renderer([](std::string_view name) -> GeneralKernelRef {
      DNGOpcodeKernels::registerAll();
      if (name == "gainMap") return nullptr;
      return KernelRegistry::shared().generalKernel(name);
    });
    FAIL() << "made a renderer without gainMap";
  } catch (const MissingFunctionError& error) {
    EXPECT_EQ(error.name, "gainMap");
  }
}

}  // namespace
}  // namespace pelora
