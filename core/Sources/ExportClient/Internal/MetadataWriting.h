// Image properties into files through exiv2: each property becomes its tag
// in the tag's own type (numbers to rationals or integers, texts to ASCII,
// GPS coordinates in degrees to degrees, minutes and seconds, versions to
// their four digits, the texts of a repeatable IPTC dataset to one dataset
// each, in order). A value a tag cannot take is left out rather than
// failing the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ExportClient/Internal/PropertyMapping.h"

namespace pelora {

// The encoded JPEG, TIFF or PNG file with the properties written into it;
// everything the encoder wrote (pixels, ICC profile) is kept. Throws
// std::runtime_error when exiv2 cannot write the file.
std::vector<std::uint8_t> writingMetadata(const std::vector<std::uint8_t>& encoded, const ImageProperties& properties);

// The TIFF, EXIF and GPS properties as an Exif block (TIFF header first),
// for containers that carry one (HEIC); empty without such properties.
std::vector<std::uint8_t> exifBlock(const ImageProperties& properties);

// The EXIF Copyright of a source file as its bytes hold it, when it is in
// the two-part form: the photographer's notice, a NUL, the editor's (an
// absent photographer's part is a space). ExifTool hands such a text over
// with a line feed for the NUL and without that space, as it hands over a
// text that holds a line feed of its own, so the bytes are read here.
// Trailing NULs are left out. None for a text of one part, a file without
// the tag or one exiv2 cannot read.
std::optional<std::string> twoPartExifCopyright(const std::filesystem::path& source);

// The IPTC properties as an XMP packet; empty without them.
std::string xmpPacketOfIPTC(const ImageProperties& properties);

}  // namespace pelora
