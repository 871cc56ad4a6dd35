/*
 * Tests the DRT2499 colour stages at three levels: the scalar maths and matrices, the filter and
 * function layer that turns records into kernels, and the rendered pixels. Small helpers build a
 * one-row float image, pass it through a stage and read the colours back, while kernel names and
 * arguments are read from the image graph without rendering. Several tests rest on a stage
 * returning the very same image pointer when its settings are neutral. The 8-bit test also
 * switches the process-wide SIMD target and lifts that override at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <hwy/targets.h>

#include "Coding/JSON.h"
#include "DRT2499/DRT2499Filters.h"
#include "DRT2499/LUTColorSpaceMaths.h"
#include "ImageEngine/ImageContext.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using drt2499::Matrix3;
using drt2499::RGB;

// A one-row image of the given colours (alpha 1).
ImagePtr imageOf(const std::vector<RGB>& colours) {
  Bitmap bitmap(PixelFormat::rgbaf, static_cast<int>(colours.size()), 1);
  auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(0));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // With alpha 1, premultiplied and straight colour are the same numbers, so the listed values
    // reach a stage unscaled.
    row[i * 4] = colours[i][0], row[i * 4 + 1] = colours[i][1], row[i * 4 + 2] = colours[i][2], row[i * 4 + 3] = 1;
  }
  return Image::make(std::move(bitmap), nullptr);
}

// Working and output formats are both 32-bit float, so no 8-bit rounding hides small differences.
// Alpha is dropped, and count should be the width of the one-row image.
std::vector<RGB> render(const ImagePtr& image, std::size_t count) {
  ImageContext context(ImageContext::Options{.name = "test", .workingFormat = PixelFormat::rgbaf});
  Bitmap out = context.createBitmap(image, Rect{0, 0, static_cast<double>(count), 1}, PixelFormat::rgbaf);
  const auto* row = reinterpret_cast<const float*>(out.view().row(0));
  std::vector<RGB> result(count);
  for (std::size_t i = 0; i < count; ++i) result[i] = {row[i * 4], row[i * 4 + 1], row[i * 4 + 2]};
  return result;
}

// The stage can be a plain function or a lambda, as long as it maps an image to an image. The
// result keeps the order of the input, so callers compare by index.
template <class F>
std::vector<RGB> through(F stage, const std::vector<RGB>& colours) {
  return render(stage(imageOf(colours)), colours.size());
}

// Colours over the working range, negatives and greys included.
std::vector<RGB> sampleColours() {
  // Gives 77 colours: 11 red levels by 3 greens by 2 blues make 66, and 11 greys follow.
  std::vector<RGB> c;
  const float levels[] = {-0.05f, 0, 0.001f, 0.01f, 0.05f, 0.18f, 0.4f, 0.7f, 1, 2.5f, 16};
  for (float r : levels)
    for (float g : {0.0f, 0.18f, 1.0f})
      for (float b : {0.02f, 0.5f}) c.push_back({r, g, b});
  for (float l : levels) c.push_back({l, l, l});
  return c;
}

bool bitEqual(const std::vector<RGB>& a, const std::vector<RGB>& b) {
  // The sizes are compared first, so memcmp cannot read past the shorter list. Comparing bytes is
  // stricter than ==: it tells -0 from 0, and it takes NaNs with equal bits as equal.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(RGB)) == 0;
}

// A copy: the image that holds it may be a temporary.
KernelApplication applied(const ImagePtr& image) {
  // A null image or one without a kernel gives an empty application, so a test fails on the
  // kernel's name and does not crash here.
  return image && image->kernelApplication() ? *image->kernelApplication() : KernelApplication{};
}

// ------------------------------------------------------------ encoding and matrices

TEST(DRT2499Encoding, PublishedPointsAndRoundTrip) {
  EXPECT_NEAR(drt2499::encode(0.18f), 0.336043f, 1e-6);
  EXPECT_NEAR(drt2499::encode(1.0f), 0.513837f, 1e-6);
  float previous = -std::numeric_limits<float>::infinity();
  // Steps of 0.0005 carry x from -0.01 past zero, and from 0.001 on it grows by 1% a step.
  // Multiplying alone would push a negative x further down and would never leave zero.
  for (double x = -0.01; x <= 1000; x = x < 0.001 ? x + 0.0005 : x * 1.01) {
    const float f = static_cast<float>(x);
    const float e = drt2499::encode(f);
    EXPECT_GT(e, previous) << x;
    previous = e;
    // The tolerance is relative with a floor: 1e-3 at x = 1000, but 1e-9 at x = 0.0005, where the
    // relative part would be only 5e-10.
    EXPECT_NEAR(drt2499::decode(e), f, std::max(std::fabs(f) * 1e-6, 1e-9)) << x;
  }
}

TEST(DRT2499Matrices, BuildersGiveTheStatedVectors) {
  auto expectVector = [](const RGB& v, RGB expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], expected[i], 1e-6) << i;
  };
  // An amount of 0.5 mixes the first channel into the second with weights 0.5 / 1.5 = 1/3 and 1 /
  // 1.5 = 2/3. The negative amount below does the same with the third channel.
  const Matrix3 plus = drt2499::hueRotationMatrix(0.5f, 0, 0);
  expectVector(plus.q[0], {1, 0, 0});
  expectVector(plus.q[1], {1.0f / 3, 2.0f / 3, 0});
  expectVector(drt2499::hueRotationMatrix(-0.5f, 0, 0).q[2], {1.0f / 3, 0, 2.0f / 3});
  EXPECT_TRUE(drt2499::hueRotationMatrix(0, 0, 0).isIdentity());
  EXPECT_TRUE(drt2499::desaturationMatrix(0, 0, 0, true).isIdentity());

  // With true the matrix is the inverse of the one that false gives. Its first row is 1 + 0.0652 +
  // 0.0185 = 1.0837, then the two weights negated; the first weight, 0.0258, does not enter this
  // row.
  const Matrix3 o = drt2499::desaturationMatrix(0.0258f, 0.0652f, 0.0185f, true);
  expectVector(o.q[0], {1.0837f, -0.0652f, -0.0185f});
  // With false the weights are added to the identity and the row is divided by 1 plus their sum,
  // here 1.04408.
  const Matrix3 a = drt2499::desaturationMatrix(0, 0.04408f, 0, false);
  expectVector(a.q[0], {1 / 1.04408f, 0.04408f / 1.04408f, 0});
  expectVector(drt2499::desaturationMatrix(0.1f, 0.1f, 0.1f, false).q[0], {1.1f / 1.3f, 0.1f / 1.3f, 0.1f / 1.3f});

  for (const Matrix3& m : {plus, o, a, drt2499::hueRotationMatrix(0.3f, -0.2f, 0.4f)})
    for (const RGB& q : m.q) EXPECT_NEAR(q[0] + q[1] + q[2], 1, 1e-6) << "greys stay grey";

  // The weights add up to exactly -1, so the divisor 1 + sum is 0 and no matrix exists. The
  // identity is returned and one issue is reported; the expectation must be in place before the
  // call that reports it.
  ExpectedIssues issue("singular");
  EXPECT_TRUE(drt2499::desaturationMatrix(-0.5f, -0.25f, -0.25f, false).isIdentity());
  EXPECT_EQ(issue.matched(), 1);
}

TEST(DRT2499ToneScale, StrictlyIncreasingWithFinitePreimages) {
  EXPECT_EQ(drt2499::toneScale(0), 0);
  EXPECT_NEAR(drt2499::toneScale(0.18f), 0.18f, 1e-6);
  float previous = -2;
  // Negative x shrinks by 1.3 a step, which alone would creep towards zero without crossing it.
  // Once x is above -1e-3, adding 1e-3 makes it positive, and from there it grows by 1.3 a step.
  for (float x = -1000; x < 1e6f; x = x < 0 ? x / 1.3f + (x > -1e-3f ? 1e-3f : 0) : x * 1.3f + 1e-4f) {
    const float y = drt2499::toneScale(x);
    ASSERT_TRUE(std::isfinite(y));
    EXPECT_GE(y, previous);
    previous = y;
  }
  // A step of 1/64 is exact in binary, so the loop does reach y = 1, the end where an inverse
  // could run off to infinity.
  for (float y = 0; y <= 1; y += 1.0f / 64) {
    const float x = drt2499::inverseToneScale(y);
    ASSERT_TRUE(std::isfinite(x));
    EXPECT_NEAR(drt2499::toneScale(x), y, 1e-6);
  }
  // An input far above 1 must still give a finite value.
  EXPECT_TRUE(std::isfinite(drt2499::inverseToneScale(7)));
}

// ------------------------------------------------------------ the filter shape

TEST(DRT2499Filters, NoOutputWithoutEveryInput) {
  const ImagePtr image = imageOf({{0.5f, 0.5f, 0.5f}});
  // One filter object is used for the whole sequence, and values set earlier stay set. The order
  // of the calls therefore matters: each bad value is replaced by a good one before the next input
  // is tried.
  CIDRT2499FromSceneFilter scene;
  scene.setValue("inputImage", image);
  scene.setValue("inputConfig", defaultDRT2499SceneInput());
  EXPECT_EQ(scene.outputImage(), nullptr) << "no operation";
  scene.setValue("inputOperation", DRT2499SceneOperation::scene_to_intermediate);
  EXPECT_NE(scene.outputImage(), nullptr);
  scene.setValue("inputOperation", DRT2499GamutOperation::mapper);
  EXPECT_EQ(scene.outputImage(), nullptr) << "another filter's operation empties it";
  scene.setValue("inputOperation", DRT2499SceneOperation::scene_to_intermediate);
  scene.setValue("inputConfig", DRT2499DisplayInput{});
  EXPECT_EQ(scene.outputImage(), nullptr) << "another record empties it";
  scene.setValue("inputConfig", defaultDRT2499SceneInput());
  scene.setValue("inputScale", 3.0);
  EXPECT_NE(scene.outputImage(), nullptr) << "unknown keys change nothing";
  // A value of the wrong type empties the input and does not leave the earlier image in place.
  scene.setValue("inputImage", 7);
  EXPECT_EQ(scene.outputImage(), nullptr);

  CIDRT2499FromDisplayFilter display;
  display.setValue("inputImage", image);
  display.setValue("inputConfig", DRT2499DisplayInput{});
  EXPECT_EQ(display.outputImage(), nullptr) << "one-case operation still required";

  // This filter has its record but no image; the two after it have an image but lack a usable
  // record or operation.
  CIDRT2499IntermediateSplitToningFilter look;
  look.setValue("inputConfig", DRT2499IntermediateSplitToneInput::cprint);
  EXPECT_EQ(look.outputImage(), nullptr);
  CIDRT2499GamutMapperFilter gamut;
  gamut.setValue("inputImage", image);
  EXPECT_EQ(gamut.outputImage(), nullptr);
  CILUTInputShaperFilter shaper;
  shaper.setValue("inputImage", image);
  // The record belongs to the output colour space stage, so the shaper counts it as no record.
  shaper.setValue("inputConfig", LUTOutputColorSpaceConfiguration{});
  EXPECT_EQ(shaper.outputImage(), nullptr);
  CIDRT2499IntermediateHuevsFilter huevs;
  huevs.setValue("inputImage", image);
  EXPECT_EQ(huevs.outputImage(), nullptr);
}

TEST(DRT2499Filters, ExtentsAreKeptInfiniteToo) {
  const ImagePtr finite = imageOf({{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}});
  // The constant image has no bounds, so a stage that worked out its extent from pixels would fail
  // on it.
  for (const ImagePtr& image : {finite, Image::constant({0.2f, 0.3f, 0.4f, 1})}) {
    EXPECT_EQ(drt2499SceneToDisplay(image, defaultDRT2499SceneInput())->extent(), image->extent());
    EXPECT_EQ(drt2499LinearToIntermediate(image)->extent(), image->extent());
    EXPECT_EQ(applyingLUTInputColorSpace(image, {})->extent(), image->extent());
    DRT2499IntermediateHuevsInput huevs;
    // One value is moved off neutral because a neutral record returns the input image itself, and
    // the check would then prove nothing.
    huevs.hvhred = 0.2;
    EXPECT_EQ(applyingDRT2499IntermediateHuevs(image, huevs)->extent(), image->extent());
  }
}

TEST(DRT2499Records, ReversedRangeOrMissingKeyFailsDecoding) {
  // The nine numbers leave the ranges at their defaults, which the next two lines pin down.
  const DRT2499IntermediateGradingInput grading(0, 1, 1, 1, 0, 1, 0, 0, 0);
  EXPECT_EQ(grading.offsetRange, (ClosedRange{-1.466, 1.466}));
  EXPECT_EQ(grading.shadowRange, (ClosedRange{-0.02, 0.02}));
  Json json = toJson(grading);
  EXPECT_EQ(fromJson<DRT2499IntermediateGradingInput>(json), grading);
  // The JSON comes from a record that has just decoded correctly, so the swapped bounds are the
  // one thing that can make it fail.
  json["offsetRange"] = Json::parse("[1.466,-1.466]");
  EXPECT_THROW(fromJson<DRT2499IntermediateGradingInput>(json), DecodingError);
  Json curves = toJson(DRT2499IntermediateCurvesInput{});
  curves.erase("highMix");
  EXPECT_THROW(fromJson<DRT2499IntermediateCurvesInput>(curves), DecodingError);
  DRT2499IntermediateCurvesInput a, b;
  // Ranges take part in equality, not just the values they bound.
  b.shadowMixRange.upperBound = 2;
  EXPECT_NE(a, b);
}

// ------------------------------------------------------------ arguments

TEST(DRT2499Scene, OperationsPassTheirArguments) {
  const ImagePtr image = imageOf({{0.5f, 0.5f, 0.5f}});
  const DRT2499SceneInput record = defaultDRT2499SceneInput();
  // The direct kernel takes the 11 arguments of the entry and the 3 of the exit, 14 in all.
  const std::pair<DRT2499SceneOperation, std::pair<const char*, std::size_t>> cases[] = {
      {DRT2499SceneOperation::scene_to_display, {"drt_2499_scene_to_displaySRGB", 14}},
      {DRT2499SceneOperation::scene_to_intermediate, {"drt_2499_sceneSRGB_to_2499intermediate", 11}},
      {DRT2499SceneOperation::intermediate_to_display, {"drt_2499_2499intermediate_to_displaySRGB", 3}},
  };
  for (const auto& [operation, expected] : cases) {
    const auto application = applied(applyingDRT2499Scene(image, record, operation));
    EXPECT_EQ(application.kernelName, expected.first);
    EXPECT_EQ(application.arguments.size(), expected.second) << "plus the image";
  }
  const auto exit = applied(drt2499IntermediateToDisplay(image, record)).arguments;
  // 1.0837 is 1 + 0.0652 + 0.0185, the first entry of the inverse matrix in
  // BuildersGiveTheStatedVectors.
  EXPECT_NEAR(exit.vector(0)[0], 1.0837, 1e-4);
  const auto entry = applied(drt2499SceneToIntermediate(image, record)).arguments;
  EXPECT_NEAR(entry.vector(8)[1], 0.04408 / 1.04408, 1e-6) << "A's q1";

  DRT2499DisplayInput display(7, 0, 0, 0, 1, 1, 1);
  const auto m = applied(applyingDRT2499FromDisplay(image, display)).arguments;
  EXPECT_EQ(m.number(0), 7) << "values outside their ranges pass unchanged";
  // The three saturations of 1 reach the matrix as weights of 0.1, so the first entry is (1 + 0.1)
  // / (1 + 0.3).
  EXPECT_NEAR(m.vector(4)[0], 1.1 / 1.3, 1e-6);
  EXPECT_NEAR(m.vector(4)[1], 0.1 / 1.3, 1e-6);
  // Just the last three numbers, the saturations, carry over to the exit record. The other four
  // are set to unusual values here to show that they do not leak in, and the rest of the record
  // keeps the scene defaults.
  const DRT2499SceneInput exitRecord = displayExitSceneInput(DRT2499DisplayInput(3, 0.5, 0.5, 0.01, 0.2, 0.3, 0.4));
  DRT2499SceneInput expectedExit = defaultDRT2499SceneInput();
  expectedExit.rsat = 0.2, expectedExit.gsat = 0.3, expectedExit.bsat = 0.4;
  EXPECT_EQ(exitRecord, expectedExit);
  // 1 - 0.95592 = 0.04408, the weight seen in the entry's matrix above.
  EXPECT_EQ(exitRecord.att_g, 0.95592);
}

// The exit straight on the entry is one scene-to-display kernel on the
// entry's input, the same as the scene_to_display operation gives; with a
// stage on the codes between them, the exit stays its own kernel. The joined
// pixels match the two kernels within the encoding's round trip.
TEST(DRT2499Scene, ExitStraightAfterTheEntryJoinsIt) {
  const std::vector<RGB> colours = sampleColours();
  const ImagePtr image = imageOf(colours);
  DRT2499SceneInput record = defaultDRT2499SceneInput();
  // Two settings are moved off their defaults, so a joined kernel built from a default record
  // would not match.
  record.den = 1.2, record.saturationIn = 1.1;
  const ImagePtr entry = drt2499SceneToIntermediate(image, record);
  const ImagePtr joined = drt2499IntermediateToDisplay(entry, record);
  const KernelApplication expected = applied(drt2499SceneToDisplay(image, record));
  EXPECT_EQ(applied(joined).kernelName, "drt_2499_scene_to_displaySRGB");
  EXPECT_EQ(applied(joined).arguments, expected.arguments);
  ASSERT_EQ(joined->inputs().size(), 1u);
  // The pointer comparison shows that the joined kernel reads the original image and that the
  // entry is no longer in the chain.
  EXPECT_EQ(joined->inputs()[0], image);

  // The grade must not be neutral: a neutral one returns the entry itself, and the exit would then
  // join it.
  const ImagePtr graded = applyingDRT2499IntermediateGrade(entry, {0.01, 1.1, 1, 1, 0, 1, 0, 0, 0});
  const ImagePtr apart = drt2499IntermediateToDisplay(graded, record);
  EXPECT_EQ(applied(apart).kernelName, "drt_2499_2499intermediate_to_displaySRGB");
  EXPECT_EQ(apart->inputs()[0], graded);

  // Applying the exit kernel by hand avoids the joining done in drt2499IntermediateToDisplay,
  // which gives the two-kernel result to compare with. Its arguments come from the exit that
  // stayed apart.
  const ImagePtr pair =
      loadDRT2499Kernel("drt_2499_2499intermediate_to_displaySRGB")->apply(entry, applied(apart).arguments);
  const auto got = render(joined, colours.size()), want = render(pair, colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // The tolerance follows the largest input channel but does not go below 2e-6. A channel of 16
    // allows 3.2e-5.
    const float scale = std::max({1.0f, std::fabs(colours[i][0]), std::fabs(colours[i][1]), std::fabs(colours[i][2])});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 2e-6f * scale) << "colour " << i << " channel " << k;
  }
}

TEST(DRT2499Huevs, RunsOnlyTheStagesThatAreNotNeutral) {
  const ImagePtr image = imageOf({{0.5f, 0.2f, 0.1f}});
  const DRT2499IntermediateHuevsInput neutral;
  // The same pointer comes back, so neutral settings do not even pay for the encoding and
  // decoding.
  EXPECT_EQ(applyingDRT2499IntermediateHuevs(image, neutral), image);

  // Walks from the result back to the source through first inputs and puts each name at the front,
  // so the list reads in running order. An image without inputs ends the walk too.
  auto chain = [&](const DRT2499IntermediateHuevsInput& record) {
    std::vector<std::string> names;
    for (ImagePtr i = applyingDRT2499IntermediateHuevs(image, record); i && i != image;
         i = i->inputs().empty() ? nullptr : i->inputs()[0])
      names.insert(names.begin(), applied(i).kernelName);
    return names;
  };
  DRT2499IntermediateHuevsInput magenta;
  magenta.hvsmagenta = 0.5;
  EXPECT_EQ(chain(magenta),
            (std::vector<std::string>{"drt_2499_linear_to_intermediate", "drt_2499_intermediate_huevs_sat",
                                      "drt_2499_intermediate_to_linear"}));
  // The last kernel is the decoding, so its first input is the saturation stage.
  const auto sat = applied(applyingDRT2499IntermediateHuevs(image, magenta)->inputs()[0]).arguments;
  EXPECT_EQ(sat.size(), 8u);
  EXPECT_EQ(sat.number(0), 1);
  // The magenta value is the last of the eight arguments, while the first is still at 1.
  EXPECT_EQ(sat.number(7), 0.5);

  DRT2499IntermediateHuevsInput lumHue;
  // Luminance and hue values are set but no saturation, so the middle stage is left out and the
  // other two keep their order.
  lumHue.hvlred = 0.1, lumHue.hvhblue = -0.2;
  EXPECT_EQ(chain(lumHue),
            (std::vector<std::string>{"drt_2499_linear_to_intermediate", "drt_2499_intermediate_huevs_lum",
                                      "drt_2499_intermediate_huevs_hue", "drt_2499_intermediate_to_linear"}));
  // NaN is unequal to every number, neutral values included, so it must run the stage and not pass
  // for neutral.
  DRT2499IntermediateHuevsInput nan;
  nan.hvlgreen = std::nan("");
  EXPECT_NE(applyingDRT2499IntermediateHuevs(image, nan), image);
}

TEST(DRT2499Grading, NeutralGradeAndCurvesAddNoKernel) {
  const ImagePtr image = imageOf({{0.5f, 0.2f, 0.1f}});
  // A NaN setting must add its kernel, so a bad value shows up in the result and is not silently
  // skipped.
  const double nan = std::nan("");
  // Each setting moved alone from neutral, and whether that must add a kernel.
  const std::vector<std::pair<DRT2499IntermediateGradingInput, bool>> grades{
      {{0, 1, 1, 1, 0, 1, 0, 0, 0}, false},   {{0, 1, 1, 1, 2.5, 1, 0, 0, 0}, false},  // pivot without contrast
      {{0.1, 1, 1, 1, 0, 1, 0, 0, 0}, true},  {{0, 1.1, 1, 1, 0, 1, 0, 0, 0}, true},
      {{0, 1, 1.1, 1, 0, 1, 0, 0, 0}, true},  {{0, 1, 1, 1.1, 0, 1, 0, 0, 0}, true},
      {{0, 1, 1, 1, 0, 1.1, 0, 0, 0}, true},  {{0, 1, 1, 1, 0, 1, 0.1, 0, 0}, true},
      {{0, 1, 1, 1, 0, 1, 0, 0.01, 0}, true}, {{0, 1, 1, 1, 0, 1, 0, 0, 0.1}, true},
      {{nan, 1, 1, 1, 0, 1, 0, 0, 0}, true},
  };
  for (const auto& [grade, adds] : grades) {
    const ImagePtr out = applyingDRT2499IntermediateGrade(image, grade);
    // Comparing pointers tells whether a kernel was added without rendering anything.
    EXPECT_EQ(out != image, adds) << toJson(grade).dump();
    if (adds) {
      EXPECT_EQ(applied(out).kernelName, "drt_2499_intermediate_grading");
    }
  }
  // The first eight numbers are each moved alone. The last two are mixes, which have nothing to
  // act on while the shifts are 0.
  const std::vector<std::pair<DRT2499IntermediateCurvesInput, bool>> curves{
      {{1, 0, 1, 0, 0, 0, 0, 0, 1, 1}, false},      {{1, 0, 1, 0, 0, 0, 0, 0, 0.2, 0.3}, false},  // mixes without shifts
      {{0.9, 0, 1, 0, 0, 0, 0, 0, 1, 1}, true},     {{1, 0.1, 1, 0, 0, 0, 0, 0, 1, 1}, true},
      {{1, 0, 0.9, 0, 0, 0, 0, 0, 1, 1}, true},     {{1, 0, 1, 0.1, 0, 0, 0, 0, 1, 1}, true},
      {{1, 0, 1, 0, 0.1, 0, 0, 0, 1, 1}, true},     {{1, 0, 1, 0, 0, 0.1, 0, 0, 1, 1}, true},
      {{1, 0, 1, 0, 0, 0, 0.1, 0, 1, 1}, true},     {{1, 0, 1, 0, 0, 0, 0, 0.1, 1, 1}, true},
      {{1, nan, 1, 0, 0, 0, 0, 0, 1, 1}, true},
  };
  for (const auto& [curve, adds] : curves) {
    const ImagePtr out = applyingDRT2499IntermediateCurves(image, curve);
    EXPECT_EQ(out != image, adds) << toJson(curve).dump();
    if (adds) {
      EXPECT_EQ(applied(out).kernelName, "drt_2499_intermediate_curves");
    }
  }
}

TEST(DRT2499Kernels, ArgumentsOfTheLookupTableAndWhiteBalanceStages) {
  const ImagePtr image = imageOf({{0.5f, 0.5f, 0.5f}});
  EXPECT_EQ(applied(applyingLUTInputColorSpace(image, {LUTInputColorSpace::panasonicVGamut, true})).kernelName,
            "lut_input_panasonicVGamut");
  // Kernel names do not always follow the enumerator's spelling: clog2 maps to canonLog2 and
  // picewiseSRGB to piecewiseSRGB. The names need a mapping of their own.
  EXPECT_EQ(applied(applyingLUTInputShaper(image, {LUTInputShaper::clog2})).kernelName, "lut_input_canonLog2");
  EXPECT_EQ(applied(applyingLUTOutputColorSpace(image, {LUTOutputColorSpace::picewiseSRGB})).kernelName,
            "lut_output_piecewiseSRGB");
  // The gamut mapping flag travels as an integer argument, so both settings share one kernel.
  const auto on = applied(applyingLUTInputColorSpace(image, {LUTInputColorSpace::acesAP1, true}));
  const auto off = applied(applyingLUTInputColorSpace(image, {LUTInputColorSpace::acesAP1, false}));
  EXPECT_EQ(on.kernelName, off.kernelName);
  EXPECT_EQ(on.arguments.integer(0), 1);
  EXPECT_EQ(off.arguments.integer(0), 0);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(applied(applyingLUTInputShaper(image, {static_cast<LUTInputShaper>(i)})).arguments.size(), 0u);
  }
  // Unlike the grade and the curves, white balance adds its kernel at neutral too.
  // NeutralSettingsAreBitExact checks that this kernel then leaves the pixels alone.
  const auto wb = applied(applyingDRT2499IntermediateWhiteBalance(image, {0, 0}));
  EXPECT_EQ(wb.kernelName, "drt_2499_intermediate_white_balance") << "neutral still runs";
  EXPECT_EQ(applied(applyingDRT2499IntermediateWhiteBalance(image, {2, 0})).arguments.number(0), 2);
}

// ------------------------------------------------------------ properties

TEST(DRT2499Properties, NeutralSettingsAreBitExact) {
  const auto colours = sampleColours();
  const auto encoded = through(drt2499LinearToIntermediate, colours);
  // With this record the scene entry has to come down to the plain encoding, so it is compared
  // with that and not with the input.
  const DRT2499SceneInput neutralScene(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1);
  EXPECT_TRUE(bitEqual(through([&](const ImagePtr& i) { return drt2499SceneToIntermediate(i, neutralScene); }, colours),
                       encoded));
  // The reference is a render of the untouched image, so both sides go through the same reading
  // and writing of pixels.
  const auto identity = render(imageOf(colours), colours.size());
  // The pivot of 0.7 is not the default kind of zero, but with contrast at 1 it has nothing to
  // turn around.
  EXPECT_TRUE(bitEqual(through(
                           [](const ImagePtr& i) {
                             return applyingDRT2499IntermediateGrade(i, {0, 1, 1, 1, 0.7, 1, 0, 0, 0});
                           },
                           colours),
                       identity));
  EXPECT_TRUE(bitEqual(through(
                           [](const ImagePtr& i) {
                             return applyingDRT2499IntermediateCurves(i, {1, 0, 1, 0, 0, 0, 0, 0, 1, 1});
                           },
                           colours),
                       identity));
  EXPECT_TRUE(bitEqual(through(
                           [](const ImagePtr& i) {
                             return applyingDRT2499DisplayGrade(i, {0, 1, 1, 1, 0});
                           },
                           colours),
                       identity));
  EXPECT_TRUE(bitEqual(through(
                           [](const ImagePtr& i) {
                             return applyingDRT2499IntermediateWhiteBalance(i, {0, 0});
                           },
                           colours),
                       identity));
}

TEST(DRT2499Properties, DisplayEntryAndExitCancel) {
  std::vector<RGB> colours;
  // The steps are powers of two, so the loops hit 1 exactly and include the cube's corners: 9 by 5
  // by 3 gives 135 colours.
  for (float r = 0; r <= 1; r += 0.125f)
    for (float g = 0; g <= 1; g += 0.25f)
      for (float b = 0; b <= 1; b += 0.5f) colours.push_back({r, g, b});
  const DRT2499DisplayInput record(0, 0, 0, 0, 0.258, 0.652, 0.185);
  // Both calls get the same record, because the exit can undo the entry's matrix only with the
  // same saturations.
  const auto out = through(
      [&](const ImagePtr& i) {
        return drt2499DisplayIntermediateToDisplay(applyingDRT2499FromDisplay(i, record), record);
      },
      colours);
  for (std::size_t i = 0; i < colours.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[i][c], colours[i][c], 1e-4) << i << " " << c;
}

TEST(DRT2499Properties, GreysStayGreyThroughMatricesAndHueCurves) {
  std::vector<RGB> greys;
  for (float l : {-0.01f, 0.0f, 0.02f, 0.18f, 1.0f, 40.0f}) greys.push_back({l, l, l});
  DRT2499SceneInput scene = defaultDRT2499SceneInput();
  // Stronger saturation must still keep greys: where a matrix row adds up to 1, equal channels
  // come out equal.
  scene.saturationIn = 1.4, scene.den = 1.3;
  DRT2499IntermediateHuevsInput huevs;
  huevs.hvhred = 0.4, huevs.hvsgreen = 1.6, huevs.hvlblue = -0.5, huevs.baseSat = 1.2;
  // std::function gives the lambdas one common type for the array. Some hold references to scene
  // and huevs, which must outlive the loop below.
  const std::function<ImagePtr(const ImagePtr&)> stages[] = {
      [&](const ImagePtr& i) { return drt2499SceneToDisplay(i, scene); },
      [&](const ImagePtr& i) { return applyingDRT2499IntermediateHuevs(i, huevs); },
      [](const ImagePtr& i) {
        return applyingLUTInputColorSpace(i, {LUTInputColorSpace::acesAP1, true});
      },
      [](const ImagePtr& i) { return applyingLUTOutputColorSpace(i, {LUTOutputColorSpace::appleP3D65}); },
  };
  for (const auto& stage : stages)
    for (const RGB& c : through(stage, greys)) {
      // Red and blue are compared with green. The tolerance is 1e-5 up to an output of 1 and grows
      // with it: an output of 40 allows 4e-4.
      EXPECT_NEAR(c[0], c[1], 1e-5f * std::max(1.0f, std::fabs(c[1])));
      EXPECT_NEAR(c[2], c[1], 1e-5f * std::max(1.0f, std::fabs(c[1])));
    }
}

TEST(DRT2499Properties, ExtremeInputsStayFiniteInEveryKernel) {
  std::vector<RGB> colours;
  // Makes 24 colours from 8 reds and 3 greens. They mix large values of opposite sign, where logs,
  // powers and ratios tend to break down.
  for (float v : {-1e3f, -1.0f, -1e-6f, 0.0f, 1e-6f, 0.5f, 1e3f, 1e6f})
    for (float w : {-1e3f, 0.0f, 1e6f}) colours.push_back({v, w, 0.3f});
  DRT2499IntermediateHuevsInput huevs;
  huevs.hvhred = 1, huevs.hvsskin = 2, huevs.hvlcyan = -1, huevs.baseSat = 2;
  std::vector<std::function<ImagePtr(const ImagePtr&)>> stages{
      drt2499LinearToIntermediate,
      drt2499IntermediateToLinear,
      [](const ImagePtr& i) {
        return drt2499SceneToDisplay(i, {1.5, 0.5, -0.5, 0.5, -0.5, 0.5, -0.5, 1, 1, 1, 0, 0.5, 1, 2});
      },
      [](const ImagePtr& i) {
        return applyingDRT2499FromDisplay(i, {6, 0.6, -1, 0.02, 1, 1, 1});
      },
      [](const ImagePtr& i) {
        return applyingDRT2499DisplayGrade(i, {1, 5, 2, 2, 0.02});
      },
      drt2499GamutClipper,
      drt2499GamutMapper,
      [](const ImagePtr& i) {
        return applyingDRT2499IntermediateCurves(i, {0.5, 1, 0.5, 0.5, 0.6, -1, 1, -1, 0, 1});
      },
      [](const ImagePtr& i) {
        // 1.466 and 0.02 are the upper bounds that the record test shows for the offset and shadow
        // ranges.
        return applyingDRT2499IntermediateGrade(i, {1, 5, 6, 6, 4, 2, 1.466, 0.02, 1});
      },
      [&](const ImagePtr& i) { return applyingDRT2499IntermediateHuevs(i, huevs); },
      [](const ImagePtr& i) {
        return applyingDRT2499IntermediateWhiteBalance(i, {1, -1});
      },
  };
  // The index is captured by value since the lambdas run after the loop has ended. The limits in
  // these loops are written out, so a new enumerator is covered only once its limit is raised.
  for (int i = 0; i < 12; ++i)
    stages.push_back([i](const ImagePtr& image) {
      return applyingDRT2499IntermediateSplitTone(image, static_cast<DRT2499IntermediateSplitToneInput>(i));
    });
  for (int i = 0; i < 11; ++i) {
    stages.push_back([i](const ImagePtr& image) {
      // Gamut mapping alternates, on for even indices and off for odd ones, so both paths are run
      // across the list.
      return applyingLUTInputColorSpace(image, {static_cast<LUTInputColorSpace>(i), i % 2 == 0});
    });
    stages.push_back(
        [i](const ImagePtr& image) { return applyingLUTInputShaper(image, {static_cast<LUTInputShaper>(i)}); });
  }
  for (int i = 0; i < 6; ++i)
    stages.push_back([i](const ImagePtr& image) {
      return applyingLUTOutputColorSpace(image, {static_cast<LUTOutputColorSpace>(i)});
    });
  // A failure names just the index. 0 to 10 are the stages listed first, 11 to 22 the split tones,
  // 23 to 44 input colour spaces and shapers in turn, and 45 to 50 the output colour spaces.
  for (std::size_t s = 0; s < stages.size(); ++s)
    for (const RGB& c : through(stages[s], colours))
      for (float v : c) ASSERT_TRUE(std::isfinite(v)) << "stage " << s;
}

// ------------------------------------------------------------ lookup-table stages

TEST(LUTColorSpaces, ShapersAtMidGrey) {
  EXPECT_NEAR(lut::shape(LUTInputShaper::slog3, 0.18f), 0.410557f, 1e-6);
  EXPECT_NEAR(lut::shape(LUTInputShaper::arriLogC3, 0.18f), 0.391007f, 1e-6);
  EXPECT_NEAR(lut::shape(LUTInputShaper::acescct, 0.18f), 0.413588f, 1e-6);
  // The same code as drt2499::encode gives for 0.18 in PublishedPointsAndRoundTrip.
  EXPECT_NEAR(lut::shape(LUTInputShaper::davinciIntermediate, 0.18f), 0.336043f, 1e-6);
  for (int i = 0; i < 11; ++i) {
    const auto shaper = static_cast<LUTInputShaper>(i);
    float previous = -1e9f;
    // Starts above zero, since multiplying by 1.5 would never leave it, and checks that codes rise
    // strictly up to 1e4.
    for (float x = 0.0001f; x < 1e4f; x *= 1.5f) {
      const float y = lut::shape(shaper, x);
      EXPECT_GT(y, previous) << i << " at " << x;
      previous = y;
    }
  }
}

TEST(LUTColorSpaces, GamutsAndOutputs) {
  // Rec. 2020 holds every Rec. 709 colour: pure primaries stay non-negative.
  const RGB red = lut::inputColorSpace(lut::inputMatrix(LUTInputColorSpace::rec2020), false, {1, 0, 0});
  // Pure red picks out what red adds to each output channel, so these two numbers check a single
  // column of the matrix.
  EXPECT_NEAR(red[0], 0.6274, 1e-3);
  EXPECT_NEAR(red[1], 0.0691, 1e-3);
  // Gamut mapping brings a colour outside AP1 inside it; without it stays out.
  const RGB outside{-0.2f, 0.1f, 1.0f};
  const auto& ap1 = lut::inputMatrix(LUTInputColorSpace::acesAP1);
  const RGB mapped = lut::inputColorSpace(ap1, true, outside);
  for (float v : mapped) EXPECT_GE(v, 0);
  const RGB unmapped = lut::inputColorSpace(ap1, false, outside);
  // Shows that the colour really lies outside AP1; without this the check on the mapped colour
  // could pass for a colour that needed no mapping.
  EXPECT_LT(std::min({unmapped[0], unmapped[1], unmapped[2]}), 0);

  // The output stage decodes a display code to linear light: ((0.5 + 0.055) / 1.055) ^ 2.4 =
  // 0.21404.
  EXPECT_NEAR(lut::outputColorSpace(LUTOutputColorSpace::picewiseSRGB, {0.5f, 0.5f, 0.5f})[0], 0.214041, 1e-5);
  EXPECT_NEAR(lut::outputColorSpace(LUTOutputColorSpace::bt1886, {0.5f, 0.5f, 0.5f})[0], std::pow(0.5, 2.4), 1e-6);
  const RGB p3red = lut::outputColorSpace(LUTOutputColorSpace::power22P3D65, {1, 0, 0});
  // P3 red lies outside the Rec. 709 primaries, so red goes above 1 and green below 0. Clamping in
  // this stage would lose that colour.
  EXPECT_NEAR(p3red[0], 1.2249, 1e-3);
  EXPECT_LT(p3red[1], 0);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(DRT2499Properties, OneThreadAndManyGiveTheSamePixels) {
  constexpr int kSide = 300;  // more than one tile each way
  Bitmap bitmap(PixelFormat::rgbaf, kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
    for (int x = 0; x < kSide; ++x) {
      // Red runs up to nearly 3 and green to nearly 1.5, so values above 1 are covered, and the
      // blue pattern changes from pixel to pixel, which makes a misplaced tile visible.
      row[x * 4] = 3.0f * x / kSide, row[x * 4 + 1] = 1.5f * y / kSide;
      row[x * 4 + 2] = static_cast<float>((x * 7 + y) % 101) / 100, row[x * 4 + 3] = 1;
    }
  }
  DRT2499IntermediateHuevsInput huevs;
  huevs.hvhyellow = 0.3, huevs.hvsred = 0.7;
  // Both renders below share this one image graph, so they differ in nothing but the thread count.
  ImagePtr image = drt2499SceneToIntermediate(Image::make(std::move(bitmap), nullptr), defaultDRT2499SceneInput());
  image = applyingDRT2499IntermediateCurves(image, {0.8, 0.3, 0.9, 0.05, 0.2, -0.1, 0.3, 0, 0.5, 1});
  image = drt2499IntermediateToDisplay(applyingDRT2499IntermediateHuevs(image, huevs), defaultDRT2499SceneInput());
  auto renderWith = [&](int threads) {
    ImageContext context(
        ImageContext::Options{.name = "threads", .workingFormat = PixelFormat::rgbaf, .maximumThreads = threads});
    return context.createBitmap(image, Rect{0, 0, kSide, kSide}, PixelFormat::rgbaf);
  };
  const Bitmap one = renderWith(1), many = renderWith(0);
  // Rows are compared one at a time, so any padding between them does not matter. A row holds 300
  // pixels of 4 floats, 300 * 16 = 4800 bytes.
  for (int y = 0; y < kSide; ++y)
    ASSERT_EQ(std::memcmp(one.view().row(y), many.view().row(y), kSide * 16), 0) << "row " << y;
}


// Into an RGBA8 bitmap the display chain runs its cheaper encoding and
// decoding: every code is the one the exact chain gives (a float render,
// then quantised) or one next to it, and few differ; NaN, the infinities,
// the linear segments and translucent pixels give the same codes; a pixel's
// code does not depend on the tiling (a region beyond the image moves the
// tiles' edges). Over a dense sweep of greys and tinted greys, random scene
// colours of both signs from 1e-5 to 300 (saturated ones too), on every
// target, with the benchmark's contrast and with an extreme grade.
TEST(DRT2499Properties, EightBitDisplayCodesAreTheExactChainsOrNextToThem) {
  // An odd width leaves a remainder in every row for vector loops that take two or more pixels at
  // a time.
  constexpr int kWidth = 1031;
  std::vector<std::array<float, 4>> pixels;
  // For positive floats, a larger bit pattern means a larger value. Adding 4096 gives 2^23 / 4096
  // = 2048 steps per doubling, so dark and bright values are sampled equally densely, about 61,000
  // values in all.
  for (std::uint32_t bits = std::bit_cast<std::uint32_t>(1e-6f); bits <= std::bit_cast<std::uint32_t>(1000.0f);
       bits += 4096) {
    const float v = std::bit_cast<float>(bits);
    pixels.push_back({v, v, v, 1});
    pixels.push_back({v, 0.5f * v, 0.1f * v, 1});
    pixels.push_back({0.02f, v, 3 * v, 1});
  }
  // The fixed seed gives the same engine sequence on each run, so a failure can be repeated.
  std::mt19937 random(37);
  std::uniform_real_distribution<float> exponent(-5, 2.5f), unit(0, 1);
  // About a tenth of the channels are negative and a tenth are 0; the rest run from 1e-5 to
  // 10^2.5, about 316. The magnitude is drawn even when the result is 0, so each call uses both
  // distributions.
  const auto channel = [&] {
    const float u = unit(random);
    const float v = std::pow(10.0f, exponent(random));
    return u < 0.1f ? -v : u < 0.2f ? 0.0f : v;
  };
  // Braces fix the order of the channel() calls from left to right, which function arguments would
  // not. Every 97th pixel is half transparent.
  for (int i = 0; i < 120000; ++i) pixels.push_back({channel(), channel(), channel(), i % 97 == 0 ? 0.5f : 1.0f});
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The last entry has alpha 0, so its colour is multiplied away when the bitmap is filled.
  for (const std::array<float, 4>& p : std::vector<std::array<float, 4>>{
           {0, 0, 0, 1}, {-0.0f, 0, 0, 1}, {nan, 0.2f, 0.2f, 1}, {inf, 0.2f, 0.2f, 1}, {-inf, 1, 1, 1},
           {0.00262409f, 0.00262409f, 0.00262409f, 1}, {1e30f, 1e-30f, 0, 1}, {0.3f, 0.3f, 0.3f, 0}})
    pixels.push_back(p);
  // Rounds up, so the last row may be only partly covered by the list.
  const int height = static_cast<int>((pixels.size() + kWidth - 1) / kWidth);
  Bitmap bitmap(PixelFormat::rgbaf, kWidth, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
    for (int x = 0; x < kWidth; ++x) {
      // The index wraps to the start of the list to fill the last row. The comparison loop uses
      // the same formula to find a value's source pixel, so the two must stay alike.
      const std::array<float, 4>& p = pixels[(static_cast<std::size_t>(y) * kWidth + x) % pixels.size()];
      // Colour is stored premultiplied: 0.3 at alpha 0.5 becomes 0.15, and alpha itself is stored
      // as it is.
      for (int c = 0; c < 4; ++c) row[4 * x + c] = c == 3 ? p[3] : p[c] * p[3];
    }
  }
  const ImagePtr source = Image::make(std::move(bitmap), nullptr);
  const ColorProfileRef& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  const ImageContext context(ImageContext::Options{.name = "codes"});
  // The second region starts 3 pixels further left and ends at the same right edge, so image
  // column x is found at column x + 3.
  const Rect bounds{0, 0, kWidth, static_cast<double>(height)}, beyond{-3, 0, kWidth + 3, static_cast<double>(height)};
  // The reference quantiser clamps to 0 to 1 and rounds to the nearest code. NaN and minus
  // infinity give 0, plus infinity gives 255. NaN is handled first because fmax would simply drop
  // it.
  const auto codeOf = [](float x) {
    const float c = std::isnan(x) ? 0.0f : std::fmin(std::fmax(x, 0.0f), 1.0f);
    return static_cast<int>(std::nearbyint(c * 255.0f));
  };
  DRT2499IntermediateGradingInput benchmarkContrast, extreme;
  benchmarkContrast.contrast = 1.4;
  extreme.contrast = 6, extreme.power = 0.2, extreme.gain = 6, extreme.lift = -0.2;
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  for (const DRT2499IntermediateGradingInput& grade : {benchmarkContrast, extreme}) {
    SCOPED_TRACE(grade.contrast);
    // The graph is built once per grade and outside the target loop, so each target renders the
    // same chain.
    const ImagePtr image = drt2499IntermediateToDisplay(
        applyingDRT2499IntermediateGrade(drt2499SceneToIntermediate(source, defaultDRT2499SceneInput()), grade),
        defaultDRT2499SceneInput());
    for (const std::int64_t target : targets) {
      // The setting is global to the process, so it must come before the three renders that it
      // should affect.
      hwy::SetSupportedTargetsForTest(target);
      SCOPED_TRACE(hwy::TargetName(target));
      const Bitmap inside = context.createBitmap(image, bounds, PixelFormat::rgba8, srgb);
      const Bitmap shifted = context.createBitmap(image, beyond, PixelFormat::rgba8, srgb);
      for (int y = 0; y < height; ++y) {
        // Skips the 3 extra pixels, 12 bytes, at the start of the wider bitmap's row.
        ASSERT_EQ(std::memcmp(inside.view().row(y), shifted.view().row(y) + 4 * 3, 4 * kWidth), 0) << "row " << y;
      }
      // The float reference is rendered on the same target, so differences between targets do not
      // count as differences between the two chains.
      const Bitmap reference = context.createBitmap(image, bounds, PixelFormat::rgbaf, srgb);
      std::size_t differing = 0, compared = 0;
      for (int y = 0; y < height; ++y) {
        const auto* expected = reinterpret_cast<const float*>(reference.view().row(y));
        const auto* got = reinterpret_cast<const std::uint8_t*>(inside.view().row(y));
        for (int i = 0; i < 4 * kWidth; ++i) {
          const std::array<float, 4>& p = pixels[(static_cast<std::size_t>(y) * kWidth + i / 4) % pixels.size()];
          const int want = codeOf(expected[i]);
          ++compared;
          // The asserts below see differing values only. Alpha and pixels with a NaN or infinite
          // channel must therefore match exactly, while finite colours may be one code off.
          if (got[i] == want) continue;
          ++differing;
          ASSERT_LE(std::abs(got[i] - want), 1) << "row " << y << " value " << i << " from " << p[0] << ", " << p[1]
                                                << ", " << p[2] << ", " << p[3];
          ASSERT_FALSE(i % 4 == 3) << "alpha at row " << y << " pixel " << i / 4;
          ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << "row " << y << " value " << i;
        }
      }
      // The output's 8-bit sRGB curve alone moves about 1 code in 1,000 here
      // (the encoding and decoding for codes a few in a million more).
      EXPECT_LT(differing, compared / 500) << "codes next to the exact chain's";
      // Puts the count in the test report, so a slow rise can be seen before it reaches the limit.
      RecordProperty(std::string(hwy::TargetName(target)) + " contrast " + std::to_string(grade.contrast), differing);
    }
  }
  // 0 lifts the override, so tests that run later choose their target normally.
  hwy::SetSupportedTargetsForTest(0);
}
}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(DRT2499Kernels, FullKernelTables) {
  const ImagePtr image = Image::constant({0.3f, 0.2f, 0.1f, 1});
  // Reads the kernel application without a check, unlike applied(), so each stage named here must
  // add a kernel even for default settings.
  auto name = [](const ImagePtr& i) { return i->kernelApplication()->kernelName; };
  // The position in each table is the enumerator's numeric value. Reordering an enum or adding to
  // its middle shifts the names, and this test then fails.
  const char* looks[] = {"drt_2499_cinemanegative",  "drt_2499_printv1", "drt_2499_printv2",
                         "drt_2499_printv3",         "drt_2499_printv4", "drt_2499_printv5",
                         "drt_2499_classicreversal", "drt_2499_cprint",  "drt_2499_cristal",
                         "drt_2499_instantfilm",     "drt_2499_nippon",  "drt_2499_strongBW"};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(name(applyingDRT2499IntermediateSplitTone(image, static_cast<DRT2499IntermediateSplitToneInput>(i))),
              looks[i]);
  const char* inputs[] = {"lut_input_arriWideGamut3",   "lut_input_arriWideGamut4",  "lut_input_canonCinemaGamut",
                          "lut_input_davinciWideGamut", "lut_input_fgamutc",         "lut_input_sonyGamut3",
                          "lut_input_sonyGamut3cine",   "lut_input_panasonicVGamut", "lut_input_rec2020",
                          "lut_input_redWideGamutRGB",  "lut_input_acesAP1"};
  const char* shapers[] = {
      "lut_input_arriLogC3", "lut_input_arriLogC4",  "lut_input_canonLog2", "lut_input_davinciIntermediate",
      "lut_input_slog3",     "lut_input_flog",       "lut_input_flog2",     "lut_input_panasonicVlog",
      "lut_input_applelog",  "lut_input_redlog3g10", "lut_input_acescct"};
  // Colour spaces and shapers both have 11 entries, so one loop serves both tables.
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(name(applyingLUTInputColorSpace(image, {static_cast<LUTInputColorSpace>(i), false})), inputs[i]);
    EXPECT_EQ(name(applyingLUTInputShaper(image, {static_cast<LUTInputShaper>(i)})), shapers[i]);
  }
  const char* outputs[] = {"lut_output_bt1886",  "lut_output_displaySRGB", "lut_output_piecewiseSRGB",
                           "lut_output_rec709A", "lut_output_appleP3D65",  "lut_output_power22P3D65"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(name(applyingLUTOutputColorSpace(image, {static_cast<LUTOutputColorSpace>(i)})), outputs[i]);
  // The two gamut stages take no record, so there is one kernel name for each.
  EXPECT_EQ(name(drt2499GamutClipper(image)), "drt_2499_gamut_clipper");
  EXPECT_EQ(name(drt2499GamutMapper(image)), "drt_2499_gamut_mapper");
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(DRT2499KernelsDeathTest, AMissingKernelStopsTheProgram) {
  // In this style the child process runs the test binary afresh, which suits a program that may
  // already have started other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A missing kernel ends the program with a message that names it, so callers use the returned
  // kernel without a null check, as ExitStraightAfterTheEntryJoinsIt does.
  EXPECT_DEATH(loadDRT2499Kernel("drt_2499_nothing"), "no kernel named \"drt_2499_nothing\"");
}

}  // namespace
}  // namespace pelora
