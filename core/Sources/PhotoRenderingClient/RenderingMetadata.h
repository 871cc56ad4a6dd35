// What a photo keeps about how each decoding path sees its pixels: the image
// codecs (`CIImageRenderingMetadata`), the system RAW decoder
// (`CIRAWRenderingMetadata`) and LibRaw (`LibRAWRenderingMetadata`). Stored
// as JSON with the photo's import record; older stored forms are read.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "Coding/Coding.h"
#include "ImageEngine/Image.h"
#include "ImageMetaModel/ColorMatrix.h"
#include "ImageMetadata/ImageOrientation.h"
#include "ImageMetadata/PixelSize.h"
#include "ImageRenderingModel/ImageRenderingConfig.h"

namespace pelora {

class CIRAWFilter;

// A file that gives no rendering metadata: it cannot be opened as an image
// or as a RAW file, or gives no valid size or orientation.
struct RenderingMetadataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CIImageRenderingMetadata {
  PixelSize orientedNativeSize;

  // The image as the codecs decode it, its extent's size under `up`. Throws
  // RenderingMetadataError when the file cannot be read or the extent gives
  // no valid size.
  static CIImageRenderingMetadata fromURL(const std::filesystem::path& path);
  static CIImageRenderingMetadata fromImage(const ImagePtr& image);

  PELORA_RECORD(CIImageRenderingMetadata, orientedNativeSize)
};

struct CIRAWRenderingMetadata {
  // The filter's native size, sides exchanged for EXIF orientations 5 to 8.
  PixelSize orientedNativeSize;
  ImageOrientation orientation = ImageOrientation::up;
  double baselineExposure = 0;
  // The as-shot white's CIE xy.
  ChromaticityPoint defaultChromaticity;
  bool isColorNoiseReductionSupported = false;
  bool isLensCorrectionSupported = false;
  bool isLuminanceNoiseReductionSupported = false;
  bool isMoireReductionSupported = false;

  // Through the system RAW decoder's stand-in. Throws RenderingMetadataError
  // when the file is no RAW file it can read or its size or orientation is
  // not valid.
  static CIRAWRenderingMetadata fromURL(const std::filesystem::path& path);
  // The filter's values as it had them when made (baseline exposure and
  // neutral chromaticity of the file).
  static CIRAWRenderingMetadata fromFilter(const CIRAWFilter& filter);

  PELORA_RECORD(CIRAWRenderingMetadata, orientedNativeSize, orientation, baselineExposure, defaultChromaticity,
                isColorNoiseReductionSupported, isLensCorrectionSupported, isLuminanceNoiseReductionSupported,
                isMoireReductionSupported)
};

// Written with every field in order. Read: "orientedNativeSize",
// "orientation", "baselineExposure" and the four flags, all required; then
// "defaultChromaticity" when present and not null, else the older numbers
// "defaultTemperature" and "defaultTint" (both required then), converted
// by ChromaticityPoint::fromTemperature. The older keys are never written.
template <>
struct Codable<CIRAWRenderingMetadata> {
  static void encode(Encoder& e, const CIRAWRenderingMetadata& value);
  static CIRAWRenderingMetadata decode(const Decoder& d);
};

// The configuration of the system-RAW path: every field copied, the default
// temperature and tint from `defaultChromaticity`.
CIRAWRenderingConfig ciRAWRenderingConfig(const CIRAWRenderingMetadata& metadata);

struct LibRAWRenderingMetadata {
  // The two greens of the sensor's colour filter pattern are kept apart.
  struct WhiteBalanceGains {
    float red = 1, green1 = 1, blue = 1, green2 = 1;
    PELORA_RECORD(WhiteBalanceGains, red, green1, blue, green2)
  };

  PixelSize orientedNativeSize;
  std::optional<ImageOrientation> orientation;
  double exposure = 0;
  WhiteBalanceGains asShotWhiteBalanceGains;
  WhiteBalanceGains d65WhiteBalanceGains;
  WhiteBalanceGains analogBalance;
  ColorMatrix nativeToSRGBMatrix = ColorMatrix::identity();
  bool isMonochrome = false;
  bool hasPreAppliedWhiteBalance = false;
  std::optional<ColorMatrix> altNativeToSRGBMatrix;

  // Prepared gains (from a camera-list entry) for RAW data whose white
  // balance may already be applied:
  // - as-shot red, green1 and blue each within 0.01 of 1 (strict): divided
  //   by the analog balance;
  // - else with pre-applied white balance: divided by the as-shot gains;
  // - else nothing (the caller keeps its gains).
  // A divisor of 0 gives nothing too, rather than infinite gains.
  std::optional<RGBGains> adjustedGains(const RGBGains& gains) const;

  PELORA_RECORD(LibRAWRenderingMetadata, orientedNativeSize, orientation, exposure, asShotWhiteBalanceGains,
                d65WhiteBalanceGains, analogBalance, nativeToSRGBMatrix, isMonochrome, hasPreAppliedWhiteBalance,
                altNativeToSRGBMatrix)
};

// Written with every field in order, an absent optional left out. Read in
// the order "orientedNativeSize", "orientation" (optional), "exposure",
// "d65WhiteBalanceGains", "analogBalance" (default 1, 1, 1, 1),
// "nativeToSRGBMatrix", "isMonochrome" and "hasPreAppliedWhiteBalance"
// (default false), "asShotWhiteBalanceGains", "altNativeToSRGBMatrix"
// (optional). Without as-shot gains the older "defaultTemperature" T and
// "defaultTint" t are required and give, from the D65 gains D:
//   red = 2^(T + t)·D.red/D.green1, blue = 2^(t − T)·D.blue/D.green1,
//   green1 = D.green1/D.green1, green2 = 0; a red, green1 or blue that is
//   not finite becomes 1.
template <>
struct Codable<LibRAWRenderingMetadata> {
  static void encode(Encoder& e, const LibRAWRenderingMetadata& value);
  static LibRAWRenderingMetadata decode(const Decoder& d);
};

}  // namespace pelora
