#include "PreviewFixtureGenerator/DNGWriter.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pelora::testing {

void writeDNG(const std::filesystem::path& file, const DNGDescription& d) {
  if (d.width < 2 || d.height < 2 || d.width % 2 || d.height % 2 || !d.scene)
    throw std::runtime_error("Cannot write fixture " + file.string() + ": bad raw description");
  std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(TIFFOpen(file.c_str(), "w"), &TIFFClose);
  if (!tif) throw std::runtime_error("Cannot write fixture " + file.string());
  TIFF* t = tif.get();
  const std::uint8_t dngVersion[4] = {1, 4, 0, 0}, backward[4] = {1, 1, 0, 0};
  const std::uint16_t repeat[2] = {2, 2};
  const std::uint8_t pattern[4] = {0, 1, 1, 2};
  const float colorMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
  const float neutral[3] = {1, 1, 1};
  const float black[1] = {static_cast<float>(d.blackLevel)};
  const std::uint32_t white[1] = {d.whiteLevel};

  TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(d.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(d.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(d.orientation));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(d.height));
  TIFFSetField(t, TIFFTAG_MAKE, d.make.c_str());
  TIFFSetField(t, TIFFTAG_MODEL, d.model.c_str());
  TIFFSetField(t, TIFFTAG_SOFTWARE, "Pelora fixture generator");
  TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
  TIFFSetField(t, TIFFTAG_DNGVERSION, dngVersion);
  TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, backward);
  TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, (d.make + " " + d.model).c_str());
  TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
  TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, static_cast<std::uint16_t>(21));  // D65
  TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  TIFFSetField(t, TIFFTAG_BLACKLEVEL, 1, black);
  TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, white);

  std::vector<std::uint16_t> row(static_cast<std::size_t>(d.width));
  const double range = d.whiteLevel - d.blackLevel;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      double rgb[3];
      d.scene(x, y, rgb);
      const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
      const double v = std::clamp(rgb[channel], 0.0, 1.0);
      row[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(std::lround(d.blackLevel + v * range));
    }
    if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
      throw std::runtime_error("Cannot write fixture " + file.string());
  }
  if (!TIFFWriteDirectory(t)) throw std::runtime_error("Cannot write fixture " + file.string());
}

}  // namespace pelora::testing
