// The metadata fields every backend knows, with the EXIF text parsers that
// the file-reading backends share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Calendar/TimeZone.h"
#include "CameraMetadata/MetadataField.h"
#include "Coding/Coding.h"
#include "ImageMetadata/GPS.h"
#include "ImageMetadata/ImageOrientation.h"

namespace pelora {

// The pieces of `text` between any of `separators`, empty ones dropped.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, std::string_view separators);
// Decimal digits after an optional "+" or "-", and nothing else, within 64
// bits; nothing otherwise.
std::optional<std::int64_t> parseSignedDecimal(std::string_view text);

// A capture wall clock as EXIF writes it, without a zone; the components are
// not checked against calendar ranges.
struct DateTimeOriginalValue {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t second = 0;

  // "year:month:day hour:minute:second": two pieces split at spaces, each
  // split at colons into exactly three signed decimal integers (pieces that
  // are no integer are skipped, so "13:05:09.50" yields only two). Nothing
  // for no text or any other shape.
  static std::optional<DateTimeOriginalValue> parse(std::optional<std::string_view> text);
  // The instant of this wall clock in `zone` (Gregorian calendar).
  std::optional<Date> date(const TimeZone& zone) const;
  // "DateTimeOriginal.Value(year: 2021, month: 7, day: 4, hour: 13, minute: 5, second: 9)".
  std::string description() const;

  PELORA_RECORD(DateTimeOriginalValue, year, month, day, hour, minute, second)
  friend auto operator<=>(const DateTimeOriginalValue&, const DateTimeOriginalValue&) = default;
};

// A capture position; the same value the image metadata record holds.
using GPSPositionValue = GPS;

// The offset field, with its parser.
struct OffsetTimeOriginalField : MetadataField<TimeZone> {
  using MetadataField<TimeZone>::MetadataField;
  // "+02:00" is 7200 s east, "-00:30" 1800 s west: two pieces split at
  // colons, both signed decimal integers; a minus on the hours makes the
  // whole offset west. Nothing for no text, another shape ("+0200", "Z"), or
  // an offset no time zone takes (beyond ±18 h, or beyond 64 bits).
  static std::optional<TimeZone> parse(std::optional<std::string_view> text);
};

// The position field, whose values compare within 0.000001° of latitude and
// longitude and 0.01 m of altitude (an absent altitude counts as 0).
struct GPSPositionField : MetadataField<GPSPositionValue> {
  using MetadataField<GPSPositionValue>::MetadataField;
};

namespace MetadataFields {

bool equalWithinHundredth(const double& a, const double& b);
bool equalWithinMillionth(const double& a, const double& b);
bool equalPositions(const GPSPositionValue& a, const GPSPositionValue& b);
std::string describeOrientation(const ImageOrientation& orientation);

inline constexpr MetadataField<double> Aperture{"Aperture", &describeMetadataValue<double>, &equalWithinHundredth};
inline constexpr MetadataField<std::string> Artist{"Artist"};
inline constexpr MetadataField<std::string> CameraMake{"CameraMake"};
inline constexpr MetadataField<std::string> CameraModel{"CameraModel"};
inline constexpr MetadataField<std::string> Copyright{"Copyright"};
inline constexpr MetadataField<DateTimeOriginalValue> DateTimeOriginal{"DateTimeOriginal"};
inline constexpr OffsetTimeOriginalField OffsetTimeOriginal{"OffsetTimeOriginal"};
inline constexpr MetadataField<double> ExposureBias{"ExposureBias", &describeMetadataValue<double>,
                                                    &equalWithinHundredth};
inline constexpr MetadataField<std::int64_t> ExposureProgram{"ExposureProgram"};
inline constexpr MetadataField<double> ExposureTime{"ExposureTime", &describeMetadataValue<double>,
                                                    &equalWithinMillionth};
inline constexpr MetadataField<bool> Flash{"Flash"};
inline constexpr MetadataField<double> FocalLength{"FocalLength", &describeMetadataValue<double>,
                                                   &equalWithinHundredth};
inline constexpr MetadataField<std::int64_t> FocalLength35mm{"FocalLength35mm"};
inline constexpr GPSPositionField GPSPosition{"GPSPosition", &describeMetadataValue<GPSPositionValue>, &equalPositions};
inline constexpr MetadataField<std::int64_t> ISO{"ISO"};
inline constexpr MetadataField<std::int64_t> ImageHeight{"ImageHeight"};
inline constexpr MetadataField<std::int64_t> ImageWidth{"ImageWidth"};
inline constexpr MetadataField<std::string> LensID{"LensID"};
inline constexpr MetadataField<std::string> LensMake{"LensMake"};
inline constexpr MetadataField<std::string> LensModel{"LensModel"};
inline constexpr MetadataField<std::int64_t> MeteringMode{"MeteringMode"};
inline constexpr MetadataField<ImageOrientation> Orientation{"Orientation", &describeOrientation};
inline constexpr MetadataField<std::int64_t> Rating{"Rating"};
inline constexpr MetadataField<std::int64_t> WhiteBalance{"WhiteBalance"};

}  // namespace MetadataFields

// The 24 fields above, in declaration order.
const std::vector<AnyMetadataField>& allMetadataFields();

}  // namespace pelora
