// One lens's calibrations interpolated for one shot into what the correction
// kernels take: a distortion, a TCA and a vignetting model with fixed-length
// coefficient lists (8, 12, 3), and a zoom that keeps the corrected frame
// filled. Stored in project databases as JSON, so its coding is a format.
//
// Interpolation. Distortion and TCA: among the chosen calibration set's
// calibrations of the first calibration's model, the nearest focal lengths
// below (f1) and at-or-above (f2) the target f, with the next ones out (f0,
// f3), give a cubic Hermite spline over t = (f − f1) / (f2 − f1) of the
// coefficients scaled by their focal length (by the model's scale rule),
// divided by the target's scale: c = (h00 y1' + h10 m1 + h01 y2' + h11 m2) / s(f),
// with tangents m1 = (y2' − y0') / 2 (y2' − y1' without f0) and
// m2 = (y3' − y1') / 2 (y2' − y1' without f3). No extrapolation: outside the
// calibrated range the nearest calibration is used as it stands.
// Vignetting: inverse-distance weighting (power 3.5) over the distance in
// (focal / 100, 4 / aperture, 0.1 / focus distance) space; nothing when the
// shot lies farther than 1 from every calibration.
//
// Scaling factor: in coordinates centred on the image with the shorter
// half-side 1, the largest outward stretch r′/r of the distortion model over
// the four corners and four edge midpoints, times 1.005; exactly 1 without
// distortion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Coding/Coding.h"
#include "LensfunDatabase/LensfunRecords.h"

namespace pelora {

enum class DistortionModel : std::uint32_t { none, poly3, poly5, ptlens, acm };
enum class TCAModel : std::uint32_t { none, linear, poly3, acm };
enum class VignettingModel : std::uint32_t { none, pa, acm };
PELORA_ENUM_TEXTS(DistortionModel, {none, "none"}, {poly3, "poly3"}, {poly5, "poly5"}, {ptlens, "ptlens"}, {acm, "acm"})
PELORA_ENUM_TEXTS(TCAModel, {none, "none"}, {linear, "linear"}, {poly3, "poly3"}, {acm, "acm"})
PELORA_ENUM_TEXTS(VignettingModel, {none, "none"}, {pa, "pa"}, {acm, "acm"})

// The model of a calibration's model text; `none` for any other text.
DistortionModel distortionModelNamed(std::string_view name);
TCAModel tcaModelNamed(std::string_view name);
VignettingModel vignettingModelNamed(std::string_view name);

struct LensfunRenderOptions {
  bool enableDistortion = true;
  bool enableTCA = true;
  bool enableVignetting = true;
  bool enableAutoScaling = true;
  bool operator==(const LensfunRenderOptions&) const = default;
};

struct CoordinateSystem {
  float imageWidth = 0, imageHeight = 0, cropFactor = 1;
  float opticalCenterX = 0.5f, opticalCenterY = 0.5f;
  float aspectRatio = 1;  // width / height

  CoordinateSystem(float width, float height, float cropFactor, float centerX = 0.5f, float centerY = 0.5f)
      : imageWidth(width), imageHeight(height), cropFactor(cropFactor), opticalCenterX(centerX),
        opticalCenterY(centerY), aspectRatio(width / height) {}

  // At least 1; exactly 1 for `none` or no coefficients.
  float scalingFactor(DistortionModel model, const std::vector<float>& coefficients) const;
};

struct LensfunRenderParameters {
  static constexpr std::size_t kDistortionCount = 8, kTCACount = 12, kVignettingCount = 3;

  DistortionModel distortionModel = DistortionModel::none;
  std::vector<float> distortionCoeffs = std::vector<float>(kDistortionCount);
  TCAModel tcaModel = TCAModel::none;
  std::vector<float> tcaCoeffs = std::vector<float>(kTCACount);
  VignettingModel vignettingModel = VignettingModel::none;
  std::vector<float> vignettingCoeffs = std::vector<float>(kVignettingCount);
  float scalingFactor = 1;

  PELORA_RECORD(LensfunRenderParameters, distortionModel, distortionCoeffs, tcaModel, tcaCoeffs, vignettingModel,
                vignettingCoeffs, scalingFactor)

  LensfunRenderParameters() = default;
  // Cuts or zero-pads the lists to 8, 12 and 3 entries.
  LensfunRenderParameters(DistortionModel distortionModel, std::vector<float> distortionCoeffs, TCAModel tcaModel,
                          std::vector<float> tcaCoeffs, VignettingModel vignettingModel,
                          std::vector<float> vignettingCoeffs, float scalingFactor);

  // The parameters of one shot; a correction that cannot be derived is `none`.
  static LensfunRenderParameters forShot(const Lens& lens, std::int64_t imageWidth, std::int64_t imageHeight,
                                         float cropFactor, float focalLength, float aperture, float focusDistance);

  // Switched-off corrections become `none` with zero lists; the scaling
  // factor stays only with distortion and auto-scaling both on. Lists come
  // out normalised.
  LensfunRenderParameters applying(const LensfunRenderOptions& options) const;
};

using LensfunInterpolation = std::optional<std::pair<std::string, std::vector<float>>>;

LensfunInterpolation interpolateDistortion(const Lens& lens, float cropFactor, float focalLength);
LensfunInterpolation interpolateTCA(const Lens& lens, float cropFactor, float focalLength);
LensfunInterpolation interpolateVignetting(const Lens& lens, float cropFactor, float focalLength, float aperture,
                                           float focusDistance);

}  // namespace pelora
