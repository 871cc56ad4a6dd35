// Colour lookup tables on images, and tone curves built as tables.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Coding/Data.h"
#include "PhotographyCore/ColorSpaces.h"
#include "ImageEngine/Image.h"
#include "PhotographyCore/ColorCube.h"
#include "PhotographyCore/KitFilters.h"

namespace pelora {

// A table in the colour-cube layout (dimension³ entries of four 32-bit
// floats, red fastest), the space its input and output are expressed in
// (absent: the working space) and whether inputs beyond its domain are
// extrapolated.
struct LutInput {
  Data cubeData;
  int cubeDimension = 0;
  std::optional<RGBColorSpace> colorSpace;
  bool extrapolate = false;

  ColorCube cube() const;  // the floats of `cubeData`
  bool operator==(const LutInput&) const = default;
};

// A tone curve: a table whose every output channel depends on its own input
// channel alone. Made from three per-channel curves it keeps those curves and
// renders as three one-dimensional lookups; the n³ table (n³ × 16 bytes) is
// built only when a caller asks for `lut()`. Made from a table it renders
// the table. Pixel results are the same either way. Copies share the curves
// and any table built from them.
struct ToneCurveInput {
  ToneCurveInput() = default;
  explicit ToneCurveInput(LutInput lut);
  // Three per-channel curves (output levels at evenly spaced inputs from 0
  // to 1); n is the length of the shortest list (see makeToneCurveCube for
  // lists of fewer than 2 samples); never extrapolated.
  ToneCurveInput(const std::vector<double>& r, const std::vector<double>& g, const std::vector<double>& b,
                 std::optional<RGBColorSpace> colorSpace = std::nullopt);

  // The table (built on first use for a tone curve made from curves).
  const LutInput& lut() const;
  // The red, green and blue curves of n samples each, for a tone curve made
  // from curves; null for one made from a table.
  const std::vector<float>* curves() const;
  // The colour space the curves or the table work in (absent: the working space).
  const std::optional<RGBColorSpace>& colorSpace() const;

  // Equal when their tables are equal (compared through the curves when both
  // have them, which decide the table).
  friend bool operator==(const ToneCurveInput& a, const ToneCurveInput& b);

 private:
  struct Storage;
  std::shared_ptr<Storage> storage_;
};

// The image through the table. With a colour space the image is matched into
// that space, looked up, matched back, and kept as a cached intermediate. A
// table whose bytes do not hold dimension³ entries (or of dimension below 2)
// cannot be applied: the image is returned unchanged and a runtime issue
// reported.
ImagePtr applyLut(const ImagePtr& image, const LutInput& input);

struct CIToneCurveFilter : ConfiguredFilter<ToneCurveInput> {
  ImagePtr outputImage() const override;
};
ImagePtr applyToneCurve(const ImagePtr& image, const ToneCurveInput& input);

}  // namespace pelora
