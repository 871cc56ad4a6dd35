// A value model of the RAW decoder's settings: what the decoder supports for
// a file, every adjustable value with its fixed editing range, the file's own
// defaults, and the current edits with the strength of the decoder's default
// look. Reading from and writing to a decoder are templates over any decoder
// type with the named accessors (the LibRaw-based decoder and test fakes).
#pragma once

#include <cstddef>
#include <utility>

#include "PhotographyCore/ValueRange.h"

namespace pelora {

// CIE 1931 xy chromaticity of the colour rendered neutral.
struct NeutralChromaticityPoint {
  double x = 0, y = 0;
  static constexpr NeutralChromaticityPoint zero() { return {0, 0}; }
  static constexpr NeutralChromaticityPoint d65_2() { return {0.31271, 0.32902}; }
  static constexpr NeutralChromaticityPoint d65_10() { return {0.31382, 0.331}; }
  bool operator==(const NeutralChromaticityPoint&) const = default;
};

// A position in the image whose colour is taken as neutral.
struct NeutralLocation {
  double x = 0, y = 0;
  static constexpr NeutralLocation zero() { return {0, 0}; }
  bool operator==(const NeutralLocation&) const = default;
};

// Which white-balance form is written to a decoder.
enum class CIRAWWhiteBalance { neutralChromaticity, neutralLocation, temperatureTint };

struct CIRAWFeatures {
  bool isLensCorrectionSupported = false;
  bool isLuminanceNoiseReductionSupported = false;
  bool isColorNoiseReductionSupported = false;
  bool isSharpnessSupported = false;
  bool isContrastSupported = false;
  bool isDetailSupported = false;
  bool isMoireReductionSupported = false;
  bool isLocalToneMapSupported = false;

  static CIRAWFeatures zero() { return {}; }
  template <class Decoder>
  static CIRAWFeatures read(const Decoder& d) {
    return {d.isLensCorrectionSupported(), d.isLuminanceNoiseReductionSupported(),
            d.isColorNoiseReductionSupported(), d.isSharpnessSupported(), d.isContrastSupported(),
            d.isDetailSupported(), d.isMoireReductionSupported(), d.isLocalToneMapSupported()};
  }
  bool operator==(const CIRAWFeatures&) const = default;
};

using RangeD = ValueRange<double>;

struct CIRAWValues {
  double exposure = 0;
  RangeD exposureRange{-5, 5};
  double baselineExposure = 0;
  RangeD baselineExposureRange{-5, 5};
  double shadowBias = 0;
  RangeD shadowBiasRange{-50, 50};
  double boostAmount = 0;
  RangeD boostAmountRange{0, 10};
  double boostShadowAmount = 1;
  RangeD boostShadowAmountRange{0, 2};
  bool isGamutMappingEnabled = false;
  bool isLensCorrectionEnabled = false;
  double luminanceNoiseReductionAmount = 0;
  RangeD luminanceNoiseReductionAmountRange{0, 1};
  double colorNoiseReductionAmount = 0;
  RangeD colorNoiseReductionAmountRange{0, 1};
  double sharpnessAmount = 0;
  RangeD sharpnessAmountRange{0, 1};
  double contrastAmount = 0;
  RangeD contrastAmountRange{0, 1};
  double detailAmount = 0;
  RangeD detailAmountRange{0, 3};
  double moireReductionAmount = 0;
  RangeD moireReductionAmountRange{0, 1};
  double localToneMapAmount = 0;
  RangeD localToneMapAmountRange{0, 1};
  double extendedDynamicRangeAmount = 0;
  RangeD extendedDynamicRangeAmountRange{0, 2};
  NeutralChromaticityPoint neutralChromaticity;
  RangeD neutralChromaticityRange{0, 1};
  NeutralLocation neutralLocation;
  double neutralTemperature = 0;
  RangeD neutralTemperatureRange{2000, 50000};
  double neutralTint = 0;
  RangeD neutralTintRange{-50, 50};
  CIRAWWhiteBalance currentWhiteBalanceInput = CIRAWWhiteBalance::temperatureTint;

  // All values at rest, the fixed ranges, white balance as temperature and tint.
  static CIRAWValues zero() { return {}; }

  // The decoder's values (32-bit floats widened), the fixed ranges, and the
  // requested white-balance form. All three white-balance forms are read.
  template <class Decoder>
  static CIRAWValues read(const Decoder& d, CIRAWWhiteBalance whiteBalance);

  // Sums of amounts, temperature and tint; ranges widened to cover both;
  // flags or-ed; chromaticity, location and white-balance form from `b`.
  friend CIRAWValues operator+(const CIRAWValues& a, const CIRAWValues& b);
  bool operator==(const CIRAWValues&) const = default;
};

struct CIRAWDefaultValues {
  CIRAWValues values;
  static CIRAWDefaultValues zero() { return {}; }
  template <class Decoder>
  static CIRAWDefaultValues read(const Decoder& d, CIRAWWhiteBalance whiteBalance) {
    return {CIRAWValues::read(d, whiteBalance)};
  }
  const CIRAWValues* operator->() const { return &values; }
  friend CIRAWValues operator+(const CIRAWDefaultValues& a, const CIRAWValues& b) { return a.values + b; }
  bool operator==(const CIRAWDefaultValues&) const = default;
};

// Defaults and current edits. `pctOfDefaultLook` is the strength of the
// decoder's default look: setting it recomputes baseline exposure, shadow
// bias, boost amount and local tone-map amount of `edits` as the defaults × p.
class CIRAWAdjustments {
 public:
  CIRAWFeatures features;
  CIRAWDefaultValues original;
  CIRAWValues edits;

  CIRAWAdjustments() = default;
  CIRAWAdjustments(CIRAWFeatures features, CIRAWDefaultValues defaults)
      : features(features), original(defaults), edits(defaults.values) {}
  template <class Decoder>
  static CIRAWAdjustments read(const Decoder& d) {
    return {CIRAWFeatures::read(d), CIRAWDefaultValues::read(d, CIRAWWhiteBalance::temperatureTint)};
  }
  static CIRAWAdjustments zero() { return {}; }

  double pctOfDefaultLook() const { return pctOfDefaultLook_; }
  void setPctOfDefaultLook(double p);

  void setDefaultValues();
  // Copies one field of the defaults into the edits.
  template <class T>
  void setDefaultValue(T CIRAWValues::*field) {
    edits.*field = original.values.*field;
  }
  void setDefaultWhiteBalance();
  void setDefaultLook() { setPctOfDefaultLook(1); }
  void removeDefaultLook() { setPctOfDefaultLook(0); }
  void setExtendedDynamicRange(bool allowGamutMapping, double amount);
  // The edits become the defaults; the default-look fields of the edits are
  // scaled by the strength once more, which is kept.
  CIRAWAdjustments takingEditsAsOriginalValues() const;

  bool operator==(const CIRAWAdjustments&) const = default;

 private:
  double pctOfDefaultLook_ = 1;
};

// Width and height exchanged for the quarter-turn orientations 5 to 8.
inline std::pair<double, double> orientedNativeSize(std::pair<double, double> nativeSize, int orientation) {
  if (orientation >= 5 && orientation <= 8) return {nativeSize.second, nativeSize.first};
  return nativeSize;
}

// Writes values into a decoder (amounts narrowed to 32-bit floats), then the
// white balance of the form in force and only that form. Ranges are never
// written and values are not clamped; features are not consulted.
template <class Decoder>
void applyValues(Decoder& d, const CIRAWValues& v) {
  auto f = [](double x) { return static_cast<float>(x); };
  d.setExposure(f(v.exposure));
  d.setBaselineExposure(f(v.baselineExposure));
  d.setShadowBias(f(v.shadowBias));
  d.setBoostAmount(f(v.boostAmount));
  d.setBoostShadowAmount(f(v.boostShadowAmount));
  d.setGamutMappingEnabled(v.isGamutMappingEnabled);
  d.setLensCorrectionEnabled(v.isLensCorrectionEnabled);
  d.setLuminanceNoiseReductionAmount(f(v.luminanceNoiseReductionAmount));
  d.setColorNoiseReductionAmount(f(v.colorNoiseReductionAmount));
  d.setSharpnessAmount(f(v.sharpnessAmount));
  d.setContrastAmount(f(v.contrastAmount));
  d.setDetailAmount(f(v.detailAmount));
  d.setMoireReductionAmount(f(v.moireReductionAmount));
  d.setLocalToneMapAmount(f(v.localToneMapAmount));
  d.setExtendedDynamicRangeAmount(f(v.extendedDynamicRangeAmount));
  switch (v.currentWhiteBalanceInput) {
    case CIRAWWhiteBalance::neutralChromaticity:
      d.setNeutralChromaticity(v.neutralChromaticity.x, v.neutralChromaticity.y);
      break;
    case CIRAWWhiteBalance::neutralLocation: d.setNeutralLocation(v.neutralLocation.x, v.neutralLocation.y); break;
    case CIRAWWhiteBalance::temperatureTint:
      d.setNeutralTemperature(f(v.neutralTemperature));
      d.setNeutralTint(f(v.neutralTint));
      break;
  }
}
template <class Decoder>
void applyDefaultValues(Decoder& d, const CIRAWDefaultValues& defaults) {
  applyValues(d, defaults.values);
}
template <class Decoder>
void applyAdjustments(Decoder& d, const CIRAWAdjustments& adjustments) {
  applyValues(d, adjustments.edits);
}

template <class Decoder>
CIRAWValues CIRAWValues::read(const Decoder& d, CIRAWWhiteBalance whiteBalance) {
  CIRAWValues v;  // the fixed ranges come with it
  v.exposure = d.exposure();
  v.baselineExposure = d.baselineExposure();
  v.shadowBias = d.shadowBias();
  v.boostAmount = d.boostAmount();
  v.boostShadowAmount = d.boostShadowAmount();
  v.isGamutMappingEnabled = d.isGamutMappingEnabled();
  v.isLensCorrectionEnabled = d.isLensCorrectionEnabled();
  v.luminanceNoiseReductionAmount = d.luminanceNoiseReductionAmount();
  v.colorNoiseReductionAmount = d.colorNoiseReductionAmount();
  v.sharpnessAmount = d.sharpnessAmount();
  v.contrastAmount = d.contrastAmount();
  v.detailAmount = d.detailAmount();
  v.moireReductionAmount = d.moireReductionAmount();
  v.localToneMapAmount = d.localToneMapAmount();
  v.extendedDynamicRangeAmount = d.extendedDynamicRangeAmount();
  const auto chromaticity = d.neutralChromaticity();
  v.neutralChromaticity = {chromaticity.first, chromaticity.second};
  const auto location = d.neutralLocation();
  v.neutralLocation = {location.first, location.second};
  v.neutralTemperature = d.neutralTemperature();
  v.neutralTint = d.neutralTint();
  v.currentWhiteBalanceInput = whiteBalance;
  return v;
}

}  // namespace pelora
