// XMP sidecars: the capture date-time, its offset and the star rating of a
// photo, read from the ".xmp" file beside it into an `ImageMetadata` record
// (built as for image files, so callers can merge the two).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "CameraMetadata/MetadataFields.h"
#include "CameraMetadata/MetadataReader.h"
#include "ImageMetadata/ImageMetadata.h"
#include "URL/URL.h"

namespace pelora {

// Parses sidecars with exiv2's XMP parser. Serves DateTimeOriginal and
// OffsetTimeOriginal (from "exif:DateTimeOriginal", else
// "photoshop:DateCreated") and Rating ("xmp:Rating") for files conforming to
// the XMP type. Throws the FileError of reading the file, and FileError
// `fileReadCorruptFile` with the path for bytes that are no XMP.
class XMPSidecarBackend final : public MetadataBackend {
 public:
  explicit XMPSidecarBackend(std::string name = "XMP sidecar") : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  bool supports(AnyMetadataField field, const UTType& contentType) const override;
  MetadataValues read(const std::vector<AnyMetadataField>& fields, const URL& url) const override;

  // The first 19 characters of an XMP date ("2023-05-01T12:34:56") split at
  // "-", "T" and ":": exactly six integers, kept as the wall clock written.
  static std::optional<DateTimeOriginalValue> parseDateTime(std::string_view text);
  // After the first "T": "Z" is GMT, else the last "+" or "-" and then
  // hours ":" minutes (exactly two integers).
  static std::optional<TimeZone> parseOffset(std::string_view text);
  // A decimal integer with an optional sign, nothing else.
  static std::optional<std::int64_t> parseRating(std::string_view text);

 private:
  std::string name_;
};

struct XMPSidecarReader {
  MetadataReader metadataReader;

  // Over `XMPSidecarBackend` named "XMP sidecar".
  static XMPSidecarReader standard();

  // A record with at most the capture time, offset and rating, and the
  // sidecar's own file name. Throws the reader's errors, and MissingField for
  // DateTimeOriginal when the file is not of the XMP type.
  ImageMetadata read(const URL& url) const;
};

}  // namespace pelora
