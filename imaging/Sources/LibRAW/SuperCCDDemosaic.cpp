/*
 * Turns a Super CCD mosaic, whose photosites lie at 45 degrees to the picture, into an upright
 * sRGB-encoded RGBA image. The raw samples are first rearranged into a diamond standing in a
 * rectangular grid, where they form an ordinary Bayer mosaic. The Bayer demosaic then fills three
 * float planes over that grid, and a last pass samples the planes along the rotated axes for each
 * final pixel. One geometry object serves both the first and the last step, so its cell shift has
 * to be applied the same way in each.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "ImageEngine/ImageAllocation.h"
#include "LibRAW/Demosaic.h"
#include "LibRAW/Passes.h"

namespace pelora {

namespace {

constexpr double kHalfRoot2 = 0.7071067811865476;
constexpr int kBandRows = 32;

// The 2x2 cell read row by row, so index y * 2 + x gives the colour at (x, y).
const char* letters(BayerPattern p) {
  switch (p) {
    case BayerPattern::GRBG: return "GRBG";
    case BayerPattern::GBRG: return "GBRG";
    case BayerPattern::RGGB: return "RGGB";
    case BayerPattern::BGGR: return "BGGR";
  }
  return "RGGB";
}

// Rounds towards minus infinity, where plain division rounds towards zero: -1 gives -1 and -3
// gives -2. Diamond corners have negative diagonals, and rawSite needs the remainder to stay 0 or
// 1 there.
int floorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

// The values are positional, so their order must follow the fields of the parameter struct.
SuperCCDKernelParameters SuperCCDKernelParameters::from(const SuperCCDPattern& p) {
  return {p.fujiWidth,   p.fujiLayout,   p.rawWidth,     p.rawHeight,     p.leftMargin,
          p.topMargin,   p.diamondWidth, p.diamondHeight, p.finalWidth,   p.finalHeight};
}

SuperCCDGeometry::SuperCCDGeometry(const SuperCCDKernelParameters& p, BayerPattern bayer)
    : parameters(p), bayerPattern(bayer) {
  // LibRaw's diamond cell at its origin; find the shift that puts the
  // pattern's cell there. One of the four always fits a Bayer cell.
  const char* lib = (p.fujiWidth & 1) != 0 ? "RGGB" : "GBRG";
  const char* own = letters(bayer);
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      bool fits = true;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) fits = fits && lib[((y + dy) & 1) * 2 + ((x + dx) & 1)] == own[y * 2 + x];
      // For example, an even fujiWidth gives GBRG; for an RGGB pattern the R sits in the second
      // row, so the search ends at shiftX 0, shiftY 1.
      if (fits) {
        shiftX = dx;
        shiftY = dy;
        return;
      }
    }
}

// Returns (column, row) in the whole raw image, margins included. Sites outside the photosites are
// folded back onto ones of the same colour, so the diamond's empty corners still continue the
// Bayer layout.
std::pair<int, int> SuperCCDGeometry::rawSite(int x, int y) const {
  const auto& p = parameters;
  const int w = p.fujiWidth;
  const int r = y + shiftY, c = x + shiftX;  // LibRaw's diamond
  const int rows = std::max(1, p.rawHeight - 2 * p.topMargin);
  // At least one row and one column, because inside() clamps to size - 1 and needs a range that is
  // not empty.
  const int columns = std::max(1, std::min(p.fujiLayout != 0 ? w : 2 * w, p.rawWidth - p.leftMargin));
  // Each raw row covers the diamond's anti-diagonals s = r + c - (w - 1):
  // two per row in layout 0, one in layout 1.
  const int s = r + c - (w - 1);
  int row, col;
  if (p.fujiLayout == 0) {
    // With w = 100, the site r = 99, c = 1 has s = 1, hence row 0 and column 1. The site r = 98, c
    // = 0 has s = -1, hence row -1 and column 1, and is folded to row 1.
    row = floorHalf(s);
    col = 2 * (w - 1 + row - r) + (s - 2 * row);
    // Moving by 2 rows or 4 columns moves the diamond site by 2 both ways:
    // the same colour.
    row = inside(row, rows, 2);
    col = inside(col, columns, 4);
  } else {
    row = s;
    col = c - floorHalf(row + 1);
    // Here two rows move the diamond site by only 1 both ways, which swaps red and blue, so rows
    // fold by 4. Two columns move it by 2 both ways, so columns fold by 2.
    row = inside(row, rows, 4);
    col = inside(col, columns, 2);
  }
  return {p.leftMargin + col, p.topMargin + row};
}

// The reverse view: a final pixel's place in the shifted diamond, as fractional (x, y). Pixel (0,
// 0) lands on the left corner, r = fujiWidth - 1, c = 0, and a step of one pixel covers a distance
// of one diamond site. The result can lie outside the grid, so the caller clamps it.
std::pair<double, double> SuperCCDGeometry::diamondPoint(double x, double y) const {
  const double r = (parameters.fujiWidth - 1) + (y - x) * kHalfRoot2;
  const double c = (y + x) * kHalfRoot2;
  return {c - shiftX, r - shiftY};
}

std::vector<std::uint16_t> superCCDDiagonalToDiamond(const std::uint16_t* raw, const SuperCCDGeometry& geometry,
                                                     const ComputeDevice& device) {
  const auto& p = geometry.parameters;
  std::vector<std::uint16_t> diamond(static_cast<std::size_t>(p.diamondWidth) * static_cast<std::size_t>(p.diamondHeight));
  // Each band writes its own rows and only reads the raw data, so the threads need no lock.
  runBands(p.diamondHeight, kBandRows, device, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint16_t* out = diamond.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.diamondWidth);
      for (int x = 0; x < p.diamondWidth; ++x) {
        const auto [col, row] = geometry.rawSite(x, y);
        out[x] = raw[static_cast<std::size_t>(row) * static_cast<std::size_t>(p.rawWidth) + static_cast<std::size_t>(col)];
      }
    }
  });
  return diamond;
}

// Centres the requested size in the pattern's: 4000 against 3990 gives 5. A larger request gives a
// negative offset, and demosaic() then repeats the edge pixels.
std::pair<int, int> DemosaicSuperCCD::cropOffset(const SuperCCDPattern& pattern, int finalWidth, int finalHeight) {
  return {(pattern.finalWidth - finalWidth) / 2, (pattern.finalHeight - finalHeight) / 2};
}

const std::vector<std::string>& DemosaicSuperCCD::geometryKernelNames() {
  static const std::vector<std::string> names{"superCCD_diagonalToDiamond", "superCCD_diamondToRectangular",
                                              "superCCD_cropToFinal"};
  return names;
}

// Keeps the pointer without copying the samples; they must stay valid until demosaic() has run.
DemosaicSuperCCD::DemosaicSuperCCD(const std::uint16_t* data, std::uint32_t r, std::uint32_t g1, std::uint32_t b,
                                   std::uint32_t g2, std::uint32_t maxValue, SuperCCDPattern pattern, int finalWidth,
                                   int finalHeight, ComputeDevice device)
    : fromMosaicUInt16Data(data),
      blackLevels{r, g1, b, g2},
      maxValue(maxValue),
      pattern(pattern),
      finalWidth(finalWidth),
      finalHeight(finalHeight),
      device(device) {
  const auto& library = makeLibRAWLibrary(device);
  for (const auto& name : geometryKernelNames())
    if (!library.demosaicKernels.contains(name)) throw DemosaicError::failedToCreateFunction;
  for (const auto& name : DemosaicBayer::kernelNames())
    if (!library.demosaicKernels.contains(name)) throw DemosaicError::missingPipelineState;
}

Bitmap DemosaicSuperCCD::demosaic() const {
  const SuperCCDPattern& s = pattern;
  // A geometry that cannot hold an image, or a raw size the photosites do
  // not fit, makes no texture.
  if (s.fujiWidth <= 0 || s.diamondWidth < 2 || s.diamondHeight < 2 || finalWidth <= 0 || finalHeight <= 0 ||
      s.finalWidth <= 0 || s.finalHeight <= 0 || s.rawWidth <= s.leftMargin || s.rawHeight <= s.topMargin ||
      s.leftMargin < 0 || s.topMargin < 0)
    throw DemosaicError::failedToCreateTexture;
  const SuperCCDGeometry geometry(SuperCCDKernelParameters::from(s), s.bayerPattern);
  const int dw = s.diamondWidth, dh = s.diamondHeight;
  const std::size_t n = static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh);
  std::vector<std::uint16_t> diamond;
  std::unique_ptr<float[]> planes;
  Bitmap texture;
  try {
    // Over the decode limit, or out of memory: ImageAllocationError.
    checkedImageBytes(static_cast<std::uint64_t>(dw), static_cast<std::uint64_t>(dh), 3 * sizeof(float));
    allocateImage(static_cast<std::uint64_t>(finalWidth), static_cast<std::uint64_t>(finalHeight),
                  bytesPerPixel(PixelFormat::rgba16), [&] {
                    diamond = superCCDDiagonalToDiamond(fromMosaicUInt16Data, geometry, device);
                    // Left unfilled to save a pass over the memory; the Bayer demosaic has to
                    // write the planes before they are sampled.
                    planes.reset(new float[3 * n]);
                    texture = Bitmap::uninitialized(PixelFormat::rgba16, finalWidth, finalHeight);
                  });
  } catch (const std::length_error&) {
    throw DemosaicError::failedToCreateTexture;
  }
  float* const R = planes.get();
  float* const G = R + n;
  float* const B = G + n;
  // The whole diamond counts as visible, corners included, and the geometry's shift makes its cell
  // at (0, 0) match the pattern passed here.
  DemosaicBayer(diamond.data(), blackLevels[0], blackLevels[1], blackLevels[2], blackLevels[3], maxValue,
                DemosaicBayer::pattern(s.bayerPattern), dw, dh, VisibleArea{0, 0, dw, dh}, device)
      .demosaicLinear(R, G, B);
  diamond = {};

  // superCCD_diamondToRectangular, superCCD_cropToFinal and
  // demosaic_finalize in one pass over the final image.
  const auto [offsetX, offsetY] = cropOffset(s, finalWidth, finalHeight);
  const MutableBitmapView out = texture.mutableView();
  const std::uint16_t* const table = sRGBEncodingTable();
  runBands(finalHeight, kBandRows, device, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      auto* o = reinterpret_cast<std::uint16_t*>(out.row(y));
      const int py = std::clamp(y + offsetY, 0, s.finalHeight - 1);
      for (int x = 0; x < finalWidth; ++x, o += 4) {
        const int px = std::clamp(x + offsetX, 0, s.finalWidth - 1);
        auto [tx, ty] = geometry.diamondPoint(px, py);
        tx = std::clamp(tx, 0.0, dw - 1.0);
        ty = std::clamp(ty, 0.0, dh - 1.0);
        // The cell starts at most at dw - 2, so its right and lower neighbours exist. With dw =
        // 100, tx = 99 gives x0 = 98 and fx = 1, the last column exactly. This is why a diamond
        // narrower or lower than 2 is rejected above.
        const int x0 = std::min(static_cast<int>(tx), dw - 2), y0i = std::min(static_cast<int>(ty), dh - 2);
        const float fx = static_cast<float>(tx - x0), fy = static_cast<float>(ty - y0i);
        const std::size_t i = static_cast<std::size_t>(y0i) * static_cast<std::size_t>(dw) + static_cast<std::size_t>(x0);
        const std::size_t d = static_cast<std::size_t>(dw);
        for (int c = 0; c < 3; ++c) {
          const float* P = c == 0 ? R : c == 1 ? G : B;
          const float top = P[i] + fx * (P[i + 1] - P[i]);
          const float bottom = P[i + d] + fx * (P[i + d + 1] - P[i + d]);
          // The four neighbours are blended before the sRGB curve is applied, not after it.
          o[c] = encodeSRGB16(top + fy * (bottom - top), table);
        }
        o[3] = 65535;
      }
      const std::size_t used = static_cast<std::size_t>(finalWidth) * 4 * sizeof(std::uint16_t);
      // The bitmap starts uninitialised, so the bytes past the last pixel of a row are zeroed to
      // keep its contents defined.
      std::memset(out.row(y) + used, 0, out.rowBytes - used);
    }
  });
  return texture;
}

}  // namespace pelora
