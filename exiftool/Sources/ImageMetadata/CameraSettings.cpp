/*
 * Turns camera settings and positions into display text. Shutter speed, aperture and focal length
 * share one number formatter, which chooses between one decimal and a plain integer; ISO is an
 * integer already and goes around it.
 */
#include "ImageMetadata/CameraSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "ImageMetadata/GPS.h"
#include "ImageMetadata/ImageMetadata.h"

namespace pelora {

namespace {

// printf's "%.<precision>f" in the C locale, whatever the process locale is.
std::string fixedText(double value, int precision) {
  // The largest double has 309 integer digits, and callers ask for at most one decimal, so the
  // text fits and result.ec needs no test.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  return std::string(buffer, result.ptr);
}

// The upper bound is exclusive: 2^63 is a double but one above the largest int64, and casting it
// would be undefined. NaN fails both comparisons.
bool fitsInt64(double value) { return value >= -9223372036854775808.0 && value < 9223372036854775808.0; }

// The number text of an integral value.
std::string integerText(double value) {
  if (fitsInt64(value)) return std::to_string(static_cast<std::int64_t>(value));
  return fixedText(value, 0);
}

constexpr std::string_view kDivisionSlash = "\u2215";

}  // namespace

std::string cameraSettingNumberText(double value) {
  // 2.8 leaves a fraction and prints as 2.8, 8.0 prints as 8, and 7.96 rounds to 8.0.
  if (!std::isfinite(value) || value - std::trunc(value) != 0) return fixedText(value, 1);
  return integerText(value);
}

std::string ShutterSpeed::formatted() const {
  // Negated so that NaN, for which every comparison is false, ends here too.
  if (!(rawValue > 0)) return "0\"";
  if (rawValue >= 1) return cameraSettingNumberText(rawValue) + "\"";
  // 0.004 gives 250, and 0.3 gives 3.33, shown as 3. Tiny subnormal values overflow to infinity,
  // caught below.
  double reciprocal = std::round(1.0 / rawValue);
  if (!std::isfinite(reciprocal)) return "0\"";
  return std::string("1") + std::string(kDivisionSlash) + integerText(reciprocal);
}

std::string ImageMetadata::Aperture::formatted() const {
  return std::string("f") + std::string(kDivisionSlash) + cameraSettingNumberText(rawValue);
}

std::string ImageMetadata::FocalLength::formatted() const { return cameraSettingNumberText(rawValue) + "mm"; }

std::string ImageMetadata::ISO::formatted() const { return "ISO" + std::to_string(rawValue); }

std::string GPS::description() const {
  // Two doubles of up to 317 characters each and the separator fit in 700 bytes.
  char buffer[700];
  int length = std::snprintf(buffer, sizeof buffer, "%.6f, %.6f", latitude, longitude);
  std::string out(buffer, static_cast<std::size_t>(length));
  if (altitude) {
    length = std::snprintf(buffer, sizeof buffer, ", %.1fm", *altitude);
    out.append(buffer, static_cast<std::size_t>(length));
  }
  return out;
}

}  // namespace pelora
