// The facts of one unpacked RAW file as plain values: camera identity, white
// balance multipliers, the camera-to-sRGB matrix, the raw data's geometry,
// orientation and mosaic. Filled once per file by the LibRaw wrapper, then
// only copied.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "Coding/Hashing.h"
#include "Geometry/Geometry.h"
#include "ImageEngine/Kernel.h"
#include "LibRAWModel/RAWPattern.h"

namespace pelora {

struct Float4 {
  float x = 0, y = 0, z = 0, w = 0;

  static constexpr Float4 one() { return {1, 1, 1, 1}; }
  static constexpr Float4 zero() { return {0, 0, 0, 0}; }
  bool operator==(const Float4&) const = default;
  void hashInto(Hasher& h) const;
};

// Three output rows (red, green, blue) by four camera channels in LibRaw's
// order (red, green, blue, a fourth channel such as the second green).
struct Float4x3 {
  Float4 x, y, z;

  static Float4x3 identity();
  bool operator==(const Float4x3&) const = default;
  void hashInto(Hasher& h) const;
};

// Multipliers in the order of LibRaw's colour multiplier arrays.
struct WhiteBalanceGains {
  float red = 1, green1 = 1, blue = 1, green2 = 1;

  static constexpr WhiteBalanceGains identity() { return {1, 1, 1, 1}; }
  bool operator==(const WhiteBalanceGains&) const = default;
  void hashInto(Hasher& h) const;
};

enum class UnpackedSpecialFormat : std::uint8_t { fujiCompressed, fujiSuperCCD };
std::optional<UnpackedSpecialFormat> unpackedSpecialFormatFromRawValue(std::string_view rawValue);
const char* rawValue(UnpackedSpecialFormat format);

enum class DNGSDKStatus : std::uint8_t { success, failedToParse, failedToProcess };
std::optional<DNGSDKStatus> dngSDKStatusFromRawValue(std::string_view rawValue);
const char* rawValue(DNGSDKStatus status);

// Raw values are LibRaw's flip codes.
enum class RAWOrientation : int { up = 0, rotate180 = 3, rotate90counterClockwise = 5, rotate90clockwise = 6 };
// Only 0, 3, 5 and 6 name an orientation.
std::optional<RAWOrientation> rawOrientationFromRawValue(int rawValue);
inline int rawValue(RAWOrientation orientation) { return static_cast<int>(orientation); }
// The EXIF orientation that turns the stored picture as LibRaw's turn does:
// up 1, 180° 3, counter-clockwise 8, clockwise 6.
int exifOrientation(RAWOrientation orientation);

struct UnpackedCameraInfo {
  std::optional<std::string> make, model, normalizedMake, normalizedModel;
  std::optional<UnpackedSpecialFormat> specialFormat;

  // "make model" when both are present (an empty text counts as present).
  std::optional<std::string> makeAndModel() const;
  std::optional<std::string> normalizedMakeAndModel() const;
  // makeAndModel, normalizedModel and normalizedMakeAndModel, where present.
  std::set<std::string> lookupNames() const;

  bool operator==(const UnpackedCameraInfo&) const = default;
  void hashInto(Hasher& h) const;
};

struct UnpackedImageInfo {
  UnpackedCameraInfo camera;
  WhiteBalanceGains asShotWhiteBalanceGains;
  WhiteBalanceGains d65WhiteBalanceGains;
  WhiteBalanceGains analogBalance;
  Float4x3 nativeToSRGBMatrix = Float4x3::identity();
  float dngBaselineExposure = 0;  // EV
  std::optional<DNGSDKStatus> dngSDKStatus;
  int rawWidth = 0;
  int rawHeight = 0;
  // In photosites of the raw data: x counts columns from the left edge, y
  // rows from the top edge.
  Rect rawVisibleFrame;
  std::optional<Rect> rawCrop;
  std::optional<Rect> userCrop;
  RAWOrientation rawOrientation = RAWOrientation::up;
  std::optional<RAWPattern> rawPattern;
  bool isMonochrome = false;
  bool hasPreAppliedWhiteBalance = false;

  // A Super CCD pattern's final size, else the visible frame's size.
  Size nativeSize() const;
  // nativeSize, with the sides exchanged for the quarter turns.
  Size orientedNativeSize() const;

  bool operator==(const UnpackedImageInfo&) const = default;
  void hashInto(Hasher& h) const;
};

// Turns an image upright: the extent's origin (x, y) and size (w, h) become
// (x, y, w, h) for rotate180 and (y, x, h, w) for the quarter turns. `up`
// returns the same image.
ImagePtr applyingRAWOrientation(const ImagePtr& image, RAWOrientation orientation);

// Multiplies red by red/green1 and blue by blue/green1 (green2 unused). Unit
// factors when green1 is 1 and red 0 (no white balance recorded), and when
// green1 is not a positive finite number.
ImagePtr applyingWhiteBalanceGains(const ImagePtr& image, const WhiteBalanceGains& gains);

}  // namespace pelora
