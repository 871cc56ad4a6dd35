// Thin wrappers around the camera settings of a photo, each holding one raw
// value without any check, coded in JSON as that bare value, with the display
// texts the interface shows. The f-number, focal length, ISO and the EXIF
// exposure-program and metering codes are nested in `ImageMetadata` (their
// simple names are taken by metadata fields); the exposure time and white
// balance stand here.
//
// The number text of the display texts: a value with a fractional part (NaN
// and infinities count as having one) is printed as "%.1f" in the C locale,
// with printf's rounding of the stored binary value; any other value as a
// decimal integer. An integral value outside the 64-bit range prints as "%.0f".
#pragma once

#include <cstdint>
#include <string>

#include "Coding/Coding.h"

namespace pelora {

std::string cameraSettingNumberText(double value);

// Exposure time in seconds.
struct ShutterSpeed {
  double rawValue = 0;
  constexpr ShutterSpeed() = default;
  constexpr ShutterSpeed(double value) : rawValue(value) {}  // NOLINT: literals convert

  // Not above zero (NaN included): 0". From 1 s: the number text and a
  // double quote, 1.5". Between: "1∕" and the reciprocal rounded half away
  // from zero, 1∕250; a reciprocal that is not finite prints as for zero.
  std::string formatted() const;

  PELORA_SINGLE_VALUE(ShutterSpeed, rawValue)
};

// The EXIF WhiteBalance code; any integer is accepted.
struct WhiteBalanceMode {
  std::int64_t rawValue = 0;
  constexpr WhiteBalanceMode() = default;
  constexpr explicit WhiteBalanceMode(std::int64_t value) : rawValue(value) {}

  static const WhiteBalanceMode automatic;  // 0, EXIF "auto"
  static const WhiteBalanceMode manual;     // 1

  PELORA_SINGLE_VALUE(WhiteBalanceMode, rawValue)
};
inline constexpr WhiteBalanceMode WhiteBalanceMode::automatic{0};
inline constexpr WhiteBalanceMode WhiteBalanceMode::manual{1};

}  // namespace pelora
