// Demosaic of a RAW file's mosaic (one 16-bit value per photosite) into a
// texture of the same size. The cell of the pattern is counted from the
// visible image's origin, so the passes work in visible coordinates: they
// read only the visible area (extended past its edges by whole cells, so
// masked margin photosites never bleed into the image) and write it at its
// place in the raw-sized texture, whose margins stay black.
//
// Bayer: ratio-corrected demosaicing (after L. Sanz Rodríguez's RCD):
//   debayer0  directional discrimination vh = V / (V + H), V and H local sums
//             of squared first and second vertical (horizontal) differences;
//   debayer1  low-pass luminance L = 3x3 binomial of the mosaic (R:G:B = 1:2:1
//             at every site);
//   debayer2  green at red and blue sites: each neighbour's green times the
//             luminance ratio 2 L(p) / (L(p) + L(p ± 2)), blended per axis by
//             inverse gradients and between axes by vh (or its diagonal
//             neighbours' mean where that is more decided);
//   debayer3  red at blue sites and blue at red sites from the diagonal
//             colour differences (X - G), weighted by inverse gradients;
//   debayer4  red and blue at green sites from the axial colour differences,
//             weighted as in debayer2.
// hotPixel replaces a photosite brighter than twice its brightest same-colour
// neighbour (plus 2 % of white) by their mean; fixOnePixel sets non-finite
// or negative results to 0; demosaic_finalize encodes with the sRGB curve.
//
// X-Trans: a one-pass directional method in Markesteijn's manner (see
// XTransDemosaic.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ImageEngine/Bitmap.h"
#include "LibRAW/ComputeDevice.h"
#include "LibRAW/UnpackedImage.h"
#include "LibRAWModel/RAWPattern.h"

namespace pelora {

enum class DemosaicXtransError {
  failedToCreateTexture,
  failedToCreateCommandBuffer,
  missingPipelineState,
  invalidPattern,
  failedToCreatePatternBuffer
};

// The visible area in photosites of the raw data.
struct VisibleArea {
  int left = 0, top = 0, width = 0, height = 0;
  // The area clamped to a width x height mosaic; the whole mosaic when empty.
  VisibleArea within(int mosaicWidth, int mosaicHeight) const;
};

// A width x height texture whose margins outside the visible area are black
// and opaque and whose visible area is left for the demosaic to write; none
// for a negative size. Throws ImageAllocationError when it is over the
// decode limit or cannot be allocated.
std::optional<Bitmap> makeMosaicTexture(int width, int height, const VisibleArea& visible,
                                        const ComputeDevice& device);

struct DemosaicBayer {
  struct InvalidBlackLevelsError : std::exception {
    const char* what() const noexcept override { return "Invalid black levels for a Bayer mosaic"; }
  };
  // Raw values 0...3.
  enum class Pattern : std::uint32_t { GRBG = 0, GBRG = 1, RGGB = 2, BGGR = 3 };
  static std::optional<Pattern> patternFromRawValue(std::uint32_t rawValue);
  static Pattern pattern(BayerPattern bayer);

  static const std::vector<std::string>& kernelNames();

  // Throws DemosaicError::missingPipelineState when the library lacks a kernel.
  DemosaicBayer(const std::uint16_t* data, std::uint32_t r, std::uint32_t g1, std::uint32_t b, std::uint32_t g2,
                std::uint32_t maxValue, Pattern pattern, int width, int height, VisibleArea visible,
                ComputeDevice device);
  // The width x height texture.
  Bitmap demosaic() const;
  // The visible area's result in linear light, before the sRGB encoding:
  // three width x height planes, of which the visible area is written.
  void demosaicLinear(float* r, float* g, float* b) const;

  const std::uint16_t* fromMosaicUInt16Data;
  std::uint32_t blackLevels[4];
  std::uint32_t maxValue;
  Pattern bayerPattern;
  int width, height;
  VisibleArea visible;
  ComputeDevice device;
};

struct DemosaicXtrans {
  static const std::vector<std::string>& kernelNames();

  // Throws DemosaicXtransError::invalidPattern unless the pattern holds 36 entries.
  DemosaicXtrans(const std::uint16_t* data, BlackLevels blackLevels, std::uint32_t maxValue,
                 std::vector<std::uint8_t> pattern, int width, int height, VisibleArea visible,
                 ComputeDevice device);
  Bitmap demosaic() const;

  // One black level per cell, as a fraction of the white level: an X-Trans
  // pattern's own, or the per-channel level of the cell's colour (r, g1, b).
  std::vector<float> cellBlackLevels() const;

  const std::uint16_t* fromMosaicUInt16Data;
  BlackLevels blackLevels;
  std::uint32_t maxValue;
  std::vector<std::uint8_t> pattern;
  int width, height;
  VisibleArea visible;
  ComputeDevice device;
};

// The values that steer the Super CCD geometry, all from the pattern.
struct SuperCCDKernelParameters {
  std::int32_t fujiWidth, fujiLayout, rawWidth, rawHeight, leftMargin, topMargin, diamondWidth, diamondHeight,
      finalWidth, finalHeight;
  static SuperCCDKernelParameters from(const SuperCCDPattern& pattern);
};

// Super CCD photosites lie on a grid turned by 45 degrees. LibRaw's layout
// (which the pattern's sizes describe) lays them into an upright "diamond"
// Bayer mosaic of diamondWidth x diamondHeight, with w = fujiWidth:
//   layout 0 (rows of 2w photosites): raw (row, col) of the visible data goes
//     to diamond row w - 1 + row - col/2, column row + (col + 1)/2;
//   layout 1 (rows of w photosites): to diamond row w - 1 - col + row/2,
//     column col + (row + 1)/2
// (integer halves), whose Bayer cell at the diamond's origin is RGGB for an
// odd w and GBRG for an even one. The diamond texture is that mosaic moved
// by the whole photosites (0 or 1 each way) that bring the pattern's own
// cell to its origin. Diamond sites no photosite reaches (its corners) take
// the nearest photosite of the same colour, moving by whole cells, so the
// Bayer passes see no black wedges.
// The upright image (finalWidth x finalHeight) samples the demosaiced
// diamond bilinearly at row w - 1 + (y - x) / sqrt 2, column (y + x) / sqrt 2
// (LibRaw's coordinates) for its pixel (x, y).
struct SuperCCDGeometry {
  SuperCCDKernelParameters parameters;
  BayerPattern bayerPattern;
  // The diamond texture's offset from LibRaw's diamond.
  int shiftX = 0, shiftY = 0;
  SuperCCDGeometry(const SuperCCDKernelParameters& parameters, BayerPattern bayerPattern);
  // The photosite (raw column, raw row, margins included) whose value fills
  // diamond texture site (x, y).
  std::pair<int, int> rawSite(int x, int y) const;
  // The diamond texture position sampled by upright pixel (x, y).
  std::pair<double, double> diamondPoint(double x, double y) const;
};

// "superCCD_diagonalToDiamond": the diamond mosaic, diamondWidth x
// diamondHeight values.
std::vector<std::uint16_t> superCCDDiagonalToDiamond(const std::uint16_t* raw, const SuperCCDGeometry& geometry,
                                                     const ComputeDevice& device);

struct DemosaicSuperCCD {
  struct InvalidBlackLevelsError : std::exception {
    const char* what() const noexcept override { return "Invalid black levels for a Super CCD mosaic"; }
  };
  // The crop that centres a final size within the pattern's: half the
  // differences, truncated toward zero.
  static std::pair<int, int> cropOffset(const SuperCCDPattern& pattern, int finalWidth, int finalHeight);
  static const std::vector<std::string>& geometryKernelNames();

  // Throws DemosaicError::failedToCreateFunction when the library lacks a
  // geometry kernel, missingPipelineState when it lacks a Bayer one.
  DemosaicSuperCCD(const std::uint16_t* data, std::uint32_t r, std::uint32_t g1, std::uint32_t b, std::uint32_t g2,
                   std::uint32_t maxValue, SuperCCDPattern pattern, int finalWidth, int finalHeight,
                   ComputeDevice device);
  // The finalWidth x finalHeight texture: the diamond demosaiced by the
  // Bayer passes, turned upright and cropped about its centre.
  Bitmap demosaic() const;

  const std::uint16_t* fromMosaicUInt16Data;
  std::uint32_t blackLevels[4];
  std::uint32_t maxValue;
  SuperCCDPattern pattern;
  int finalWidth, finalHeight;
  ComputeDevice device;
};

// The texture of a mosaic: width x height for Bayer and X-Trans, the
// visible area demosaiced; the pattern's final size for Super CCD (width,
// height and the visible area are then not used). Throws the Bayer or Super
// CCD InvalidBlackLevelsError for X-Trans levels on those mosaics and the
// errors of the demosaics.
Bitmap demosaicOnGPU(const std::uint16_t* data, const BlackLevels& blackLevels, std::uint32_t maxValue,
                     const RAWPattern& pattern, int width, int height, VisibleArea visible,
                     const ComputeDevice& device);

}  // namespace pelora
