// The rendering configuration of a photo: for each decoding path that can
// read it (the image codecs, the system RAW decoder, LibRaw) its oriented
// size, orientation, exposure baseline and as-shot white balance as a
// temperature and tint, and for LibRaw the camera colour transforms. Made
// from the stored rendering metadata for every render request.
#pragma once

#include <array>
#include <optional>
#include <utility>

#include "Coding/Hashing.h"
#include "EditsModel/Tools/WhiteBalancePreferences.h"
#include "ImageMetaModel/ColorMatrix.h"
#include "ImageMetadata/ImageOrientation.h"
#include "ImageMetadata/PixelSize.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

struct KelvinAndTint {
  double temperature = 0;
  double tint = 0;
  bool operator==(const KelvinAndTint&) const = default;
};

// Robertson's method from a chromaticity back to a temperature and tint,
// over `robertsonTable()` (lines i = 0 … 30):
//   u = 2x/(1.5 − x + 6y), v = 3y/(1.5 − x + 6y);
//   for i = 1 … 30: (du, dv) = (1, tᵢ)/√(1 + tᵢ²),
//     dt = −(u − uᵢ)·dv + (v − vᵢ)·du; stop at the first dt ≤ 0 or at 30;
//   dt = −min(dt, 0); f = 0 for i = 1, else dt/(dt_prev + dt);
//   T = 10⁶/(r_(i−1)·f + rᵢ·(1 − f));
//   blackbody (u′, v′) and direction mixed by f likewise (direction
//   renormalised); tint = ((u − u′)·du + (v − v′)·dv) × −3000.
// The inverse of ChromaticityPoint::fromTemperature.
KelvinAndTint temperatureAndTint(const ChromaticityPoint& chromaticity);

// The XYZ of the white of a temperature and tint with Y = 1:
// (x/y, 1, (1 − x − y)/y) of ChromaticityPoint::fromTemperature.
std::array<double, 3> whitePointXYZ(double temperature, double tint);

struct CIImageRenderingConfig {
  PixelSize orientedNativeSize;

  bool operator==(const CIImageRenderingConfig&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(orientedNativeSize);
  }
};

// Both RAW configurations know the photo's as-shot kelvin white balance, so
// either can resolve a stored kelvin white balance preference.
struct CIRAWRenderingConfig {
  using WhiteBalanceFamily = KWhiteBalance;
  PixelSize orientedNativeSize;
  ImageOrientation orientation = ImageOrientation::up;
  double baselineExposure = 0;
  double defaultTemperature = 0;
  double defaultTint = 0;
  bool isColorNoiseReductionSupported = false;
  bool isLensCorrectionSupported = false;
  bool isLuminanceNoiseReductionSupported = false;
  bool isMoireReductionSupported = false;

  // The same as `whitePointXYZ`, under the name the system-RAW base render uses.
  static std::array<double, 3> whiteBalanceGains(double temperature, double tint) {
    return whitePointXYZ(temperature, tint);
  }

  bool operator==(const CIRAWRenderingConfig&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(orientedNativeSize);
    hasher.combine(orientation);
    hasher.combine(baselineExposure);
    hasher.combine(defaultTemperature);
    hasher.combine(defaultTint);
    hasher.combine(isColorNoiseReductionSupported);
    hasher.combine(isLensCorrectionSupported);
    hasher.combine(isLuminanceNoiseReductionSupported);
    hasher.combine(isMoireReductionSupported);
  }
};

struct LibRAWRenderingConfig {
  using WhiteBalanceFamily = KWhiteBalance;
  PixelSize orientedNativeSize;
  ImageOrientation orientation = ImageOrientation::up;
  double exposure = 0;
  double defaultTemperature = 0;
  double defaultTint = 0;
  CameraToSRGB transformForWhiteBalance;
  CameraToSRGB cameraToSRGB;

  // Derives the default temperature and tint from the as-shot gains A and
  // the white-balance transform (M, T):
  //   k = ((T_r/T_g)/(A_r/A_g), (T_g/T_g)/(A_g/A_g), (T_b/T_g)/(A_b/A_g)),
  //   a ratio that is not finite and positive counting as 1 (as for stored
  //   legacy gains), so a zero gain cannot make the white NaN;
  //   R = M·k; XYZ = sRGBToXYZD50·R; (x, y) = (X/Y, 1, Z/Y) / (X/Y + 1 + Z/Y);
  //   temperatureAndTint(x, y).
  static LibRAWRenderingConfig make(PixelSize orientedNativeSize, ImageOrientation orientation, double exposure,
                                    const RGBGains& asShotGains, CameraToSRGB transformForWhiteBalance,
                                    CameraToSRGB cameraToSRGB);

  // The camera multipliers (green 1) for a chosen temperature and tint:
  //   W = whitePointXYZ(T, t); s = sRGBToXYZD50⁻¹·W; c = M⁻¹·s;
  //   m = max(c); when m > 0 each c/m is raised to at least 0.001 and
  //   multiplied by m again, otherwise each c is raised to at least 0.001;
  //   n = (1, 1, 1) when c_g = 0, else (c_r/c_g, 1, c_b/c_g), ratios capped at 20;
  //   q = T/n; (1, 1, 1) when q_r = 0 and q_g = 1, else (q_r/q_g, 1, q_b/q_g).
  RGBGains whiteBalanceGains(double temperature, double tint) const;

  bool operator==(const LibRAWRenderingConfig&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(orientedNativeSize);
    hasher.combine(orientation);
    hasher.combine(exposure);
    hasher.combine(defaultTemperature);
    hasher.combine(defaultTint);
    hasher.combine(transformForWhiteBalance);
    hasher.combine(cameraToSRGB);
  }
};

// The `orientedNativeSize` of the part of `record` (a configuration or the
// stored metadata, each with optional `ciImage`, `ciRAW` and `libRAW` parts)
// that an input reads: system RAW → ciRAW, LibRaw → libRAW, display →
// ciImage; nothing when that part is absent.
template <class Record>
std::optional<PixelSize> orientedNativeSizeOfPart(const Record& record, const PipelineInputType& input) {
  if (const auto open = input.asOpenDomain()) {
    if (*open == OpenDomainInputType::usingCIRAW) {
      if (record.ciRAW) return record.ciRAW->orientedNativeSize;
    } else if (record.libRAW) {
      return record.libRAW->orientedNativeSize;
    }
    return std::nullopt;
  }
  if (record.ciImage) return record.ciImage->orientedNativeSize;
  return std::nullopt;
}

struct ImageRenderingConfig {
  std::optional<CIImageRenderingConfig> ciImage;
  std::optional<CIRAWRenderingConfig> ciRAW;
  std::optional<LibRAWRenderingConfig> libRAW;
  std::optional<LensCorrectionsMetadata> lensCorrections;

  // The part's size: system RAW → ciRAW, LibRaw → libRAW, display → ciImage;
  // nothing when that part is absent.
  std::optional<PixelSize> orientedNativeSize(const PipelineInputType& input) const;
  // The same selection; the display domain always answers `up`.
  std::optional<ImageOrientation> orientation(const PipelineInputType& input) const;

  bool operator==(const ImageRenderingConfig&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(ciImage);
    hasher.combine(ciRAW);
    hasher.combine(libRAW);
    hasher.combine(lensCorrections);
  }
};

}  // namespace pelora
