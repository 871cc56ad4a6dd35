// `ImageMetadataReader`: one image file's `ImageMetadata`, built from 24
// metadata fields read in one request through whatever backend its
// `MetadataReader` carries (ExifTool for import, the "ImageIO" backend for
// the folder scanner and catalog picker).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CameraMetadata/MetadataReader.h"
#include "ImageMetadata/ImageMetadata.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

struct ImageMetadataReader {
  // Reads `requestedFields()`. Links the reported-size fields to both the
  // ExifTool and the "ImageIO" backends (once per process).
  explicit ImageMetadataReader(MetadataReader metadataReader);

  MetadataReader metadataReader;

  // The pixel size as the file reports it: the ImageIO backend's pixel
  // width and height, ExifTool's "ImageWidth" and "ImageHeight" integers.
  static constexpr MetadataField<std::int64_t> ReportedImageWidth{"ReportedImageWidth"};
  static constexpr MetadataField<std::int64_t> ReportedImageHeight{"ReportedImageHeight"};

  // The 24 fields a read asks for, in order.
  static const std::vector<AnyMetadataField>& requestedFields();

  // Throws what the metadata reader throws (unknown content type, a backend
  // that cannot open the file, ExifTool's errors) and `MissingField` for a
  // field the backend does not serve for the file (LensID excepted). The
  // image type is absent when the content type cannot be learnt. A file the
  // image readers or LibRaw draw has the size and orientation its picture is
  // drawn with, whichever backend read the rest: the "ImageIO" backend's
  // reading (a HEIF's decoded picture and its container turn, else the EXIF
  // Orientation, else the XMP one; a RAW file's picture as the renderer
  // draws it), the oriented size following them; a JPEG, PNG, TIFF or HEIF
  // file that reading cannot open is drawn as stored and has none. One the
  // image readers draw whose headers give no size has its decoded size.
  ImageMetadata read(const URL& url) const;
};

// The record of a read's values. Fields are consulted in a fixed order
// (orientation, reported size, capture time, ...) and the first one the
// backend did not serve ends the build with `MissingField` (unsupported);
// LensID is only consulted when LensModel has no value, and its failure
// just leaves the lens model absent. Sizes need both reported sides:
// `pixelSize` as stored, `orientedPixelSize` turned by the orientation (or
// `up`). The capture offset is the zone's offset from GMT now.
ImageMetadata makeImageMetadata(const MetadataValues& values, const std::string& fileName,
                                const std::optional<UTType>& contentType);

}  // namespace pelora
