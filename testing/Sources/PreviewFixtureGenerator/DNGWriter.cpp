/*
 * Turns a description of a raw photo into a DNG file through libtiff. The description is checked
 * first, then the tags are set, then the scene function is sampled once per active photosite and
 * reduced to the one colour its filter passes, and last the directory is written. Tags and samples
 * are derived from the same pattern and black-level tables, so a reader that follows the tags
 * finds the mosaic and black levels that were written. The helpers below supply a ready-made scene
 * and a write-once cache.
 */
#include "PreviewFixtureGenerator/DNGWriter.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pelora::testing {

void writeDNG(const std::filesystem::path& file, const DNGDescription& d) {
  // A string of any other length also gets 2 here, but fails the check below before the cell is
  // used.
  const int cell = d.cfa.size() == 36 ? 6 : 2;
  const bool validCFA = (d.cfa.size() == 4 || d.cfa.size() == 36) &&
                        d.cfa.find_first_not_of("RGB") == std::string::npos;
  const bool validBlack = d.blackPattern.empty() || d.blackPattern.size() == 4 || d.blackPattern.size() == 36;
  if (d.width < 1 || d.height < 1 || !d.scene || !validCFA || !validBlack || d.leftMargin < 0 || d.topMargin < 0 ||
      d.rightMargin < 0 || d.bottomMargin < 0)
    throw std::runtime_error("Cannot write fixture " + file.string() + ": bad raw description");
  // The "b" in the mode makes libtiff write big-endian; without it the machine's order is used.
  // The unique_ptr closes the file on every throw below.
  std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(TIFFOpen(file.c_str(), d.bigEndian ? "wb" : "w"), &TIFFClose);
  if (!tif) throw std::runtime_error("Cannot write fixture " + file.string());
  TIFF* t = tif.get();
  const int fullWidth = d.leftMargin + d.width + d.rightMargin;
  const int fullHeight = d.topMargin + d.height + d.bottomMargin;
  const std::uint8_t dngVersion[4] = {1, 4, 0, 0}, backward[4] = {1, 1, 0, 0};
  const std::uint16_t repeat[2] = {static_cast<std::uint16_t>(cell), static_cast<std::uint16_t>(cell)};
  std::vector<std::uint8_t> pattern;
  // The codes 0, 1, 2 for red, green, blue are what the CFAPattern tag stores, and they also serve
  // as the index into the scene's rgb triple when samples are computed.
  for (char c : d.cfa) pattern.push_back(c == 'R' ? 0 : c == 'G' ? 1 : 2);
  const float colorMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
  const float neutral[3] = {1, 1, 1};
  // Side of the repeating black cell: 6, 2, or 1 when a single level holds everywhere. `black`
  // then has blackCell × blackCell entries, which blackAt relies on.
  const int blackCell = d.blackPattern.size() == 36 ? 6 : d.blackPattern.size() == 4 ? 2 : 1;
  std::vector<float> black;
  if (d.blackPattern.empty())
    black.push_back(d.blackLevel);
  else
    for (auto level : d.blackPattern) black.push_back(level);
  const std::uint16_t blackRepeat[2] = {static_cast<std::uint16_t>(blackCell), static_cast<std::uint16_t>(blackCell)};
  const std::uint32_t white[1] = {d.whiteLevel};
  // Order is top, left, bottom, right, with the last two exclusive. Margins of 8 left and 6 top
  // around 100 × 50 photosites give 6, 8, 56, 108.
  const std::uint32_t activeArea[4] = {static_cast<std::uint32_t>(d.topMargin), static_cast<std::uint32_t>(d.leftMargin),
                                       static_cast<std::uint32_t>(d.topMargin + d.height),
                                       static_cast<std::uint32_t>(d.leftMargin + d.width)};

  TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(fullWidth));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(fullHeight));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(d.orientation));
  // The whole image is one strip, as the rows are written from top to bottom without a break.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(fullHeight));
  TIFFSetField(t, TIFFTAG_MAKE, d.make.c_str());
  TIFFSetField(t, TIFFTAG_MODEL, d.model.c_str());
  TIFFSetField(t, TIFFTAG_SOFTWARE, "Pelora fixture generator");
  TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  TIFFSetField(t, TIFFTAG_CFAPATTERN, static_cast<int>(pattern.size()), pattern.data());
  TIFFSetField(t, TIFFTAG_DNGVERSION, dngVersion);
  TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, backward);
  TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, (d.make + " " + d.model).c_str());
  TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
  TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, static_cast<std::uint16_t>(21));  // D65
  TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  // The repeat size goes before the levels and is left out for a single level, where the tag's
  // default of 1 × 1 applies.
  if (blackCell > 1) TIFFSetField(t, TIFFTAG_BLACKLEVELREPEATDIM, blackRepeat);
  TIFFSetField(t, TIFFTAG_BLACKLEVEL, static_cast<std::uint32_t>(black.size()), black.data());
  TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, white);
  if (d.leftMargin || d.topMargin || d.rightMargin || d.bottomMargin) TIFFSetField(t, TIFFTAG_ACTIVEAREA, activeArea);
  if (!d.linearizationTable.empty())
    TIFFSetField(t, TIFFTAG_LINEARIZATIONTABLE, static_cast<int>(d.linearizationTable.size()), d.linearizationTable.data());
  std::vector<std::uint32_t> masked;
  for (const auto& area : d.maskedAreas) masked.insert(masked.end(), area.begin(), area.end());
  if (!masked.empty()) TIFFSetField(t, TIFFTAG_MASKEDAREAS, static_cast<int>(masked.size()), masked.data());
  if (d.defaultCrop[2] > 0) {
    const float origin[2] = {d.defaultCrop[0], d.defaultCrop[1]}, size[2] = {d.defaultCrop[2], d.defaultCrop[3]};
    TIFFSetField(t, TIFFTAG_DEFAULTCROPORIGIN, origin);
    TIFFSetField(t, TIFFTAG_DEFAULTCROPSIZE, size);
  }
  if (!d.opcodeList3.empty()) {
    // libtiff does not know the tag: declare it as undefined bytes with a count.
    static const TIFFFieldInfo opcodeList3Info[] = {
        {51022, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1, const_cast<char*>("OpcodeList3")}};
    // The tag has to be declared before it is set, or TIFFSetField rejects it as unknown.
    // TIFF_VARIABLE2 makes the count a 32-bit argument, hence the cast on the next line.
    TIFFMergeFieldInfo(t, opcodeList3Info, 1);
    TIFFSetField(t, 51022, static_cast<std::uint32_t>(d.opcodeList3.size()), d.opcodeList3.data());
  }

  // libtiff does not know the capture tags outside an EXIF directory.
  static const TIFFFieldInfo captureInfo[] = {
      {33437, 1, 1, TIFF_RATIONAL, FIELD_CUSTOM, 1, 0, const_cast<char*>("FNumber")},
      {37386, 1, 1, TIFF_RATIONAL, FIELD_CUSTOM, 1, 0, const_cast<char*>("FocalLength")},
      {42036, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("LensModel")}};
  // The three tags are declared together if one of them is needed; each is then set only if it has
  // a value.
  if (d.fNumber > 0 || d.focalLength > 0 || !d.lensModel.empty()) TIFFMergeFieldInfo(t, captureInfo, 3);
  if (d.fNumber > 0) TIFFSetField(t, 33437, static_cast<double>(d.fNumber));
  if (d.focalLength > 0) TIFFSetField(t, 37386, static_cast<double>(d.focalLength));
  if (!d.lensModel.empty()) TIFFSetField(t, 42036, d.lensModel.c_str());

  // Coordinates count from the active area's origin, not the file's, so margins do not shift the
  // colour phase. They must not be negative, since % would then give a negative index; the loop
  // below calls this for active photosites only.
  const auto colorAt = [&](int x, int y) { return pattern[static_cast<std::size_t>((y % cell) * cell + x % cell)]; };
  const auto blackAt = [&](int x, int y) {
    return static_cast<double>(black[static_cast<std::size_t>((y % blackCell) * blackCell + x % blackCell)]);
  };
  std::vector<std::uint16_t> row(static_cast<std::size_t>(fullWidth));
  for (int ry = 0; ry < fullHeight; ++ry) {
    const int y = ry - d.topMargin;
    for (int rx = 0; rx < fullWidth; ++rx) {
      const int x = rx - d.leftMargin;
      // Margin photosites keep this plain level, even when a black pattern is given.
      double value = d.blackLevel;
      if (x >= 0 && y >= 0 && x < d.width && y < d.height) {
        double rgb[3];
        d.scene(x, y, rgb);
        const double level = blackAt(x, y);
        // Scales 0...1 onto black...white, clipping what lies outside. With black 256 and white
        // 16383, 0.5 gives 256 + 8063.5 = 8319.5, stored as 8320.
        value = level + std::clamp(rgb[colorAt(x, y)], 0.0, 1.0) * (d.whiteLevel - level);
      }
      row[static_cast<std::size_t>(rx)] = static_cast<std::uint16_t>(std::lround(value));
    }
    // libtiff may swap the bytes of this buffer in place for the other byte order; that does no
    // harm because each pass refills the whole row.
    if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(ry), 0) < 0)
      throw std::runtime_error("Cannot write fixture " + file.string());
  }
  if (!TIFFWriteDirectory(t)) throw std::runtime_error("Cannot write fixture " + file.string());
}

void colourWaves(int x, int y, double rgb[3]) {
  // Red stays within 0.10 to 0.60, green within 0.25 to 0.65 and blue within 0.10 to 0.50, so
  // writeDNG clips nothing. The unequal periods keep the channels from moving together.
  rgb[0] = 0.35 + 0.25 * std::sin(x / 53.0 + y / 71.0);
  rgb[1] = 0.45 + 0.2 * std::cos(x / 61.0 - y / 39.0);
  rgb[2] = 0.3 + 0.2 * std::sin((x + y) / 47.0);
}

DNGDescription colourWavesDNG(int width, int height) {
  DNGDescription d;
  d.width = width;
  d.height = height;
  d.leftMargin = 8;
  d.topMargin = 6;
  d.scene = colourWaves;
  return d;
}

std::filesystem::path cachedDNG(const std::filesystem::path& file, const DNGDescription& description) {
  // An existing file is returned without comparing it with the description, so a changed
  // description needs a new file name or the old file deleted.
  if (std::filesystem::exists(file)) return file;
  const std::filesystem::path partial = file.string() + ".partial";
  writeDNG(partial, description);
  // The partial file sits beside the final one, so the rename stays within one folder. A leftover
  // partial from an earlier run is simply overwritten by writeDNG.
  std::filesystem::rename(partial, file);
  return file;
}

}  // namespace pelora::testing
