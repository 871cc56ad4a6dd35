/*
 * Turns EXIF date and offset text into typed values, and supplies the comparison and description
 * functions that field objects hold as pointers. Both text parsers split with splitDroppingEmpty
 * and convert the pieces with parseSignedDecimal; malformed text comes back as an empty optional,
 * not an exception. The only state kept here is the field list, built once on first use.
 */
#include "CameraMetadata/MetadataFields.h"

#include <charconv>
#include <cmath>

#include "Calendar/Calendar.h"

namespace pelora {

std::vector<std::string_view> splitDroppingEmpty(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> out;
  // With end set to the text's size for the last piece, start becomes size + 1 and the loop stops.
  // "a::b" split at ":" gives "a" and "b", because the empty middle piece has end equal to start.
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::optional<std::int64_t> parseSignedDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches a lone sign as well as empty text; the digit loop below would let both through as 0.
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // Read as the magnitude's negative, so the most negative value fits.
  std::int64_t value = 0;
  // "-12" runs 0, -1, -12. The builtins report overflow instead of wrapping, so a longer number is
  // refused.
  for (char c : text) {
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value))
      return std::nullopt;
  }
  if (negative) return value;
  // Only unsigned or "+" text of magnitude 9223372036854775808 gets here with this value; negating
  // it would overflow.
  if (value == INT64_MIN) return std::nullopt;
  return -value;
}

std::optional<DateTimeOriginalValue> DateTimeOriginalValue::parse(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto halves = splitDroppingEmpty(*text, " ");
  if (halves.size() != 2) return std::nullopt;
  std::int64_t numbers[2][3];
  for (int half = 0; half < 2; ++half) {
    int count = 0;
    for (auto piece : splitDroppingEmpty(halves[half], ":")) {
      auto number = parseSignedDecimal(piece);
      if (!number) continue;
      // A fourth integer rejects the text before it could be written past the row's three slots.
      if (count == 3) return std::nullopt;
      numbers[half][count++] = *number;
    }
    if (count != 3) return std::nullopt;
  }
  return DateTimeOriginalValue{numbers[0][0], numbers[0][1], numbers[0][2],
                               numbers[1][0], numbers[1][1], numbers[1][2]};
}

std::optional<Date> DateTimeOriginalValue::date(const TimeZone& zone) const {
  return GregorianCalendar::date({year, month, day, hour, minute, second}, zone);
}

std::string DateTimeOriginalValue::description() const {
  return "DateTimeOriginal.Value(year: " + std::to_string(year) + ", month: " + std::to_string(month) +
         ", day: " + std::to_string(day) + ", hour: " + std::to_string(hour) + ", minute: " + std::to_string(minute) +
         ", second: " + std::to_string(second) + ")";
}

std::optional<TimeZone> OffsetTimeOriginalField::parse(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto parts = splitDroppingEmpty(*text, ":");
  if (parts.size() != 2) return std::nullopt;
  auto hours = parseSignedDecimal(parts[0]);
  auto minutes = parseSignedDecimal(parts[1]);
  if (!hours || !minutes) return std::nullopt;
  // A minus on the hours turns the whole offset west, also for "-00:30".
  bool west = parts[0].front() == '-';
  // "-05:30" gives 5 * 3600 + 30 * 60 = 19800, then -19800. The 128-bit arithmetic holds any two
  // 64-bit inputs, so the range check below comes before narrowing.
  __int128 magnitude = (*hours < 0 ? -static_cast<__int128>(*hours) : static_cast<__int128>(*hours)) * 3600 +
                       static_cast<__int128>(*minutes) * 60;
  __int128 seconds = west ? -magnitude : magnitude;
  if (seconds > INT64_MAX || seconds < INT64_MIN) return std::nullopt;
  return TimeZone::fromSecondsFromGMT(static_cast<std::int64_t>(seconds));
}

namespace MetadataFields {

// The tolerance is not transitive: 1.0 matches 1.008 and 1.008 matches 1.016, but 1.0 does not
// match 1.016. Do not use it for hashing or as a key. NaN equals nothing, itself included.
bool equalWithinHundredth(const double& a, const double& b) { return std::fabs(a - b) < 0.01; }
bool equalWithinMillionth(const double& a, const double& b) { return std::fabs(a - b) < 0.000001; }

bool equalPositions(const GPSPositionValue& a, const GPSPositionValue& b) {
  return std::fabs(a.latitude - b.latitude) < 0.000001 && std::fabs(a.longitude - b.longitude) < 0.000001 &&
         std::fabs(a.altitude.value_or(0.0) - b.altitude.value_or(0.0)) < 0.01;
}

std::string describeOrientation(const ImageOrientation& orientation) { return std::string(enumText(orientation)); }

}  // namespace MetadataFields

const std::vector<AnyMetadataField>& allMetadataFields() {
  using namespace MetadataFields;
  // Each element points at its namespace-scope field object, so entries compare by identity. A
  // newly declared field appears here only once it is added by hand.
  static const std::vector<AnyMetadataField> fields = {
      Aperture,     Artist,    CameraMake, CameraModel,     Copyright,   DateTimeOriginal, OffsetTimeOriginal,
      ExposureBias, ExposureProgram, ExposureTime, Flash,   FocalLength, FocalLength35mm,  GPSPosition,
      ISO,          ImageHeight, ImageWidth, LensID,        LensMake,    LensModel,        MeteringMode,
      Orientation,  Rating,    WhiteBalance};
  return fields;
}

}  // namespace pelora
