/*
 * Checks how raw development settings are read from a decoder, edited, summed and written back,
 * with a fake decoder standing in for a real one. Reads go through the fake's getters, which
 * return fixed numbers; writes go through its setters, which log only their names. A write never
 * changes what a getter returns, so it can be seen only in the log. Most tests need no decoder:
 * they build adjustments from hand-set defaults, change the edits and compare them with those
 * defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhotographyCore/RAWAdjustments.h"

namespace pelora {
namespace {

// A decoder that records every write.
struct FakeDecoder {
  // No other reading here is 0.8, so the baseline exposure expected by the first test cannot come
  // from the wrong getter.
  float exposure_ = 0.5f, baseline_ = 0.8f, shadow_ = 5, boost_ = 1, boostShadow_ = 1.5f;
  float noise_ = 0.1f, colorNoise_ = 0.2f, sharp_ = 0.3f, contrast_ = 0.4f, detail_ = 0.5f, moire_ = 0.6f,
        ltm_ = 0.7f, edr_ = 0.9f, temp_ = 5500, tint_ = 3;
  bool gamut_ = true, lens_ = false;
  // Setter names in call order. The values passed are dropped, so a test can check which writes
  // happen and when, but not what was written.
  std::vector<std::string> writes;

  // The answers are mixed on purpose of coverage: the first test checks one true and one false, so
  // a reader that gave every feature the same answer would fail.
  bool isLensCorrectionSupported() const { return true; }
  bool isLuminanceNoiseReductionSupported() const { return true; }
  bool isColorNoiseReductionSupported() const { return false; }
  bool isSharpnessSupported() const { return true; }
  bool isContrastSupported() const { return false; }
  bool isDetailSupported() const { return true; }
  bool isMoireReductionSupported() const { return false; }
  bool isLocalToneMapSupported() const { return true; }

  float exposure() const { return exposure_; }
  float baselineExposure() const { return baseline_; }
  float shadowBias() const { return shadow_; }
  float boostAmount() const { return boost_; }
  float boostShadowAmount() const { return boostShadow_; }
  bool isGamutMappingEnabled() const { return gamut_; }
  bool isLensCorrectionEnabled() const { return lens_; }
  float luminanceNoiseReductionAmount() const { return noise_; }
  float colorNoiseReductionAmount() const { return colorNoise_; }
  float sharpnessAmount() const { return sharp_; }
  float contrastAmount() const { return contrast_; }
  float detailAmount() const { return detail_; }
  float moireReductionAmount() const { return moire_; }
  float localToneMapAmount() const { return ltm_; }
  float extendedDynamicRangeAmount() const { return edr_; }
  std::pair<double, double> neutralChromaticity() const { return {0.3, 0.32}; }
  std::pair<double, double> neutralLocation() const { return {10, 20}; }
  float neutralTemperature() const { return temp_; }
  float neutralTint() const { return tint_; }

// Stringizing the name keeps the logged text equal to the method's name. The macro fits setters
// that take one float; those with other parameters are written out below it.
#define WRITE(name) void name(float) { writes.push_back(#name); }
  WRITE(setExposure) WRITE(setBaselineExposure) WRITE(setShadowBias) WRITE(setBoostAmount)
  WRITE(setBoostShadowAmount) WRITE(setLuminanceNoiseReductionAmount) WRITE(setColorNoiseReductionAmount)
  WRITE(setSharpnessAmount) WRITE(setContrastAmount) WRITE(setDetailAmount) WRITE(setMoireReductionAmount)
  WRITE(setLocalToneMapAmount) WRITE(setExtendedDynamicRangeAmount) WRITE(setNeutralTemperature)
  WRITE(setNeutralTint)
#undef WRITE
  void setGamutMappingEnabled(bool) { writes.push_back("setGamutMappingEnabled"); }
  void setLensCorrectionEnabled(bool) { writes.push_back("setLensCorrectionEnabled"); }
  void setNeutralChromaticity(double, double) { writes.push_back("setNeutralChromaticity"); }
  void setNeutralLocation(double, double) { writes.push_back("setNeutralLocation"); }
};

// The fake has no getter for ranges, so the 2000 to 50000 temperature range must come from the
// reading code itself. After a read the edits equal the original values and the look strength is
// 1.
TEST(RAWAdjustments, ReadingKeepsFixedRanges) {
  FakeDecoder decoder;
  const auto adjustments = CIRAWAdjustments::read(decoder);
  EXPECT_TRUE(adjustments.features.isLensCorrectionSupported);
  EXPECT_FALSE(adjustments.features.isContrastSupported);
  EXPECT_FLOAT_EQ(adjustments.original.values.baselineExposure, 0.8f);
  EXPECT_EQ(adjustments.original.values.neutralTemperatureRange, (RangeD{2000, 50000}));
  EXPECT_EQ(adjustments.original.values.neutralLocation, (NeutralLocation{10, 20}));
  // This read names no white balance form and ends up with temperature and tint. The read further
  // down passes a form and gets that one back.
  EXPECT_EQ(adjustments.original.values.currentWhiteBalanceInput, CIRAWWhiteBalance::temperatureTint);
  EXPECT_EQ(adjustments.edits, adjustments.original.values);
  EXPECT_EQ(adjustments.pctOfDefaultLook(), 1);
  EXPECT_EQ(CIRAWDefaultValues::read(decoder, CIRAWWhiteBalance::neutralLocation)->currentWhiteBalanceInput,
            CIRAWWhiteBalance::neutralLocation);
  // The zero value is not zero throughout: this field rests at 1.
  EXPECT_EQ(CIRAWValues::zero().boostShadowAmount, 1);
}

// The default look consists of four fields that scale together with one strength. Exposure is not
// among them, so the edit of 1.5 survives each change of strength.
TEST(RAWAdjustments, DefaultLookStrength) {
  CIRAWValues defaults;
  defaults.baselineExposure = 0.8;
  defaults.shadowBias = 10;
  defaults.boostAmount = 2;
  defaults.localToneMapAmount = 0.6;
  defaults.exposure = 0.3;
  CIRAWAdjustments a(CIRAWFeatures::zero(), {defaults});
  a.edits.exposure = 1.5;
  a.setPctOfDefaultLook(0.5);
  EXPECT_DOUBLE_EQ(a.edits.baselineExposure, 0.4);
  EXPECT_DOUBLE_EQ(a.edits.localToneMapAmount, 0.3);
  EXPECT_EQ(a.edits.exposure, 1.5);
  // Strength is applied to the original values, not to the current edits: 0.8 * 0.5 gave 0.4
  // above, and going back to 1 gives 0.8 again. Scaling the edits would have left 0.4.
  a.setPctOfDefaultLook(1);
  EXPECT_DOUBLE_EQ(a.edits.baselineExposure, 0.8);

  CIRAWAdjustments removed = a;
  removed.removeDefaultLook();
  EXPECT_EQ(removed.edits.baselineExposure, 0);
  EXPECT_EQ(removed.edits.shadowBias, 0);
  EXPECT_EQ(removed.edits.boostAmount, 0);
  EXPECT_EQ(removed.edits.localToneMapAmount, 0);
  // Putting the four look fields back and comparing the whole value shows that removing the look
  // changed no other field.
  CIRAWValues others = removed.edits;
  others.baselineExposure = a.edits.baselineExposure;
  others.shadowBias = a.edits.shadowBias;
  others.boostAmount = a.edits.boostAmount;
  others.localToneMapAmount = a.edits.localToneMapAmount;
  EXPECT_EQ(others, a.edits);
}

// Each reset runs on its own copy of the same edited adjustments, so one case cannot affect the
// next.
TEST(RAWAdjustments, ResettingAndTakingEdits) {
  CIRAWValues defaults;
  defaults.neutralTemperature = 5000;
  defaults.currentWhiteBalanceInput = CIRAWWhiteBalance::neutralChromaticity;
  CIRAWAdjustments a(CIRAWFeatures::zero(), {defaults});
  a.edits.exposure = 2;
  a.edits.neutralTemperature = 7000;
  a.edits.neutralTemperatureRange = {1, 2};
  a.edits.currentWhiteBalanceInput = CIRAWWhiteBalance::temperatureTint;
  a.setPctOfDefaultLook(0.25);

  CIRAWAdjustments wb = a;
  wb.setDefaultWhiteBalance();
  EXPECT_EQ(wb.edits.neutralTemperature, 5000);
  EXPECT_EQ(wb.edits.currentWhiteBalanceInput, CIRAWWhiteBalance::neutralChromaticity);
  EXPECT_EQ(wb.edits.neutralTemperatureRange, (RangeD{1, 2}));  // ranges stay
  EXPECT_EQ(wb.edits.exposure, 2);

  CIRAWAdjustments one = a;
  // The field is chosen by a member pointer, so exposure alone returns to its original 0 and the
  // temperature stays at 7000.
  one.setDefaultValue(&CIRAWValues::exposure);
  EXPECT_EQ(one.edits.exposure, 0);
  EXPECT_EQ(one.edits.neutralTemperature, 7000);

  // A full reset also restores the ranges and moves the strength from 0.25 back to 1.
  CIRAWAdjustments reset = a;
  reset.setDefaultValues();
  EXPECT_EQ(reset.edits, defaults);
  EXPECT_EQ(reset.pctOfDefaultLook(), 1);

  CIRAWAdjustments half = a;
  half.setPctOfDefaultLook(0.5);
  // Set after the strength, because changing the strength recomputes the look fields from the
  // originals and would overwrite this edit.
  half.edits.boostAmount = 0.4;
  // The edited boost of 0.4 becomes the new original, and the strength of 0.5 is kept and applied
  // to it again, so the new edit is 0.4 * 0.5 = 0.2.
  const auto taken = half.takingEditsAsOriginalValues();
  EXPECT_DOUBLE_EQ(taken.original.values.boostAmount, 0.4);
  EXPECT_DOUBLE_EQ(taken.edits.boostAmount, 0.2);
  EXPECT_EQ(taken.pctOfDefaultLook(), 0.5);

  a.setExtendedDynamicRange(true, 1.5);
  EXPECT_TRUE(a.edits.isGamutMappingEnabled);
  EXPECT_EQ(a.edits.extendedDynamicRangeAmount, 1.5);
}

// Each kind of field has its own rule. Ranges widen to cover both, so -5 to 5 and -2 to 8 give -5
// to 8; numbers add, 1 + 0.5 = 1.5; a flag is on when either side has it on. Two untouched boost
// shadow amounts of 1 add up to 2.
TEST(RAWAdjustments, SumOfValues) {
  CIRAWValues a, b;
  a.exposureRange = {-5, 5};
  b.exposureRange = {-2, 8};
  a.exposure = 1;
  b.exposure = 0.5;
  a.isLensCorrectionEnabled = true;
  b.neutralLocation = {3, 4};
  b.currentWhiteBalanceInput = CIRAWWhiteBalance::neutralLocation;
  const CIRAWValues s = CIRAWDefaultValues{a} + b;
  EXPECT_EQ(s.exposureRange, (RangeD{-5, 8}));
  EXPECT_EQ(s.exposure, 1.5);
  EXPECT_EQ(s.boostShadowAmount, 2);
  EXPECT_TRUE(s.isLensCorrectionEnabled);
  EXPECT_FALSE(s.isGamutMappingEnabled);
  EXPECT_EQ(s.neutralLocation, (NeutralLocation{3, 4}));
  EXPECT_EQ(s.currentWhiteBalanceInput, CIRAWWhiteBalance::neutralLocation);
}

// The fake has 15 setters that do not concern white balance, and that many writes are expected in
// each case, also for features it reports as unsupported. The white balance writes come last: one
// for location or chromaticity, two for temperature and tint.
TEST(RAWAdjustments, WritingOnlyTheWhiteBalanceInForce) {
  struct Case {
    CIRAWWhiteBalance form;
    std::vector<std::string> tail;
  } cases[] = {{CIRAWWhiteBalance::neutralLocation, {"setNeutralLocation"}},
               {CIRAWWhiteBalance::neutralChromaticity, {"setNeutralChromaticity"}},
               {CIRAWWhiteBalance::temperatureTint, {"setNeutralTemperature", "setNeutralTint"}}};
  for (const auto& c : cases) {
    FakeDecoder decoder;
    CIRAWValues values;
    values.currentWhiteBalanceInput = c.form;
    applyValues(decoder, values);
    // This has to stop the test on a mismatch, since the checks below index into the log and step
    // back from its end.
    ASSERT_EQ(decoder.writes.size(), 15 + c.tail.size());
    EXPECT_EQ(decoder.writes.front(), "setExposure");
    EXPECT_EQ(decoder.writes[5], "setGamutMappingEnabled");
    EXPECT_TRUE(std::equal(c.tail.begin(), c.tail.end(), decoder.writes.end() - static_cast<long>(c.tail.size())));
  }
}

// Orientations 6 and 8 swap width and height, while 3 leaves the size as it is.
TEST(RAWAdjustments, OrientedNativeSize) {
  using S = std::pair<double, double>;
  EXPECT_EQ(orientedNativeSize({6000, 4000}, 6), (S{4000, 6000}));
  EXPECT_EQ(orientedNativeSize({6000, 4000}, 3), (S{6000, 4000}));
  EXPECT_EQ(orientedNativeSize({6000, 4000}, 8), (S{4000, 6000}));
}

}  // namespace
}  // namespace pelora
