// Reading an image file as a source image, as Core Image reads a URL: PNG,
// JPEG, TIFF and HEIF, 8 or 16 bits per channel (HEIF up to 16), with the
// file's embedded ICC profile as its colour space (sRGB, or grey gamma 2.2
// for grey images, when it has none or lcms2 cannot use it). The pixels are
// decoded at once; no orientation is applied. Null when the file cannot be
// read or decoded (a missing file, an unknown format, CMYK, a corrupt file).
#pragma once

#include <filesystem>

#include "ImageEngine/Image.h"

namespace pelora {

ImagePtr readImageFile(const std::filesystem::path& path);

}  // namespace pelora
