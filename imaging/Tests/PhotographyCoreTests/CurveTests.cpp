/*
 * Checks the scalar formulas for gamma, sigmoid, contrast, tone, Lab and mixer controls, and the
 * row kernels that apply them to pixels. The scalar functions are tested first against reference
 * numbers and then serve as the expected values for the kernels, which testing::onRow runs in
 * place on small pixel arrays. Much of the file is about the edges: neutral amounts must leave
 * pixels exactly as they were, kernels keep alpha, and NaN or out-of-range input must give a
 * defined result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PhotographyCore/Contrast.h"
#include "PhotographyCore/GammaCurves.h"
#include "PhotographyCore/MixerInputs.h"
#include "PhotographyCore/PixelF.h"
#include "RowHelpers.h"
#include "PhotographyCore/Sigmoids.h"
#include "PhotographyCore/SmallFilters.h"
#include "PhotographyCore/ToneControls.h"

namespace pelora {
namespace {

constexpr double kDoubleNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(GammaCurves, ReferenceValues) {
  EXPECT_NEAR(GammaCurve::sRGB().value(0.5), 0.735357, 1e-6);
  EXPECT_NEAR(GammaCurve::aces_cct().value(0.18), 0.413588, 1e-6);
  // Decoding ACEScct stops at 65504, the largest finite half float, which is passed at an encoded
  // value of about 1.47. NaN ends at the same limit instead of spreading.
  EXPECT_EQ((GammaInput{GammaCurve::aces_cct(), true}.value(1.5)), 65504);
  EXPECT_EQ((GammaInput{GammaCurve::aces_cct(), true}.value(kDoubleNaN)), 65504);
  EXPECT_NEAR(GammaCurve::sLog3().value(0.18), 0.410557, 1e-6);
  EXPECT_NEAR((GammaInput{GammaCurve::sLog3(), true}.value(GammaCurve::sLog3().value(0.18))), 0.18, 1e-12);
  // The curve encodes with the reciprocal exponent, 0.25 ^ (1/2) = 0.5, and its inverse raises to
  // the exponent itself.
  EXPECT_DOUBLE_EQ(GammaCurve::power(2).value(0.25), 0.5);
  EXPECT_DOUBLE_EQ((GammaInput{GammaCurve::power(2), true}.value(0.5)), 0.25);
  EXPECT_EQ(GammaInput::linear().value(0.3), 0.3);
}

TEST(GammaCurves, RoundTripsAndMonotonicityOverExtendedRange) {
  for (auto curve : {GammaCurve::sRGB(), GammaCurve::aces_cct(), GammaCurve::sLog(), GammaCurve::sLog3(),
                     GammaCurve::power(2.2), GammaCurve::power(0.5)}) {
    const GammaInput inverse{curve, true};
    double previous = -kInf;
    for (double x = -0.5; x <= 16; x += 0.01) {
      const double y = curve.value(x);
      ASSERT_FALSE(std::isnan(y)) << int(curve.kind) << " at " << x;
      // Equal neighbours are allowed because S-Log stays at minus infinity for the first samples;
      // a strict comparison would fail there.
      ASSERT_GE(y, previous) << int(curve.kind) << " at " << x;
      previous = y;
      // S-Log holds below the end of its log's domain, and round-trips above it.
      if (curve.kind != GammaCurve::Kind::sLog || x > -0.037584) {
        // The tolerance is absolute up to 1 and grows with x above it, since a double's rounding
        // error grows with the value.
        ASSERT_NEAR(inverse.value(y), x, 1e-9 * std::max(1.0, std::abs(x))) << int(curve.kind) << " at " << x;
      }
    }
  }
}

TEST(GammaCurves, SLogFollowsItsLogDownToTheEndOfItsDomain) {
  const GammaCurve sLog = GammaCurve::sLog();
  // The log's argument is x + 0.037584, so it reaches zero at x = -0.037584. Slightly negative
  // input still follows the log rather than a linear toe.
  EXPECT_NEAR(sLog.value(-0.01), -0.02813, 1e-5);
  EXPECT_NEAR(sLog.value(-0.001), 0.02493, 1e-5);
  EXPECT_NEAR(sLog.value(0), 0.030001, 1e-6);
  // At the end the log falls to minus infinity, which holds below it; the
  // inverse takes it back to the end.
  for (double x : {-0.037584, -0.0376, -1.0, -kInf}) EXPECT_EQ(sLog.value(x), -kInf) << x;
  EXPECT_EQ((GammaInput{sLog, true}.value(-kInf)), -0.037584);
  // NaN passes through here, unlike in the ACEScct decoding, which turns it into its upper limit.
  EXPECT_TRUE(std::isnan(sLog.value(kDoubleNaN)));
}

TEST(GammaCurves, PowerFilterUsesReciprocalOfEvaluation) {
  // For power curves the pixel filter and value() go opposite ways. With power(2) not inverted,
  // value(0.25) is 0.5, while the filter squares and gives 0.0625. Swapping one for the other
  // would turn brightening into darkening.
  EXPECT_DOUBLE_EQ(gamma::powFilterPower(2.2, false), 2.2);
  EXPECT_DOUBLE_EQ(gamma::powFilterPower(2.2, true), 1 / 2.2);
  EXPECT_EQ(gamma::powFilterPower(0, false), 0);
  // The input is inverted by definition, so an amount of 2 reaches the filter as the exponent 1/2.
  EXPECT_EQ((PowerGammaInput{2}.gammaInput()), (GammaInput{GammaCurve::power(2), true}));
  EXPECT_DOUBLE_EQ(gamma::powFilterPower(PowerGammaInput{2}.amount, true), 0.5);

  PixelF px[2] = {{0.25f, -0.25f, 4, 0.5f}, {0, 1, 2, 1}};
  testing::onRow(px, 2, [&](const ColourRow& row) { applyGammaPixels({GammaCurve::power(2), false}, row); });
  EXPECT_FLOAT_EQ(px[0].r, 0.0625f);
  EXPECT_FLOAT_EQ(px[0].g, -0.0625f);  // mirrored, never NaN
  EXPECT_FLOAT_EQ(px[0].b, 16);
  EXPECT_EQ(px[0].a, 0.5f);
}

TEST(GammaCurves, EqualityComparesExponentOnlyForPow) {
  EXPECT_EQ(GammaCurve::power(2), GammaCurve::power(2.0));
  EXPECT_NE(GammaCurve::power(2), GammaCurve::power(2.2));
  // The stored exponent is ignored unless the curve is a power, so the stray 3 makes no
  // difference.
  EXPECT_EQ((GammaCurve{GammaCurve::Kind::sRGB, 3}), GammaCurve::sRGB());
}

TEST(GammaCurves, PixelKernelsMatchEvaluation) {
  for (bool inverted : {false, true}) {
    // Power curves are left out because their filter uses the reciprocal exponent and would not
    // match value(). For S-Log, -1 encodes to minus infinity, which still compares equal and is
    // not NaN.
    for (auto curve : {GammaCurve::sRGB(), GammaCurve::aces_cct(), GammaCurve::sLog(), GammaCurve::sLog3()}) {
      const GammaInput input{curve, inverted};
      PixelF px{0.18f, -1.0f, 2.0f, 0.25f};
      testing::onRow(&px, 1, [&](const ColourRow& row) { applyGammaPixels(input, row); });
      EXPECT_FLOAT_EQ(px.r, static_cast<float>(input.value(0.18f)));
      EXPECT_FLOAT_EQ(px.g, static_cast<float>(input.value(-1.0f)));
      EXPECT_FALSE(std::isnan(px.g));
      EXPECT_EQ(px.a, 0.25f);
    }
  }
}

TEST(Sigmoids, CustomArguments) {
  struct Case {
    // s0 is the raw logistic at 0, and scale is what stretches the range from 0 to 1 back to unit
    // height. For amount 10 and midpoint 0.5, s0 = 1 / (1 + e^5) = 0.0066929 and scale = 1 /
    // (0.9933071 - 0.0066929) = 1.0135673. Amount 0 would make the height zero; the expected
    // numbers are those of a steepness of 0.0001, although the reported amount stays 0.
    double amount, midpoint, s0, scale;
  } cases[] = {{10, 0.5, 0.0066929, 1.0135673}, {6, 0.4, 0.0831727, 1.1233048}, {0, 0.5, 0.4999875, 40000.0}};
  for (const auto& c : cases) {
    const auto args = sigmoid::customArguments({c.amount, {1, 40}, c.midpoint, {0, 1}});
    EXPECT_EQ(args.amount, c.amount);
    EXPECT_EQ(args.midpoint, c.midpoint);
    EXPECT_EQ(args.outputScale, 1.0);
    EXPECT_NEAR(args.s0, c.s0, 1e-7);
    // The tolerance is relative because the scales run from about 1 to 40000.
    EXPECT_NEAR(args.scale, c.scale, c.scale * 1e-6);
  }
  const auto nanArgs = sigmoid::customArguments({kDoubleNaN, {1, 40}, 0.5, {0, 1}});
  // A NaN amount ends up with the same s0 as amount 0.
  EXPECT_NEAR(nanArgs.s0, 0.4999875, 1e-7);
}

TEST(Sigmoids, CustomCurveIsNormalisedAndMonotone) {
  const LogisticalSigmoidCustomInput input{6, {1, 40}, 0.4, {0, 1}};
  // At the midpoint the raw logistic is 0.5, so the result is (0.5 - 0.0831727) * 1.1233048 =
  // 0.4682241. It is not 0.5, because the midpoint is off centre.
  EXPECT_NEAR(sigmoid::customValue(input, 0.4), 0.4682241, 1e-7);
  EXPECT_NEAR(sigmoid::customValue(input, 0), 0, 1e-15);
  EXPECT_NEAR(sigmoid::customValue(input, 1), 1, 1e-15);
  const auto args = sigmoid::customArguments(input);
  PixelF px[3] = {{-100, -0.1f, 0.2f, 0.3f}, {0.4f, 0.6f, 1.1f, 1}, {1e30f, 0, 1, 0}};
  testing::onRow(px, 3, [&](const ColourRow& row) { applyLogisticalSigmoidCustomPixels(args, row); });
  EXPECT_NEAR(px[1].r, 0.4682241, 1e-6);
  // The curve goes on rising below 0 instead of being clamped there, and at 1e30 it levels off at
  // a finite value.
  EXPECT_LT(px[0].r, px[0].g);
  EXPECT_LT(px[0].g, px[0].b);
  EXPECT_EQ(px[0].a, 0.3f);
  EXPECT_TRUE(std::isfinite(px[2].r));
}

TEST(Sigmoids, FlongCurves) {
  EXPECT_DOUBLE_EQ(sigmoid::flongSteepness(0.5), 1);
  // The values agree with a / (1 - a): 0.5 gives 1 and 0.75 gives 3.
  EXPECT_NEAR(sigmoid::flongSteepness(0.75), 3, 1e-12);
  EXPECT_NEAR(sigmoid::flongLogisticValue(0.5, 0.25), 0.2350037, 1e-7);
  EXPECT_DOUBLE_EQ(sigmoid::flongPowerValue(0.5, 0.25), 0.125);
  // 0, 0.5 and 1 stay fixed for every amount, including 0, where a curve normalised by its own
  // height would divide zero by zero, and NaN.
  for (double a : {0.0, 0.3, 0.9, kDoubleNaN}) {
    EXPECT_NEAR(sigmoid::flongLogisticValue(a, 0), 0, 1e-12);
    EXPECT_NEAR(sigmoid::flongLogisticValue(a, 0.5), 0.5, 1e-12);
    EXPECT_NEAR(sigmoid::flongLogisticValue(a, 1), 1, 1e-12);
  }
  // Outside 0 to 1 a power may get a negative base, which gives NaN for a fractional exponent, so
  // these inputs need handling of their own.
  EXPECT_FALSE(std::isnan(sigmoid::flongPowerValue(0.5, -1)));
  EXPECT_FALSE(std::isnan(sigmoid::flongPowerValue(0.5, 2)));
}

TEST(Sigmoids, FlongKernelChannelsAndIdentity) {
  const PixelF start{0.25f, 0.25f, 0.25f, 0.5f};
  struct Case {
    int channel;
    // Channel 0 means all three colours, 1 to 3 pick one, and any other number tested leaves the
    // pixel alone.
    bool r, g, b;
  } cases[] = {{0, true, true, true}, {1, true, false, false}, {2, false, true, false},
               {3, false, false, true}, {4, false, false, false}, {-1, false, false, false}};
  const float curved = static_cast<float>(sigmoid::flongLogisticValue(0.75, 0.25));
  for (const auto& c : cases) {
    PixelF px = start;
    testing::onRow(&px, 1, [&](const ColourRow& row) { applyLogisticalSigmoidFlongPixels(c.channel, 0.75, row); });
    EXPECT_FLOAT_EQ(px.r, c.r ? curved : 0.25f) << c.channel;
    EXPECT_FLOAT_EQ(px.g, c.g ? curved : 0.25f) << c.channel;
    EXPECT_FLOAT_EQ(px.b, c.b ? curved : 0.25f) << c.channel;
    EXPECT_EQ(px.a, 0.5f);
  }
  PixelF px{0.1f, 0.7f, 3.0f, 1};
  testing::onRow(&px, 1, [&](const ColourRow& row) { applyLogisticalSigmoidFlongPixels(0, 0, row); });
  // Amount 0 has to skip the curve altogether: the comparison is exact, and 3.0 lies beyond the
  // range that the curve maps onto itself.
  EXPECT_EQ(px, (PixelF{0.1f, 0.7f, 3.0f, 1}));
}

TEST(Contrast, CompoundPlan) {
  using T = CompoundContrastType;
  auto plan = [](double amount, T type, double pivot = 0.5) {
    return compoundContrastPlan({amount, {0, 2}, pivot, {0, 1}, type});
  };
  EXPECT_TRUE(std::holds_alternative<CompoundContrastIdentity>(plan(1, T::sigmoid)));
  EXPECT_TRUE(std::holds_alternative<CompoundContrastIdentity>(plan(1, T::linear)));
  // Below 1 even the sigmoid type falls back to linear contrast; the sigmoid is used only for
  // amounts above 1.
  EXPECT_EQ(std::get<ContrastInput>(plan(0.5, T::sigmoid)).amount, 0.5);
  EXPECT_EQ(std::get<ContrastInput>(plan(2, T::linear)).amount, 2);
  // A NaN amount is passed on as linear contrast, whose kernel treats it as neutral in the next
  // test.
  EXPECT_TRUE(std::isnan(std::get<ContrastInput>(plan(kDoubleNaN, T::sigmoid)).amount));

  const auto s = std::get<LogisticalSigmoidCustomInput>(plan(1.5, T::sigmoid, 0.4));
  // The steepness is 10 * (amount - 1) + 1, so 1.5 gives 6, 2 gives 11 and 5 gives 41. The last is
  // above the upper end of the {1, 40} range, which is carried along but does not limit the
  // amount.
  EXPECT_EQ(s, (LogisticalSigmoidCustomInput{6, {1, 40}, 0.4, {0, 1}}));
  const auto args = sigmoid::customArguments(s);
  EXPECT_EQ(args.amount, 6);
  EXPECT_EQ(args.midpoint, 0.4);
  EXPECT_EQ(args.outputScale, 1.0);
  EXPECT_NEAR(args.s0, 0.0831727, 1e-7);
  EXPECT_NEAR(args.scale, 1.1233048, 1e-7);
  EXPECT_NEAR(sigmoid::customValue(args, 0.4), 0.4682241, 1e-7);

  EXPECT_EQ(std::get<LogisticalSigmoidCustomInput>(plan(2, T::sigmoid)).amount, 11);
  EXPECT_EQ(std::get<LogisticalSigmoidCustomInput>(plan(5, T::sigmoid)).amount, 41);
}

TEST(Contrast, KernelKeepsPivotAndIsIdentityAtOne) {
  PixelF px[2] = {{0.1f, 0.4f, 0.9f, 0.5f}, {-0.3f, 2.0f, 0.4f, 1}};
  const PixelF before[2] = {px[0], px[1]};
  testing::onRow(px, 2, [&](const ColourRow& row) { applyContrastPixels(1, 0.4, row); });
  // Equality is exact, which computing (x - pivot) + pivot could miss by a rounding error. The NaN
  // case below leaves the pixels alone too, so the final call still starts from the original
  // values.
  EXPECT_EQ(px[0], before[0]);
  EXPECT_EQ(px[1], before[1]);
  testing::onRow(px, 2, [&](const ColourRow& row) { applyContrastPixels(kDoubleNaN, 0.4, row); });
  EXPECT_EQ(px[0], before[0]);
  testing::onRow(px, 2, [&](const ColourRow& row) { applyContrastPixels(2, 0.4, row); });
  // Each colour becomes (x - 0.4) * 2 + 0.4, so 0.1 goes to -0.2 and 0.9 to 1.4. Neither is
  // clamped to the displayable range.
  EXPECT_FLOAT_EQ(px[0].r, -0.2f);
  EXPECT_FLOAT_EQ(px[0].g, 0.4f);
  EXPECT_FLOAT_EQ(px[0].b, 1.4f);
  EXPECT_EQ(px[0].a, 0.5f);
}

TEST(ToneControls, ChannelSelector) {
  using S = std::array<std::int8_t, 3>;
  // Slot c holds c when that channel is selected and -1 when it is not. The order and repetition
  // of the input therefore do not matter, and an index above 2 has no slot and is dropped.
  EXPECT_EQ(channelSelector({2, 0}), (S{0, -1, 2}));
  EXPECT_EQ(channelSelector({}), (S{-1, -1, -1}));
  EXPECT_EQ(channelSelector({1}), (S{-1, 1, -1}));
  EXPECT_EQ(channelSelector({0, 1, 2, 2}), (S{0, 1, 2}));
  EXPECT_EQ(channelSelector({5}), (S{-1, -1, -1}));
}

TEST(ToneControls, KernelsActOnSelectedChannelsOnly) {
  const auto sel = channelSelector({0, 2});
  PixelF px{0.5f, 0.5f, 0.5f, 0.25f};
  testing::onRow(&px, 1, [&](const ColourRow& row) { applyGainPixels(2, sel, row); });
  // The same pixel is carried from call to call, so each expected value builds on the one before:
  // 0.5 doubles to 1, then drops to 0.75.
  EXPECT_EQ(px, (PixelF{1, 0.5f, 1, 0.25f}));
  testing::onRow(&px, 1, [&](const ColourRow& row) { applyOffsetPixels(-0.25, sel, row); });
  EXPECT_EQ(px, (PixelF{0.75f, 0.5f, 0.75f, 0.25f}));
  testing::onRow(&px, 1, [&](const ColourRow& row) { applyOffsetPixels(1, channelSelector({1}), row); });  // 1 is not neutral for offset
  EXPECT_EQ(px, (PixelF{0.75f, 1.5f, 0.75f, 0.25f}));

  const PixelF before = px;
  testing::onRow(&px, 1, [&](const ColourRow& row) { applyGainPixels(1, sel, row); });
  testing::onRow(&px, 1, [&](const ColourRow& row) { applyLiftPixels(1, sel, row); });
  testing::onRow(&px, 1, [&](const ColourRow& row) { applyOffsetPixels(0, sel, row); });
  // Gain and lift are neutral at 1 and offset at 0, and all three must leave the bits as they are.
  EXPECT_EQ(px, before);
  EXPECT_EQ(GainInput(2, {0}).amountRange, (ValueRange<double>{0.25, 3.0}));
  EXPECT_EQ(OffsetInput(0.1, {0}).amountRange, (ValueRange<double>{-0.25, 0.25}));
}

TEST(ToneControls, LiftKeepsEndsAndIsMonotone) {
  // The amounts include 0, a negative one and NaN, which a formula that divides by the amount or
  // uses it as an exponent would turn into NaN.
  for (double a : {0.25, 0.5, 2.0, 3.0, 0.0, -1.0, kDoubleNaN}) {
    EXPECT_NEAR(liftValue(a, 0), 0, 1e-12) << a;
    EXPECT_EQ(liftValue(a, 1), 1) << a;
    double previous = -kInf;
    // The input runs well past both ends, since the curve must stay defined and never fall outside
    // 0 to 1 as well.
    for (double x = -1; x <= 3; x += 0.05) {
      const double y = liftValue(a, x);
      ASSERT_FALSE(std::isnan(y)) << a << " " << x;
      ASSERT_GE(y, previous) << a << " " << x;
      previous = y;
    }
  }
  EXPECT_GT(liftValue(2, 0.25), 0.25);  // raises shadows
  EXPECT_LT(liftValue(0.5, 0.25), 0.25);
}

TEST(SmallFilters, ClippingIndicator) {
  ImageSDRClippingInput input;
  input.isBlackPointEnabled = true;
  input.isWhitePointEnabled = true;
  // One clipped channel marks the whole pixel: red for the white point, blue for the black point.
  // Both limits are inclusive, as 1.0 and 0.0 count, and red wins when a pixel meets both. Alpha
  // is kept.
  PixelF px[4] = {{0.5f, 0.5f, 0.5f, 1}, {1.2f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f, 1}, {1.0f, 0.0f, 0.5f, 1}};
  testing::onRow(px, 4, [&](const ColourRow& row) { applySDRClippingPixels(input, row); });
  EXPECT_EQ(px[0], (PixelF{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(px[1], (PixelF{1, 0, 0, 0.5f}));
  EXPECT_EQ(px[2], (PixelF{0, 0, 1, 1}));
  EXPECT_EQ(px[3], (PixelF{1, 0, 0, 1}));
  input.isWhitePointEnabled = false;
  PixelF white{1.2f, 0.5f, 0.5f, 1};
  testing::onRow(&white, 1, [&](const ColourRow& row) { applySDRClippingPixels(input, row); });
  EXPECT_EQ(white, (PixelF{1.2f, 0.5f, 0.5f, 1}));
}

TEST(SmallFilters, LabFromLuminanceAndMerge) {
  const PixelF lab = approximateLabFromLinearLuminance({0.2140f, 0.2140f, 0.2140f, 0.75f});
  // 0.2140 is the linear value of sRGB 0.5, and L comes out as 100 times that encoded value. The
  // exact CIE formula, 116 * cbrt(Y) - 16, would give about 53.4, so the two are not
  // interchangeable.
  EXPECT_NEAR(lab.r, 50, 0.05);
  EXPECT_EQ(lab.g, 0);
  EXPECT_EQ(lab.b, 0);
  EXPECT_EQ(lab.a, 0.75f);
  // Lightness and alpha come from the first pixel, the two colour axes from the second.
  EXPECT_EQ(mergeLWithAB({50, 1, 2, 0.5f}, {70, 10, -20, 1}), (PixelF{50, 10, -20, 0.5f}));
}

TEST(MixerInputs, LabColorAndMonochrome) {
  const PixelF lab{60, 10, -20, 0.5f};
  LabColorInput input;
  EXPECT_EQ(input.colorMatrix().apply(lab), lab);
  input = {0, 0, 0, 3, -4};
  // Zero saturation removes the original a and b, so only the shifts 3 and -4 remain; lightness is
  // untouched.
  EXPECT_EQ(input.colorMatrix().apply(lab), (PixelF{60, 3, -4, 0.5f}));
  input = {2, 0.5, -0.5, 1, 1};
  // The overall saturation and the offset for the a axis add up: 2 + 0.5 = 2.5. Resetting
  // saturation puts these back to 1 and 0 but keeps the shifts, and resetting the shifts keeps the
  // saturation.
  EXPECT_EQ(input.totalSaturationA(), 2.5);
  input.resetSaturation();
  EXPECT_EQ(input, (LabColorInput{1, 0, 0, 1, 1}));
  input = {2, 0.5, -0.5, 1, 1};
  input.resetShift();
  EXPECT_EQ(input, (LabColorInput{2, 0.5, -0.5, 0, 0}));

  EXPECT_EQ((MonochromeMixerInput{1, 0, 0}.colorMatrix().apply({0.3f, 0.6f, 0.9f, 0.5f})),
            (PixelF{0.3f, 0.3f, 0.3f, 0.5f}));
  const PixelF grey = MonochromeMixerInput{}.colorMatrix().apply({1, 1, 1, 1});
  // The default weights add up to 1, so white stays white. The weights below add up to 1.8 and are
  // not normalised, so mid grey gets brighter.
  EXPECT_NEAR(grey.r, 1, 1e-6);
  EXPECT_GT((MonochromeMixerInput{0.6, 0.6, 0.6}.colorMatrix().apply({0.5f, 0.5f, 0.5f, 1}).g), 0.5f);
}

TEST(PixelF, ChannelSelection) {
  const PixelF p{0.3f, 0.6f, 0.9f, 0.5f};
  EXPECT_NEAR(rgb(p, PixelFRGBChannel::average), 0.6f, 1e-6);
  EXPECT_EQ(rgb(p, PixelFRGBChannel::red), 0.3f);
  EXPECT_EQ(rgb(p, PixelFRGBChannel::green), 0.6f);
  EXPECT_EQ(rgb(p, PixelFRGBChannel::blue), 0.9f);
}

}  // namespace
}  // namespace pelora

#include "PhotographyCore/CurvePath.h"

namespace pelora {
namespace {

TEST(CurvePath, SamplesEveryStepIncludingTheEnd) {
  const GammaInput input{GammaCurve::power(2), false};
  const auto path = curvePath(100, 50, 4, [&](double x) { return input.value(x); });
  // Four steps give five samples, and the path opens with an extra point at the lower left, hence
  // six.
  ASSERT_EQ(path.size(), 6u);
  EXPECT_EQ(path[0], (std::array<double, 2>{0, 50}));
  const double ts[] = {0, 25, 50, 75, 100};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(path[i + 1][0], ts[i]);
    // The vertical axis points down, so a curve value v lands at 50 - 50 * v. At x = 25 the curve
    // gives sqrt(0.25) = 0.5 and the point lies at 25.
    EXPECT_DOUBLE_EQ(path[i + 1][1], 50 - 50 * std::sqrt(ts[i] / 100));
  }
  // With no width there is no x to divide by, and the result is an empty path.
  EXPECT_TRUE(curvePath(0, 50, 4, [](double x) { return x; }).empty());
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(Sigmoids, SimdRowsAgreeEverywhereInARow) {
  const auto args = sigmoid::customArguments({6, {1, 40}, 0.4, {0, 1}});
  // A length of 37 is not a multiple of a vector width, so the last values, where the special ones
  // sit, fall into the remainder of the row. All the equal inputs must give exactly equal results
  // wherever they lie.
  std::vector<float> values(37, 0.3f);
  values[36] = std::numeric_limits<float>::infinity();
  values[35] = -std::numeric_limits<float>::infinity();
  values[34] = std::numeric_limits<float>::quiet_NaN();
  customSigmoidRow(values.data(), values.size(), 6, 0.4f, static_cast<float>(args.s0),
                   static_cast<float>(args.scale));
  for (int i = 0; i < 34; ++i) ASSERT_EQ(values[i], values[0]) << i;
  EXPECT_NEAR(values[0], sigmoid::customValue(args, 0.3f), 1e-6);
  // At the infinities the raw logistic is 1 and 0, so the results level off at about 1.0299 and
  // -0.0934, a little outside 0 to 1. NaN stays NaN.
  EXPECT_NEAR(values[36], (1 - args.s0) * args.scale, 1e-5);
  EXPECT_NEAR(values[35], -args.s0 * args.scale, 1e-6);
  EXPECT_TRUE(std::isnan(values[34]));
}

}  // namespace
}  // namespace pelora
