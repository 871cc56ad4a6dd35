// The orientation a file's metadata, as exiv2 reads it, gives its picture:
// the EXIF Orientation (of the first image) when the file has one, else the
// XMP one (`tiff:Orientation`), which some writers of PNG, AVIF and other
// files record alone. The import, which reads the rest of a photo's
// metadata through ExifTool (whose ranking of the two differs in a PNG or an
// AVIF), takes the orientation from this reading too (ImageMetadataReader.h),
// so the orientation a photo is stored with and the one its picture is
// turned by are one.
#pragma once

#include <cstdint>
#include <optional>

namespace Exiv2 {
class ExifData;
class XmpData;
}  // namespace Exiv2

namespace pelora {

// The value as the file holds it (in 1...8 when the file is sound); nothing
// when neither block holds a number. Takes exiv2's XMP lock (Exiv2Setup.h).
std::optional<std::int64_t> exiv2Orientation(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp);

}  // namespace pelora
