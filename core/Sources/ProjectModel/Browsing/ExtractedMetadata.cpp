/*
 * Writes the metadata under a single key and reads either that form or the older flat one. The
 * presence of the key alone decides which, before any value is looked at.
 */
#include "ProjectModel/Browsing/ExtractedMetadata.h"

#include <array>

namespace pelora {

namespace {

// The older capture time: an integer count of milliseconds since 1970, or
// the UTC text "yyyy-MM-dd HH:mm:ss.SSS"; nothing for any other value.
std::optional<Date> legacyInstant(const Decoder& d) {
  if (d.kind() == Decoder::Kind::number) {
    try {
      // Milliseconds become seconds, so 1500 gives 1.5 s after the epoch.
      return Date::fromSecondsSince1970(static_cast<double>(d.decodeInt64()) / 1000.0);
    } catch (const DecodingError&) {
      return std::nullopt;  // a fraction, or beyond 64 bits
    }
  }
  if (d.kind() == Decoder::Kind::string) {
    std::string text = d.decodeString();
    // "yyyy-MM-dd HH:mm:ss" takes 19 characters, so the dot sits at index 19; the length test must
    // come first to keep that index in range.
    if (text.size() < 20 || text[19] != '.') return std::nullopt;
    return parseDateText(text);
  }
  return std::nullopt;
}

}  // namespace

void Codable<ExtractedMetadata>::encode(Encoder& e, const ExtractedMetadata& value) {
  e.encodeEmptyObject();
  e.field("imageMetadata", [&](Encoder& c) { encodeValue(c, value.imageMetadata); });
}

ExtractedMetadata Codable<ExtractedMetadata>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  if (d.contains("imageMetadata"))
    return {d.field("imageMetadata", [](const Decoder& c) { return decodeValue<ImageMetadata>(c); })};

  ImageMetadata metadata;
  d.fieldIfPresent("orientedPixelSize", [&](const Decoder& c) {
    auto size = decodeValue<std::array<double, 2>>(c);
    // The stored size is already oriented, so `up` keeps width and height from being exchanged.
    metadata.orientedPixelSize = PixelSize::make(std::pair{size[0], size[1]}, ImageOrientation::up);
  });
  // Unlike the capture time, a number that is no 64-bit integer throws here and fails the whole
  // decode.
  d.fieldIfPresent("rating", [&](const Decoder& c) { metadata.rating = c.decodeInt64(); });
  d.fieldIfPresent("originalFileName", [&](const Decoder& c) { metadata.originalFileName = c.decodeString(); });
  d.fieldIfPresent("originalDateTime", [&](const Decoder& c) {
    if (auto instant = legacyInstant(c)) metadata.captureDateTime = CaptureDateTime::fromDate(*instant, TimeZone::gmt());
  });
  return {std::move(metadata)};
}

}  // namespace pelora
