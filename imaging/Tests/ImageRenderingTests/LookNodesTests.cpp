/*
 * Runs stored tool settings through the code that turns them into filters, kernel inputs and graph
 * nodes, then compares the result with values written out by hand. For the film, contrast, colour
 * and base grade tools, a small row of colours goes through the built filter and through a direct
 * DRT2499 call, so a changed default or gate shows up as a pixel difference. Settings travel
 * inside an EffectiveValue, whose flags can put a record out of force without touching what is
 * stored. Several tests flip those flags to see the defaults take over.
 */
#include <gtest/gtest.h>

#include "DRT2499/DRT2499Filters.h"
#include "ImageRendering/LookNodes.h"
#include "../PhotographyPipelineTests/PipelineTestSupport.h"

namespace pelora {
namespace {

using testsupport::imageOf;
using testsupport::pixels;
using testsupport::expectNear;
using testsupport::RGB;

// Only the second colour is neutral. The others have unequal channels, so a hue or saturation
// change cannot go unnoticed.
const std::vector<RGB> kLookColours{{0.05f, 0.1f, 0.2f}, {0.336f, 0.336f, 0.336f}, {0.5f, 0.3f, 0.2f}, {0.7f, 0.6f, 0.65f}};

// Wraps the tool in an enabled node with a fresh id. Passing false for inForce clears only the
// last flag, so the node and its value stay enabled while the whole counts as not in force.
EffectiveValue<IntermediateNode> effectiveNode(IntermediateNode::Tool tool, bool inForce = true) {
  return EffectiveValue<IntermediateNode>(IntermediateNode(UUID::random(), "node", std::move(tool), true), true,
                                          inForce);
}

std::vector<RGB> through(const BitmapFilterNode::Filter& filter) { return pixels(filter(imageOf(kLookColours)), kLookColours.size()); }

TEST(GrainSettings, BaseGainIsClampedBeforeItsPole) {
  struct Case {
    double stored;
    double expected;
  };
  // The points below the limit agree with 3x / (3 - x): 1.0 gives 3 / 2 = 1.5 and 1.5 gives 4.5 /
  // 1.5 = 3. That curve has no value at 3, so large amounts must be limited first; 3.0 and 5.0
  // both end at 6, and -1 ends at 0.
  for (const Case& c : {Case{1.5, 3.0}, Case{1.0, 1.5}, Case{0.0, 0.0}, Case{3.0, 6.0}, Case{5.0, 6.0}, Case{-1, 0.0}}) {
    Grain grain;
    grain.gains.base.value.amount = c.stored;
    EXPECT_DOUBLE_EQ(grainInput(EffectiveValue<Grain>(grain, true, true)).gains.base, c.expected) << c.stored;
  }
}

TEST(GrainSettings, SeedIsAlwaysTheStoredOne) {
  Grain grain;
  grain.seed = 0.625;
  grain.size = {{0.7}, true};
  grain.gains.red = {{1.6}, false};  // record-gated
  const GrainInput on = grainInput(EffectiveValue<Grain>(grain, true, true));
  EXPECT_EQ(on.scale, 0.7);
  EXPECT_EQ(on.gains.red, 1.6);
  // Out of force, size and gains fall back to their defaults, but the seed stays 0.625, so the
  // grain pattern does not depend on the switch.
  const GrainInput off = grainInput(EffectiveValue<Grain>(grain, true, false));
  EXPECT_EQ(off.seed, 0.625);
  EXPECT_EQ(off.scale, Grain::Size::defaultAmount);
  EXPECT_EQ(off.gains.red, 1.0);
}

TEST(FilmResponseFunction, LinearCurveIgnoresTheMix) {
  FilmResponse film;
  film.contrast.value.amount = 0.3;
  // The base curve is left at its default, so this mix must leave no trace: the expected pixels
  // come from the curves step alone, with the contrast of 0.3.
  film.baseCurveMix.value.amount = 0.2;
  const DRT2499IntermediateCurvesInput curves(1, 0.3, 1, 0, 0, 0, 0, 0, 1, 1);
  expectNear(through(toolFunction(effectiveNode(film), {})),
             pixels(applyingDRT2499IntermediateCurves(imageOf(kLookColours), curves), kLookColours.size()));
}

TEST(FilmResponseFunction, HalfMixIsTheEvenBlendOfTonedAndCurved) {
  FilmResponse film;
  film.baseCurve.value.selection = FilmResponse::BaseCurveOption::nippon;
  film.baseCurveMix.value.amount = 0.5;
  // Order matters here: the split tone is applied to the curved image, not to the source, and the
  // mix then blends those two stages.
  const ImagePtr curved = applyingDRT2499IntermediateCurves(imageOf(kLookColours), DRT2499IntermediateCurvesInput());
  const auto c = pixels(curved, kLookColours.size());
  const auto t = pixels(applyingDRT2499IntermediateSplitTone(curved, DRT2499IntermediateSplitToneInput::nippon),
                        kLookColours.size());
  std::vector<RGB> even(kLookColours.size());
  for (std::size_t i = 0; i < even.size(); ++i)
    for (int k = 0; k < 3; ++k) even[i][k] = 0.5f * (c[i][k] + t[i][k]);
  // The average is taken here from pixels already read back, which can round differently from a
  // blend inside the filter, hence the explicit tolerance.
  expectNear(through(toolFunction(effectiveNode(film), {})), even, 1e-5f);
}

TEST(VignetteFunction, NeutralColourReturnsTheSameImage) {
  Vignette vignette;
  vignette.size.value.amount = 0.3;
  vignette.softness.value.amount = 0.1;
  const ImagePtr image = imageOf(kLookColours);
  // Image handles are compared, not pixels. Size and softness alone must not add a filter stage;
  // the exposure of -1 below does, until the node is out of force.
  EXPECT_EQ(toolFunction(effectiveNode(vignette), {})(image), image);
  vignette.exposure.value.amount = -1;
  EXPECT_NE(toolFunction(effectiveNode(vignette), {})(image), image);
  EXPECT_EQ(toolFunction(effectiveNode(vignette, false), {})(image), image);
}

TEST(VignetteSettings, PrintModeTakesTheImagesAspectAndTheToolCrop) {
  Vignette vignette;
  VignettePrintMode print;
  print.cornerRadius.value.amount = 0.3;
  vignette.mode.value = VignetteMode::print(print);
  const VignetteInput input =
      vignetteInput(EffectiveValue<Vignette>(vignette, true, true), GeometryTransform::defaultValue(), Rect{0, 0, 6000, 4000});
  // get_if yields null when the variant holds the other mode, so the assertion has to come before
  // the dereferences. The aspect is 6000 / 4000 = 1.5.
  const auto* mode = std::get_if<VignetteSquircular>(&input.mode);
  ASSERT_TRUE(mode);
  EXPECT_DOUBLE_EQ(mode->aspectRatio, 1.5);
  EXPECT_DOUBLE_EQ(mode->cornerRadius, 0.3);
  ASSERT_TRUE(input.cropRect);
  EXPECT_EQ(*input.cropRect, (Rect{0, 0, 6000, 4000}));

  vignette.mode.isEnabled = false;  // the default lens mode
  const VignetteInput lens =
      vignetteInput(EffectiveValue<Vignette>(vignette, true, true), GeometryTransform::defaultValue(), Rect{0, 0, 60, 40});
  ASSERT_TRUE(std::get_if<VignetteCircular>(&lens.mode));
  // The 60 by 40 rectangle also has a ratio of 1.5, so 0.5 shows that the lens mode does not take
  // its aspect from the image.
  EXPECT_EQ(std::get<VignetteCircular>(lens.mode).aspectRatio, 0.5);
}

TEST(ContrastFunction, OnlyTheDisabledPivotTakesItsDefault) {
  Contrast contrast;
  contrast.contrastAmount.value.amount = 1.3;
  contrast.contrastPivot = {{0.8}, false};
  contrast.gain.value.amount = 1.1;
  // The stored pivot of 0.8 must not appear among these numbers, while the contrast of 1.3 and the
  // gain of 1.1 do.
  const DRT2499IntermediateGradingInput expected(0, 1, 1.1, 1.3, 0, 1, 0, 0, 0);
  expectNear(through(toolFunction(effectiveNode(contrast), {})),
             pixels(applyingDRT2499IntermediateGrade(imageOf(kLookColours), expected), kLookColours.size()));
}

TEST(ColorControlsFunction, HueValuesAreRecordGatedAndBaseSatControlGated) {
  ColorControls controls;
  controls.red.hue = {{0.4}, false};
  controls.baseSat = {{1.5}, false};
  DRT2499IntermediateHuevsInput expected;
  // Only the red hue differs from the default input: 0.4 gets through although its control is off,
  // whereas the base saturation of 1.5 is dropped for the same reason.
  expected.hvhred = 0.4;
  expectNear(through(toolFunction(effectiveNode(controls), {})),
             pixels(applyingDRT2499IntermediateHuevs(imageOf(kLookColours), expected), kLookColours.size()));
  // Not in force: every range at its default, so the filter is neutral.
  expectNear(through(toolFunction(effectiveNode(controls, false), {})), kLookColours);
}

TEST(BaseGrade, DisabledControlStillGradesWithTheDefaults) {
  Edits edits;
  edits.baseGrade.value.contrast.value.amount = 1.6;
  edits.baseGrade.isEnabled = false;
  const auto filter = baseGradeFunction(EffectiveValue<Edits>(edits, true, true));
  // The expected row still passes through the grading function, with the contrast back at 1
  // instead of 1.6. Switching the control off replaces its values; it does not skip the step.
  expectNear(through(filter), pixels(applyingDRT2499IntermediateGrade(imageOf(kLookColours),
                                                                      DRT2499IntermediateGradingInput(0, 1, 1, 1, 0, 1, 0, 0, 0)),
                                     kLookColours.size()));
  edits.baseGrade.isEnabled = true;
  const DRT2499IntermediateGradingInput graded(0, 1, 1, 1.6, 0, 1, 0, 0, 0);
  expectNear(through(baseGradeFunction(EffectiveValue<Edits>(edits, true, true))),
             pixels(applyingDRT2499IntermediateGrade(imageOf(kLookColours), graded), kLookColours.size()));
}

TEST(LookGraph, KeepsNodeOrderIdsNamesAndSwitches) {
  const IntermediateNode a(UUID::random(), "first", WhiteBalance{}, true);
  const IntermediateNode b(UUID::random(), "second", Sharpen{}, false);
  const IntermediateGraph look({a, b});
  // The first node's switch follows the graph's flag, while the second, stored as off, stays off
  // in both passes. Neither pass may drop or reorder a node.
  for (bool graphInForce : {true, false}) {
    const BitmapGraph graph = lookGraph(EffectiveValue<IntermediateGraph>(look, true, graphInForce), {});
    const auto order = graph.topologicalOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], a.id);
    EXPECT_EQ(order[1], b.id);
    const BitmapNode& first = *graph.nodes.find(a.id);
    EXPECT_EQ(first.name, "first");
    EXPECT_EQ(first.isEnabled, graphInForce);
    ASSERT_TRUE(first.type.asFilter());
    // The filter carries the id of the node it was built from, so the two can be matched.
    EXPECT_EQ(first.type.asFilter()->id, a.id);
    EXPECT_FALSE(graph.nodes.find(b.id)->isEnabled);
  }
  EXPECT_TRUE(lookGraph(EffectiveValue<IntermediateGraph>(IntermediateGraph{}, true, true), {}).isEmpty());
}

}  // namespace
}  // namespace pelora
