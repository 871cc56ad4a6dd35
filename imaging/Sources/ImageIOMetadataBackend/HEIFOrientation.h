// How a HEIF file turns its own picture. The container gives the primary
// image's rotation (`irot`) and mirroring (`imir`) as properties of the item,
// and libheif applies them as it decodes: the image readers hand out the
// picture upright. The EXIF Orientation that phones also write into the file
// repeats that turn for readers of EXIF alone; applied on top of the decoded
// picture it would turn it a second time. Some writers record the turn only
// in EXIF, with no rotation or mirroring in the container: for those the
// EXIF Orientation is the only word on it.
#pragma once

#include <filesystem>
#include <optional>

namespace pelora {

// The rotation and mirroring of the file's primary image, as the EXIF
// orientation (1...8) that turns its stored pixels into the picture libheif
// decodes: 1 when the image has neither. Properties apply in the order the
// item lists them; `irot` turns counter-clockwise by its angle, and `imir`
// mirrors the way libheif reads it (the low bit set exchanges left and
// right, clear exchanges top and bottom). Nothing when the file is no ISO
// base media file with an item-based `meta` box, or when those boxes are cut
// short or malformed. Reads only the boxes before and in `meta`, never the
// image data.
std::optional<int> heifContainerOrientation(const std::filesystem::path& path);

// For a HEIF, the orientation (1...8) still to apply to the picture libheif
// decodes: 1 when its container turns or mirrors the image, else the
// Orientation of its EXIF block as libheif finds it (exiv2's own reading of
// the file misses it in some layouts), 1 when it has none. Nothing for a
// file whose container `heifContainerOrientation` cannot read.
std::optional<int> heifOrientationAfterDecoding(const std::filesystem::path& path);

}  // namespace pelora
