// The settings of the two open-domain readers and the camera values a LibRaw
// decode starts from.
#pragma once

#include <optional>
#include <string>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "LibRAWModel/UnpackedImageInfo.h"
#include "PhotographyCore/RAWAdjustments.h"

namespace pelora {

// The system RAW decoder's own corrections that a request asks for.
struct CIRAWToOpenDomainValues {
  bool isLensCorrectionEnabled = false;
  double luminanceNoiseReductionAmount = 0;
  double colorNoiseReductionAmount = 0;
  double moireReductionAmount = 0;

  CIRAWToOpenDomainValues() = default;
  CIRAWToOpenDomainValues(bool lens, double luminance, double color, double moire)
      : isLensCorrectionEnabled(lens),
        luminanceNoiseReductionAmount(luminance),
        colorNoiseReductionAmount(color),
        moireReductionAmount(moire) {}
  explicit CIRAWToOpenDomainValues(const CIRAWValues& values)
      : CIRAWToOpenDomainValues(values.isLensCorrectionEnabled, values.luminanceNoiseReductionAmount,
                                values.colorNoiseReductionAmount, values.moireReductionAmount) {}

  // The coding twin: the same fields, encode only.
  struct CodableValue {
    bool isLensCorrectionEnabled;
    double luminanceNoiseReductionAmount, colorNoiseReductionAmount, moireReductionAmount;
    PELORA_FIELDS(CodableValue, isLensCorrectionEnabled, luminanceNoiseReductionAmount, colorNoiseReductionAmount,
                  moireReductionAmount)
  };

  // The SHA-256 (64 lowercase hex digits) of the twin's compact JSON with
  // sorted keys. The JSON text is a stored format (it names proxy files):
  // numbers are written as the coding layer writes doubles ("0.0", "0.5").
  // Throws the encoder's error for an amount that is not finite.
  std::string fileCacheKey() const;

  bool operator==(const CIRAWToOpenDomainValues&) const = default;
  void hashInto(Hasher& h) const {
    h.combine(isLensCorrectionEnabled);
    h.combine(luminanceNoiseReductionAmount);
    h.combine(colorNoiseReductionAmount);
    h.combine(moireReductionAmount);
  }
};

// LibRaw requests take no settings; the type keeps them shaped like the
// system decoder's. Its key is the empty text.
struct LibRAWToOpenDomainValues {
  PELORA_EMPTY_RECORD(LibRAWToOpenDomainValues)
  std::string fileCacheKey() const { return {}; }
  void hashInto(Hasher&) const {}
};

struct LibRAWValues {
  double exposure = 0;  // stops, from the DNG baseline exposure
  WhiteBalanceGains asShotWhiteBalanceGains;
  WhiteBalanceGains d65WhiteBalanceGains;
  Float4x3 nativeToSRGBMatrix = Float4x3::identity();
  std::optional<Float4x3> altNativeToSRGBMatrix;

  // The file's values; never an alternative matrix.
  static LibRAWValues fromImageInfo(const UnpackedImageInfo& info);
  // Exposure 0, unit gains, identity matrix.
  static LibRAWValues neutral();

  bool operator==(const LibRAWValues&) const = default;
  void hashInto(Hasher& h) const;
};

struct LibRAWDefaultValues {
  LibRAWValues values;
  bool operator==(const LibRAWDefaultValues&) const = default;
  void hashInto(Hasher& h) const { values.hashInto(h); }
};

struct LibRAWAdjustments {
  LibRAWDefaultValues original;
  LibRAWValues edits;

  static LibRAWAdjustments fromImageInfo(const UnpackedImageInfo& info) {
    const auto values = LibRAWValues::fromImageInfo(info);
    return {{values}, values};
  }
  static LibRAWAdjustments fromDefaults(const LibRAWDefaultValues& defaults) { return {defaults, defaults.values}; }

  bool operator==(const LibRAWAdjustments&) const = default;
  void hashInto(Hasher& h) const {
    original.hashInto(h);
    edits.hashInto(h);
  }
};

}  // namespace pelora
