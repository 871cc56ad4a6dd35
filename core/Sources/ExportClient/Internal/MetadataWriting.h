// Image properties into files through exiv2: each property becomes its tag
// in the tag's own type (numbers to rationals or integers, texts to ASCII,
// GPS coordinates in degrees to degrees, minutes and seconds, versions to
// their four digits, the texts of a repeatable IPTC dataset to one dataset
// each, in order). A value a tag cannot take is left out rather than
// failing the file.
#pragma once

#include <cstdint>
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

// The IPTC properties as an XMP packet; empty without them.
std::string xmpPacketOfIPTC(const ImageProperties& properties);

}  // namespace pelora
