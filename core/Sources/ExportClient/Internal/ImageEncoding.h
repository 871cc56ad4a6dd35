// Encoding a rendered bitmap as an image file in memory: JPEG (libjpeg-turbo),
// TIFF (libtiff), PNG (libpng) and HEIC (libheif). Exports are opaque: the
// colour channels are written as RGB and alpha is dropped (a render's colour
// is premultiplied, so that is the image over black). Each file embeds the
// ICC profile of its colour space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ExportSettingsModel/ExportFormat.h"
#include "ImageEngine/Bitmap.h"

namespace pelora {

// A lossy quality fraction as the encoders take it: round(100 × q), clamped
// to 0...100 (a NaN gives 100).
int encoderQuality(double quality);

// Each throws std::runtime_error when the encoder fails. The bitmap is
// rgba8 for 8-bit output, rgba16 for 16-bit and rgb10 for 10-bit HEIC.
std::vector<std::uint8_t> encodeJPEG(const BitmapView& pixels, double quality, const std::vector<std::uint8_t>& icc);
// The pixel density a TIFF file declares in the tags baseline TIFF requires
// (XResolution, YResolution, ResolutionUnit): pixels per unit, the unit 1
// (none: an aspect ratio only), 2 (inch) or 3 (centimetre). 72 per inch
// unless the source says otherwise.
struct TIFFResolution {
  double x = 72;
  double y = 72;
  std::uint16_t unit = 2;
  bool operator==(const TIFFResolution&) const = default;
};

// TIFF compression tag values 1, 5, 32773, 8.
std::vector<std::uint8_t> encodeTIFF(const BitmapView& pixels, TIFFCompressionMethod compression,
                                     const std::vector<std::uint8_t>& icc, const TIFFResolution& resolution = {});
// `adaptive` lets the encoder try every filter per row; the others force one.
std::vector<std::uint8_t> encodePNG(const BitmapView& pixels, PNGCompressionFilter filter,
                                    const std::vector<std::uint8_t>& icc);
// 8 bits from rgba8, 10 bits from rgb10; the Exif block and XMP packet go
// in as the file's metadata items when not empty. Throws SystemRefusalError
// when the system refused the encoder its threads for now.
std::vector<std::uint8_t> encodeHEIC(const BitmapView& pixels, double quality, const std::vector<std::uint8_t>& icc,
                                     const std::vector<std::uint8_t>& exif, const std::string& xmp);

}  // namespace pelora
