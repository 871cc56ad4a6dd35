// `ExtractedMetadata`: the metadata the import read from a photo's file,
// stored with its import item as JSON in `importItems.extractedMetadata`.
// The database reads the camera and lens names inside it by JSON path, so
// its form is a stored schema.
#pragma once

#include "Coding/Coding.h"
#include "ImageMetadata/ImageMetadata.h"

namespace pelora {

struct ExtractedMetadata {
  ImageMetadata imageMetadata;

  bool operator==(const ExtractedMetadata&) const = default;
};

// JSON: {"imageMetadata": {...}}, always written so. An object without that
// key is the older flat form, read into a record holding only these four:
// "orientedPixelSize" ([width, height] in floats, truncated; no size unless
// both sides are positive), "rating", "originalFileName", and
// "originalDateTime" (milliseconds since 1970, or the text
// "yyyy-MM-dd HH:mm:ss.SSS", both UTC; anything else leaves the capture time
// absent without an error). A malformed "imageMetadata" (null included)
// fails the decode; there is no fallback to the older form.
template <>
struct Codable<ExtractedMetadata> {
  static void encode(Encoder& e, const ExtractedMetadata& value);
  static ExtractedMetadata decode(const Decoder& d);
};

}  // namespace pelora
