/*
 * Compares, writes and reads photo metadata. Encoding and decoding both walk one table that pairs
 * each key with its member, so a field missing from the table is neither written nor read by that
 * walk. Decoding holds back the two capture keys, reads them afterwards, and turns to the older
 * key when no capture time was found.
 */
#include "ImageMetadata/ImageMetadata.h"

#include <tuple>

namespace pelora {

// Defaulted, so a newly declared field joins the comparison without an edit here.
bool operator==(const ImageMetadata&, const ImageMetadata&) = default;

namespace {

// Every field, in the order of the keys.
auto fieldsInKeyOrder() {
  using M = ImageMetadata;
  // Kept by hand in step with codingKeys; the members are declared in a different order, with
  // imageType after rating.
  return std::make_tuple(
      field("aperture", &M::aperture), field("artist", &M::artist), field("cameraMake", &M::cameraMake),
      field("cameraModel", &M::cameraModel), field("copyright", &M::copyright),
      field("captureDateTime", &M::captureDateTime), field("captureOffsetSeconds", &M::captureOffsetSeconds),
      field("exposureBias", &M::exposureBias), field("exposureProgram", &M::exposureProgram),
      field("flash", &M::flash), field("focalLength", &M::focalLength),
      field("focalLength35mm", &M::focalLength35mm), field("gps", &M::gps), field("imageType", &M::imageType),
      field("iso", &M::iso), field("lensMake", &M::lensMake), field("lensModel", &M::lensModel),
      field("meteringMode", &M::meteringMode), field("originalFileName", &M::originalFileName),
      field("orientation", &M::orientation), field("orientedPixelSize", &M::orientedPixelSize),
      field("pixelSize", &M::pixelSize), field("rating", &M::rating), field("shutterSpeed", &M::shutterSpeed),
      field("whiteBalanceMode", &M::whiteBalanceMode));
}

// Used by decoding alone: whether the offset may be read depends on whether a capture time was
// found, so neither key can be taken in the table pass.
bool isCaptureKey(std::string_view key) { return key == "captureDateTime" || key == "captureOffsetSeconds"; }

template <class F>
void encodeField(Encoder& e, const ImageMetadata& value, const F& f) {
  // Tests whether the optional is filled, not what it holds: a flash of false or a rating of 0 is
  // still written.
  if (const auto& member = value.*(f.member)) e.field(f.key, [&](Encoder& c) { encodeValue(c, *member); });
}

// A missing key and null both leave the field absent.
template <class F>
void decodeField(const Decoder& d, ImageMetadata& value, const F& f) {
  using Wrapped = typename F::Member::value_type;
  d.fieldIfPresent(f.key, [&](const Decoder& c) { (value.*(f.member)).emplace(decodeValue<Wrapped>(c)); });
}

}  // namespace

void Codable<ImageMetadata>::encode(Encoder& e, const ImageMetadata& value) {
  // Comes before the fields so that metadata with nothing set is still an object, the one kind
  // decode accepts.
  e.encodeEmptyObject();
  // A comma fold runs left to right, which makes the table order the order of writing.
  std::apply([&](const auto&... f) { (encodeField(e, value, f), ...); }, fieldsInKeyOrder());
}

ImageMetadata Codable<ImageMetadata>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  ImageMetadata value;
  // Both arms of the conditional must have type void, hence void() for the skipped keys.
  std::apply([&](const auto&... f) { ((isCaptureKey(f.key) ? void() : decodeField(d, value, f)), ...); },
             fieldsInKeyOrder());
  decodeField(d, value, field("captureDateTime", &ImageMetadata::captureDateTime));
  if (value.captureDateTime) {
    decodeField(d, value, field("captureOffsetSeconds", &ImageMetadata::captureOffsetSeconds));
    return value;
  }
  // The older form kept the capture as an instant; its UTC wall clock is
  // the capture time. Its offset key, if any, is not trusted.
  std::optional<Date> instant;
  d.fieldIfPresent(ImageMetadata::legacyCodingKeys[0], [&](const Decoder& c) { instant = decodeValue<Date>(c); });
  // An instant of 06:05:03 UTC on 9 March 2024 becomes "2024-03-09 06:05:03.000". If fromDate
  // gives nothing, the capture time stays absent.
  if (instant) value.captureDateTime = CaptureDateTime::fromDate(*instant, TimeZone::gmt());
  return value;
}

}  // namespace pelora
