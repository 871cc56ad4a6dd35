// `ImageMetadata`: the metadata of one photo as the rest of the system sees
// it (camera settings, camera and lens names, capture time and offset,
// position, orientation and pixel sizes, rating, content type, original file
// name), every field optional, with the camera-setting values named through
// it (`ImageMetadata::Aperture`, `ImageMetadata::CameraName`, ...).
//
// A plain value: construction (designated initializers), field access,
// equality and JSON. Nothing is derived from anything else here: the reader
// fills both pixel sizes, and an offset may stand without a capture time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Coding/Coding.h"
#include "ImageMetadata/CameraSettings.h"
#include "ImageMetadata/CaptureDateTime.h"
#include "ImageMetadata/GPS.h"
#include "ImageMetadata/ImageOrientation.h"
#include "ImageMetadata/ImageType.h"
#include "ImageMetadata/PixelSize.h"

namespace pelora {

struct ImageMetadata {
  // The f-number (the N of f/N). "f∕2.8", "f∕8".
  struct Aperture {
    double rawValue = 0;
    constexpr Aperture() = default;
    constexpr Aperture(double value) : rawValue(value) {}  // NOLINT: literals convert
    std::string formatted() const;
    PELORA_SINGLE_VALUE(Aperture, rawValue)
  };

  // A focal length in millimetres, real or 35 mm equivalent. "35mm", "5.6mm".
  struct FocalLength {
    double rawValue = 0;
    constexpr FocalLength() = default;
    constexpr FocalLength(double value) : rawValue(value) {}  // NOLINT: literals convert
    std::string formatted() const;
    PELORA_SINGLE_VALUE(FocalLength, rawValue)
  };

  // The ISO speed. "ISO100".
  struct ISO {
    std::int64_t rawValue = 0;
    constexpr ISO() = default;
    constexpr ISO(std::int64_t value) : rawValue(value) {}  // NOLINT: literals convert
    std::string formatted() const;
    PELORA_SINGLE_VALUE(ISO, rawValue)
  };

  // The EXIF ExposureProgram code; any integer is accepted.
  struct ExposureProgram {
    std::int64_t rawValue = 0;
    constexpr ExposureProgram() = default;
    constexpr explicit ExposureProgram(std::int64_t value) : rawValue(value) {}
    static const ExposureProgram notDefined, manual, normal, aperturePriority, shutterPriority, creative, action,
        portrait, landscape;
    PELORA_SINGLE_VALUE(ExposureProgram, rawValue)
  };

  // The EXIF MeteringMode code; any integer is accepted.
  struct MeteringMode {
    std::int64_t rawValue = 0;
    constexpr MeteringMode() = default;
    constexpr explicit MeteringMode(std::int64_t value) : rawValue(value) {}
    static const MeteringMode unknown, average, centerWeightedAverage, spot, multiSpot, pattern, partial;
    PELORA_SINGLE_VALUE(MeteringMode, rawValue)
  };

  // A camera's maker and model.
  struct CameraName {
    std::optional<std::string> make;
    std::string model;

    CameraName() = default;
    // Trims whitespace and newlines (Unicode White_Space) from both ends of
    // the model and of a make; an absent make stays absent, a blank one
    // stays present and empty.
    CameraName(std::optional<std::string> make, std::string model);

    // "Maker Model X", or the model alone without a make.
    std::string description() const;
    // "Make: Maker, Model: Model X"; "Make: unknown, Model: Model X" without a make.
    std::string debugDescription() const;

    // Orders by `description`, compared by code point after NFC
    // normalisation; two names with the same description are unequal yet
    // neither orders before the other.
    friend bool operator<(const CameraName& a, const CameraName& b);

    // JSON: "make" left out when absent, "model" required. Hashing combines
    // the presence of make, make and model.
    PELORA_RECORD(CameraName, make, model)
  };

  std::optional<Aperture> aperture;
  std::optional<std::string> artist;
  std::optional<std::string> cameraMake;
  std::optional<std::string> cameraModel;
  std::optional<std::string> copyright;
  // The wall clock of the capture, without a zone.
  std::optional<CaptureDateTime> captureDateTime;
  // That wall clock's offset from UTC, east positive: the capture instant is
  // the wall clock read as UTC minus this offset.
  std::optional<std::int64_t> captureOffsetSeconds;
  std::optional<double> exposureBias;  // EV
  std::optional<ExposureProgram> exposureProgram;
  std::optional<bool> flash;  // the flash fired
  std::optional<FocalLength> focalLength;
  std::optional<FocalLength> focalLength35mm;  // whole millimetres, held as a float
  std::optional<GPS> gps;
  std::optional<ISO> iso;
  std::optional<std::string> lensMake;
  std::optional<std::string> lensModel;
  std::optional<MeteringMode> meteringMode;
  std::optional<std::string> originalFileName;  // with its extension
  std::optional<ImageOrientation> orientation;
  std::optional<PixelSize> orientedPixelSize;  // as shown
  std::optional<PixelSize> pixelSize;          // as stored
  std::optional<std::int64_t> rating;
  std::optional<ImageType> imageType;
  std::optional<ShutterSpeed> shutterSpeed;
  std::optional<WhiteBalanceMode> whiteBalanceMode;

  // The JSON keys of the current form, in the order they are written. The
  // project database reads "cameraMake", "cameraModel" and "lensModel" by
  // JSON path, so these names are a stored schema.
  static constexpr std::array<std::string_view, 25> codingKeys = {
      "aperture",         "artist",      "cameraMake",       "cameraModel",  "copyright",
      "captureDateTime",  "captureOffsetSeconds", "exposureBias", "exposureProgram", "flash",
      "focalLength",      "focalLength35mm",      "gps",          "imageType",       "iso",
      "lensMake",         "lensModel",   "meteringMode",     "originalFileName", "orientation",
      "orientedPixelSize", "pixelSize",  "rating",           "shutterSpeed",     "whiteBalanceMode"};
  // The one key of the older form: the capture instant.
  static constexpr std::array<std::string_view, 1> legacyCodingKeys = {"dateTimeOriginal"};

  // Field by field; floats numerically (a NaN equals nothing), capture
  // times through their timestamp text. Compiled once, in ImageMetadata.cpp.
  friend bool operator==(const ImageMetadata&, const ImageMetadata&);
};

// JSON: one object, a present field under its key, an absent one left out.
// Decoding reads every key but the capture time and offset; then
// "captureDateTime", and with it "captureOffsetSeconds". A document without a
// capture time is the older form: its "dateTimeOriginal" instant (in the date
// form of the coder in use) becomes the capture time as the UTC wall clock,
// and its offset is never read. A value of the wrong form fails the decode.
template <>
struct Codable<ImageMetadata> {
  static void encode(Encoder& e, const ImageMetadata& value);
  static ImageMetadata decode(const Decoder& d);
};

inline constexpr ImageMetadata::ExposureProgram ImageMetadata::ExposureProgram::notDefined{0};
inline constexpr ImageMetadata::ExposureProgram ImageMetadata::ExposureProgram::manual{1};
inline constexpr ImageMetadata::ExposureProgram ImageMetadata::ExposureProgram::normal{2};
inline constexpr ImageMetadata::ExposureProgram ImageMetadata::ExposureProgram::aperturePriority{3};
inline constexpr ImageMetadata::ExposureProgram ImageMetadata::ExposureProgram::shutterPriority{4};
inline constexpr ImageMetadata::ExposureProgram ImageMetadata::ExposureProgram::creative{5};
inline constexpr ImageMetadata::ExposureProgram ImageMetadata::ExposureProgram::action{6};
inline constexpr ImageMetadata::ExposureProgram ImageMetadata::ExposureProgram::portrait{7};
inline constexpr ImageMetadata::ExposureProgram ImageMetadata::ExposureProgram::landscape{8};

inline constexpr ImageMetadata::MeteringMode ImageMetadata::MeteringMode::unknown{0};
inline constexpr ImageMetadata::MeteringMode ImageMetadata::MeteringMode::average{1};
inline constexpr ImageMetadata::MeteringMode ImageMetadata::MeteringMode::centerWeightedAverage{2};
inline constexpr ImageMetadata::MeteringMode ImageMetadata::MeteringMode::spot{3};
inline constexpr ImageMetadata::MeteringMode ImageMetadata::MeteringMode::multiSpot{4};
inline constexpr ImageMetadata::MeteringMode ImageMetadata::MeteringMode::pattern{5};
inline constexpr ImageMetadata::MeteringMode ImageMetadata::MeteringMode::partial{6};

}  // namespace pelora
