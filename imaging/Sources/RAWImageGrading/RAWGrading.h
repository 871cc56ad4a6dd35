// The linear grading of RAW photos, as two filters around one colour kernel
// each:
// - CIRAWGradingFilter grades images of the system RAW decoder with a
//   CIRAWGradingInput (kernel "ciraw_grading");
// - LibRAWGradingFilter grades images decoded through LibRaw with a
//   LibRAWGradingInput (kernel "libraw_grading").
// Both follow the kit's filter conventions ("inputImage", "inputConfig";
// values of another type clear the input; other keys are ignored).
//
// Kernel maths (per pixel, unpremultiplied linear values; every step whose
// setting is neutral is skipped, so neutral settings are an exact identity):
//
// "ciraw_grading"(image, EV, s, gains g, reference white Wr):
//   1. white balance: the white the gains render neutral is the working-space
//      colour (1/gr, 1/gg, 1/gb); its XYZ, scaled to Y = 1, is W. A Bradford
//      adaptation takes W to the reference white Wr, and a second one takes
//      Wr to the working space's own white (D65), so W ends up neutral:
//        c ← M⁻¹ · Bᵀ(W→Wr→D65) · M · c,   M = linear sRGB → XYZ.
//      Gains that differ only by a common factor give the same W, so the
//      balance leaves overall brightness to the exposure.
//   2. exposure: c ← c · 2^EV.
//   3. saturation about Rec. 709 luminance Y: c ← Y + s · (c − Y).
//
// "libraw_grading"(image, EV, s, mode, gains g, balance H, matrix rows m):
//   input: camera-native linear values with the raw white level at 1.
//   1. gains: b = g · c (per channel).
//   2. highlights, where channel i is clipped when c_i ≥ 1:
//      - nothing (0): b unchanged;
//      - clip (1): every channel is clipped to w = min(g), the lowest
//        balanced channel white, so fully clipped areas turn neutral;
//      - fixClip (2): with U the unclipped channels, L = max over j ∈ U of
//        b_j / H_j (the level the unclipped channels show, in units of H);
//        each clipped channel i becomes max(b_i, L · H_i); when every channel
//        is clipped, L is taken over all three (each clipped value is a
//        lower bound of the true one), which makes b = L · H, a white of
//        balance H no darker in any channel than the partly clipped pixels
//        around it.
//   3. matrix: c ← m · b (rows x, y, z; camera-native to linear sRGB).
//   4. exposure c ← c · 2^EV; 5. saturation as above.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "Coding/Coding.h"
#include "EditsModel/SettingInterfaces.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/Kernel.h"
#include "LibRAWModel/UnpackedImageInfo.h"
#include "PhotographyCore/KitFilters.h"

namespace pelora {

// Three doubles (red, green, blue); JSON form [x, y, z].
struct Double3 {
  double x = 0, y = 0, z = 0;
  bool operator==(const Double3&) const = default;
  std::vector<double> vector() const { return {x, y, z}; }
};

template <>
struct Codable<Double3> {
  static void encode(Encoder& e, const Double3& v);
  static Double3 decode(const Decoder& d);
};

struct CIRAWGradingInput {
  double baselineExposure = 0;
  double exposure = 0;
  ClosedRange exposureRange{-6, 6};
  Double3 whiteBalanceGains{1, 1, 1};
  double saturation = 1;
  ClosedRange saturationRange{0, 2};

  CIRAWGradingInput() = default;
  CIRAWGradingInput(double baselineExposure, double exposure, Double3 whiteBalanceGains, double saturation)
      : baselineExposure(baselineExposure),
        exposure(exposure),
        whiteBalanceGains(whiteBalanceGains),
        saturation(saturation) {}

  // The graded image (a new CIRAWGradingFilter with both inputs set).
  ImagePtr apply(const ImagePtr& image) const;

  PELORA_RECORD(CIRAWGradingInput, baselineExposure, exposure, exposureRange, whiteBalanceGains, saturation,
                       saturationRange)
};

enum class HighlightReconstructionMode : std::uint8_t { nothing = 0, clip = 1, fixClip = 2 };
inline std::int64_t kernelValue(HighlightReconstructionMode mode) { return static_cast<std::int64_t>(mode); }

struct LibRAWGradingInput {
  double baselineExposure = 0;
  double exposure = 0;
  Double3 whiteBalanceGains{1, 1, 1};
  double saturation = 1;
  HighlightReconstructionMode highlightReconstructionMode = HighlightReconstructionMode::nothing;
  double highlightReconstructionTemperature = 0;
  double highlightReconstructionTint = 0;
  Float4x3 nativeToSRGBMatrix = Float4x3::identity();

  ImagePtr apply(const ImagePtr& image) const;

  // H = (2^(T + t), 1, 2^(t − T)) in single precision from the temperature T
  // and tint t (each narrowed to single precision first).
  std::array<float, 3> highlightBalance() const;

  bool operator==(const LibRAWGradingInput&) const = default;
};

// The D50 white (X, 1, Z) of chromaticity (0.3457, 0.3585), in single
// precision.
std::array<float, 3> d50WhitePoint();

struct CIRAWGradingFilter : ConfiguredFilter<CIRAWGradingInput> {
  ImagePtr outputImage() const override;
  // The kernel "ciraw_grading", registered on first use.
  static const ColorKernelRef& kernel();
};

struct LibRAWGradingFilter : ConfiguredFilter<LibRAWGradingInput> {
  ImagePtr outputImage() const override;
  static const ColorKernelRef& kernel();
};

// Registers both kernels (once); called by the filters.
void registerRAWGradingKernels();

}  // namespace pelora
