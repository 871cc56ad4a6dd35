/*
 * Builds pixel sizes whose sides are at least 1 and codes them as JSON. The constructor reports
 * bad sides and raises them to 1, while both make functions answer with nothing. The one taking
 * doubles truncates and hands over to the integer one, which swaps the sides where the orientation
 * calls for it; decoding uses the integer one too.
 */
#include "ImageMetadata/PixelSize.h"

#include <cmath>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

PixelSize::PixelSize(std::int64_t width, std::int64_t height) : width_(width), height_(height) {
  if (width > 0 && height > 0) return;
  // Reported before the repair, so the message shows the sides as given: 0x50 is named as such and
  // then becomes 1x50.
  reportIssue("A PixelSize needs a positive width and height, not " + std::to_string(width) + "x" +
              std::to_string(height));
  if (width_ < 1) width_ = 1;
  if (height_ < 1) height_ = 1;
}

std::optional<PixelSize> PixelSize::make(std::int64_t width, std::int64_t height, ImageOrientation orientation) {
  // Tested ahead of the constructor, so bad input here causes no issue report.
  if (width <= 0 || height <= 0) return std::nullopt;
  // A stored 6000x4000 with orientation `right`, EXIF 6, becomes 4000x6000.
  return isTransposing(orientation) ? PixelSize(height, width) : PixelSize(width, height);
}

namespace {
// The side truncated toward zero, when it is finite and fits 64 bits.
std::optional<std::int64_t> truncatedSide(double side) {
  // 4000.7 gives 4000. 0.9 gives 0, which passes here and is refused by the integer make. NaN and
  // infinity come through trunc unchanged and fail the test below.
  double truncated = std::trunc(side);
  // 2^63 is exactly representable; every double below it converts.
  if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
    return std::nullopt;
  return static_cast<std::int64_t>(truncated);
}
}  // namespace

std::optional<PixelSize> PixelSize::make(std::optional<std::pair<double, double>> size,
                                         ImageOrientation orientation) {
  if (!size) return std::nullopt;
  auto width = truncatedSide(size->first);
  auto height = truncatedSide(size->second);
  if (!width || !height) return std::nullopt;
  return make(*width, *height, orientation);
}

void Codable<PixelSize>::encode(Encoder& e, const PixelSize& value) {
  e.encodeEmptyObject();
  e.field("width", [&](Encoder& c) { c.encode(value.width()); });
  e.field("height", [&](Encoder& c) { c.encode(value.height()); });
}

PixelSize Codable<PixelSize>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  auto width = d.field("width", [](const Decoder& c) { return c.decodeInt64(); });
  auto height = d.field("height", [](const Decoder& c) { return c.decodeInt64(); });
  // `up` keeps the sides in the order they were written. Going through make lets a document with a
  // zero side fail instead of being read as 1.
  auto size = PixelSize::make(width, height, ImageOrientation::up);
  if (!size)
    d.fail(DecodingError::Kind::dataCorrupted,
           "A pixel size needs a positive width and height, not " + std::to_string(width) + "x" + std::to_string(height));
  return *size;
}

}  // namespace pelora
