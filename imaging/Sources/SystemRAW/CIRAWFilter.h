// The system RAW decoder, built over LibRaw's own processing: a filter made
// from a RAW file's bytes (kept mapped, so the file may go away) that reports
// the file's orientation, native size and supported adjustments, holds the
// decoder settings, and answers a lazy image recipe.
//
// The recipe of `outputImage`:
//   1. source: LibRaw's processing of the bytes (once per filter, at the
//      first render, under the filter's lock) into camera RGB c, linear,
//      unbalanced, 0...1 of the white level, sensor orientation; when LibRaw
//      fails, every render of the recipe throws LibRAWError with its code;
//   2. colour: w = 2^(exposure + baselineExposure) · S · B(n → D65) · C⁻¹ · c,
//      C the file's XYZ-to-camera matrix, n = XYZ of `neutralChromaticity`
//      (Y = 1), B the Bradford adaptation and S the XYZ-to-linear-sRGB
//      matrix: the camera's response to n becomes white (1, 1, 1);
//   3. scale: scaled by `scaleFactor` about the origin (1 keeps the image);
//   4. `linearSpaceFilter`, when set, given the image as "inputImage"; its
//      output continues the chain;
//   5. look: with boost b = clamp(boostAmount, 0, 1) > 0, each channel x
//      becomes (1 - b)·x + b·x·1.25/(x + 0.25) (1 stays 1); else unchanged.
// The other settings are kept and reported but change no pixel: the
// supported-feature flags say so (all false).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "ImageEngine/Image.h"
#include "PhotographyCore/KitFilters.h"

namespace pelora {

// The decoder's settings with the accessors the adjustment model reads and
// writes (CIRAWValues::read, applyValues).
class CIRAWSettings {
 public:
#define PELORA_CIRAW_FLOAT(name, Name, initial) \
  float name() const { return name##_; }        \
  void set##Name(float value) { name##_ = value; }
  PELORA_CIRAW_FLOAT(exposure, Exposure, 0)
  PELORA_CIRAW_FLOAT(baselineExposure, BaselineExposure, 0)
  PELORA_CIRAW_FLOAT(shadowBias, ShadowBias, 0)
  PELORA_CIRAW_FLOAT(boostAmount, BoostAmount, 0)
  PELORA_CIRAW_FLOAT(boostShadowAmount, BoostShadowAmount, 1)
  PELORA_CIRAW_FLOAT(luminanceNoiseReductionAmount, LuminanceNoiseReductionAmount, 0)
  PELORA_CIRAW_FLOAT(colorNoiseReductionAmount, ColorNoiseReductionAmount, 0)
  PELORA_CIRAW_FLOAT(sharpnessAmount, SharpnessAmount, 0)
  PELORA_CIRAW_FLOAT(contrastAmount, ContrastAmount, 0)
  PELORA_CIRAW_FLOAT(detailAmount, DetailAmount, 0)
  PELORA_CIRAW_FLOAT(moireReductionAmount, MoireReductionAmount, 0)
  PELORA_CIRAW_FLOAT(localToneMapAmount, LocalToneMapAmount, 0)
  PELORA_CIRAW_FLOAT(extendedDynamicRangeAmount, ExtendedDynamicRangeAmount, 0)
  PELORA_CIRAW_FLOAT(scaleFactor, ScaleFactor, 1)
#undef PELORA_CIRAW_FLOAT
  bool isGamutMappingEnabled() const { return gamutMapping_; }
  void setGamutMappingEnabled(bool value) { gamutMapping_ = value; }
  bool isLensCorrectionEnabled() const { return lensCorrection_; }
  void setLensCorrectionEnabled(bool value) { lensCorrection_ = value; }

  // White balance: the neutral chromaticity (CIE 1931 xy) is the one that
  // decides; temperature (McCamy's estimate of it) and tint (0) are reported
  // from it, and setting a temperature moves the chromaticity onto the
  // daylight/Planckian locus (tint is kept but moves nothing).
  std::pair<double, double> neutralChromaticity() const { return chromaticity_; }
  void setNeutralChromaticity(double x, double y) { chromaticity_ = {x, y}; }
  std::pair<double, double> neutralLocation() const { return location_; }
  void setNeutralLocation(double x, double y) { location_ = {x, y}; }
  float neutralTemperature() const;
  void setNeutralTemperature(float kelvin);
  float neutralTint() const { return tint_; }
  void setNeutralTint(float tint) { tint_ = tint; }

  // Honest flags: none of these adjustments changes the stand-in's pixels.
  bool isLensCorrectionSupported() const { return false; }
  bool isLuminanceNoiseReductionSupported() const { return false; }
  bool isColorNoiseReductionSupported() const { return false; }
  bool isSharpnessSupported() const { return false; }
  bool isContrastSupported() const { return false; }
  bool isDetailSupported() const { return false; }
  bool isMoireReductionSupported() const { return false; }
  bool isLocalToneMapSupported() const { return false; }

 private:
  float exposure_ = 0, baselineExposure_ = 0, shadowBias_ = 0, boostAmount_ = 0, boostShadowAmount_ = 1,
        luminanceNoiseReductionAmount_ = 0, colorNoiseReductionAmount_ = 0, sharpnessAmount_ = 0,
        contrastAmount_ = 0, detailAmount_ = 0, moireReductionAmount_ = 0, localToneMapAmount_ = 0,
        extendedDynamicRangeAmount_ = 0, scaleFactor_ = 1, tint_ = 0;
  bool gamutMapping_ = false, lensCorrection_ = false;
  std::pair<double, double> chromaticity_{0.31271, 0.32902};
  std::pair<double, double> location_{0, 0};
};

class CIRAWFilter : public CIRAWSettings {
 public:
  struct Source;  // the bytes and their decode, shared with recipes

  // A filter of a file's bytes (mapped read-only). Null when LibRaw cannot
  // identify them; then `failure`, when given, receives the reason in a short
  // phrase: what the file is where that shows (text, a video), else why
  // LibRaw refused the bytes, in plain words. `typeHint` (a content-type
  // identifier) is kept only. Throws FileError when the file cannot be read,
  // PhotoFileError (UserFiles/UserFiles.h) at once when what stands at the
  // path is no file that may be read (a folder, a FIFO, a loop of links).
  static std::shared_ptr<CIRAWFilter> fromFile(const std::filesystem::path& path,
                                               std::optional<std::string> typeHint = std::nullopt,
                                               std::string* failure = nullptr);
  ~CIRAWFilter();

  // EXIF orientation of the file (1, 3, 6 or 8).
  int orientation() const { return orientation_; }
  // The visible sensor area, before orientation.
  std::pair<double, double> nativeSize() const { return nativeSize_; }
  // The settings as the file had them at creation (baseline exposure from
  // the file, as-shot neutral chromaticity), whatever was set since.
  const CIRAWSettings& defaultSettings() const { return defaults_; }
  const std::optional<std::string>& typeHint() const { return typeHint_; }

  std::shared_ptr<KitFilter> linearSpaceFilter() const { return linearSpaceFilter_; }
  void setLinearSpaceFilter(std::shared_ptr<KitFilter> filter) { linearSpaceFilter_ = std::move(filter); }

  // The recipe above with the current settings; nothing is decoded here.
  ImagePtr outputImage() const;

  // Guards settings of callers that share the filter.
  std::recursive_mutex& lock() const { return lock_; }

 private:
  CIRAWFilter() = default;
  std::shared_ptr<Source> source_;
  int orientation_ = 1;
  std::pair<double, double> nativeSize_{0, 0};
  CIRAWSettings defaults_;
  std::optional<std::string> typeHint_;
  std::shared_ptr<KitFilter> linearSpaceFilter_;
  mutable std::recursive_mutex lock_;
};

}  // namespace pelora
