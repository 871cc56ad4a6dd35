/*
 * Combines sets of RAW settings and moves values between a file's defaults and the current edits.
 * Resets copy from `original.values` into `edits`, while the look strength rewrites four edit
 * fields from those defaults, so a manual change to one of the four is lost when the strength is
 * next set. Values are not clamped to their ranges here.
 */
#include "PhotographyCore/RAWAdjustments.h"

#include <algorithm>

namespace pelora {

namespace {
// The result also covers a gap between the two: 0...1 and 3...4 give 0...4.
RangeD unite(const RangeD& a, const RangeD& b) {
  return {std::min(a.lower, b.lower), std::max(a.upper, b.upper)};
}
}  // namespace

CIRAWValues operator+(const CIRAWValues& a, const CIRAWValues& b) {
  CIRAWValues s;
// Pastes `Range` onto the name, so a summed field needs a range member named that way; a field
// left off the list keeps its default in the sum.
#define PELORA_SUM(field) s.field = a.field + b.field; s.field##Range = unite(a.field##Range, b.field##Range)
  PELORA_SUM(exposure);
  PELORA_SUM(baselineExposure);
  PELORA_SUM(shadowBias);
  PELORA_SUM(boostAmount);
  PELORA_SUM(boostShadowAmount);
  PELORA_SUM(luminanceNoiseReductionAmount);
  PELORA_SUM(colorNoiseReductionAmount);
  PELORA_SUM(sharpnessAmount);
  PELORA_SUM(contrastAmount);
  PELORA_SUM(detailAmount);
  PELORA_SUM(moireReductionAmount);
  PELORA_SUM(localToneMapAmount);
  PELORA_SUM(extendedDynamicRangeAmount);
  PELORA_SUM(neutralTemperature);
  PELORA_SUM(neutralTint);
#undef PELORA_SUM
  s.isGamutMappingEnabled = a.isGamutMappingEnabled || b.isGamutMappingEnabled;
  s.isLensCorrectionEnabled = a.isLensCorrectionEnabled || b.isLensCorrectionEnabled;
  s.neutralChromaticityRange = unite(a.neutralChromaticityRange, b.neutralChromaticityRange);
  // Positions and a mode cannot be added, so `b` wins and operand order matters.
  s.neutralChromaticity = b.neutralChromaticity;
  s.neutralLocation = b.neutralLocation;
  s.currentWhiteBalanceInput = b.currentWhiteBalanceInput;
  return s;
}

void CIRAWAdjustments::setPctOfDefaultLook(double p) {
  pctOfDefaultLook_ = p;
  // Scaling the defaults, not the edits, keeps repeated calls from compounding: a default boost of
  // 2 gives 1 at p = 0.5 and 2 again at p = 1.
  edits.baselineExposure = original.values.baselineExposure * p;
  edits.shadowBias = original.values.shadowBias * p;
  edits.boostAmount = original.values.boostAmount * p;
  edits.localToneMapAmount = original.values.localToneMapAmount * p;
}

void CIRAWAdjustments::setDefaultValues() {
  edits = original.values;
  pctOfDefaultLook_ = 1;
}

void CIRAWAdjustments::setDefaultWhiteBalance() {
  edits.neutralChromaticity = original.values.neutralChromaticity;
  edits.neutralLocation = original.values.neutralLocation;
  edits.neutralTemperature = original.values.neutralTemperature;
  edits.neutralTint = original.values.neutralTint;
  edits.currentWhiteBalanceInput = original.values.currentWhiteBalanceInput;
}

void CIRAWAdjustments::setExtendedDynamicRange(bool allowGamutMapping, double amount) {
  edits.isGamutMappingEnabled = allowGamutMapping;
  edits.extendedDynamicRangeAmount = amount;
}

CIRAWAdjustments CIRAWAdjustments::takingEditsAsOriginalValues() const {
  CIRAWAdjustments out = *this;
  out.original.values = edits;
  const double p = pctOfDefaultLook_;
  // Keeps these four edits equal to the new defaults × p: with p = 0.5, an edited boost of 1
  // becomes the default and the edit drops to 0.5.
  out.edits.baselineExposure = edits.baselineExposure * p;
  out.edits.shadowBias = edits.shadowBias * p;
  out.edits.boostAmount = edits.boostAmount * p;
  out.edits.localToneMapAmount = edits.localToneMapAmount * p;
  return out;
}

}  // namespace pelora
