// Colour lookup tables on images, and tone curves built as tables.
#pragma once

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
  friend bool operator==(const LutInput&, const LutInput&) = default;
};

struct ToneCurveInput {
  LutInput lut;

  ToneCurveInput() = default;
  explicit ToneCurveInput(LutInput lut) : lut(std::move(lut)) {}
  // The table of three per-channel curves (output levels at evenly spaced
  // inputs from 0 to 1); never extrapolated. See makeToneCurveCube for lists
  // that are short or of unequal length.
  ToneCurveInput(const std::vector<double>& r, const std::vector<double>& g, const std::vector<double>& b,
                 std::optional<RGBColorSpace> colorSpace = std::nullopt);
  friend bool operator==(const ToneCurveInput&, const ToneCurveInput&) = default;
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
