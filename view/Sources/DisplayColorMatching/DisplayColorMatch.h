// The matching of display pixels to a monitor: frames and pictures are
// rendered in sRGB, as they always were, and then converted to the
// monitor's profile (as a window server matches a layer's colour space to
// its screen). A matrix/TRC profile (nearly every monitor's) is matched by
// its own parts: sRGB decoded by a table, one 3×3 matrix into the monitor's
// linear values, its curves inverted by a table of 16384 steps (as lcms2's
// own optimisation of such transforms does), several times faster than
// lcms2's 8-bit transforms. Rendered frames of such a monitor take the same
// matrix and curves as the render's last step, in place of sRGB's curve
// (`render`), so they cost next to nothing more than unmatched ones; from
// the render's linear values c (extended linear sRGB):
//   l = clamp(c, 0, 1)          (NaN as 0: what sRGB codes can hold)
//   m = clamp(M · l, 0, 1)      (M: linear sRGB to the monitor's linear)
//   code_i = T_i(m_i)           (T_i: the inverse of the monitor's curve i)
// with T_i tabulated over √m in 4096 steps and taken at the nearest. For
// the sRGB curve and a gamma of 2.2 a step is at most 0.13 of a code value,
// even at the black of the gamma, whose slope is unbounded in m but not in
// √m; so the darkest colours come out as the curve has them, where steps of
// m (lcms2's, 3 code values at that black) part from it.
// Any other profile goes through a grid of 52³ nodes over √l (l as above,
// per channel) that lcms2 evaluates once in floats, interpolated
// (tetrahedral) and exact at its nodes, in the render's last step for
// frames and after decoding for pictures: over √l the curves near black
// are nearly straight, where over sRGB codes black point compensation bends
// them between the first nodes. A monitor whose profile is sRGB gets no
// matching at all, so its pixels stay exactly those rendered.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Geometry.h"
#include "ImageEngine/Image.h"


namespace pelora {

class ImageContext;
class OutputRowEncoding;

class DisplayColorMatch {
 public:
  // The matching from sRGB to the profile of `icc`, perceptual with black
  // point compensation; nothing when the profile shows sRGB pixels as they
  // are (every grey level and primary ramp maps to itself). Throws
  // std::invalid_argument for data that is no RGB display profile lcms2
  // can use, saying so in a sentence ("It is not an ICC profile.").
  static std::shared_ptr<const DisplayColorMatch> make(std::span<const std::uint8_t> icc);

  ~DisplayColorMatch();
  DisplayColorMatch(const DisplayColorMatch&) = delete;
  DisplayColorMatch& operator=(const DisplayColorMatch&) = delete;

  // The profile's description.
  const std::string& name() const { return name_; }
  const std::vector<std::uint8_t>& iccData() const { return icc_; }

  // Converts premultiplied RGBA8 pixels (rgba8 bitmaps, Qt's
  // RGBA8888_Premultiplied) in place; alpha is kept. Rows in parallel.
  void apply(const MutableBitmapView& pixels) const;
  void apply(std::uint8_t* pixels, int width, int height, std::size_t rowBytes) const;

  // Renders `bounds` of `image` with `context` into `destination` (row 0
  // the top row of `bounds`) in `colorSpace`, matched: RGBA8 sRGB frames by
  // the render's last step (above), any other by `apply` once rendered.
  // Throws what the render throws.
  void render(const ImageContext& context, const ImagePtr& image, const Rect& bounds,
              const MutableBitmapView& destination, const ColorProfileRef& colorSpace) const;

 private:
  DisplayColorMatch() = default;
  // `srgb` and `monitor` are cmsHPROFILE values.
  static bool matchByMatrix(DisplayColorMatch& match, void* srgb, void* monitor);
  void applyRowByGrid(std::uint8_t* row, int width) const;
  void applyRowByMatrix(std::uint8_t* row, int width) const;
  void matchTranslucentPixel(std::uint8_t* pixel) const;

  // sRGB code value to linear light.
  float decode_[256] = {};
  // Matrix/TRC profiles: the matrix from linear sRGB to the monitor's linear
  // values (row-major), and its three inverted curves over 0…1 in
  // kOutputSteps steps.
  static constexpr int kOutputSteps = 16384;
  bool byMatrix_ = false;
  float matrix_[9] = {};
  std::vector<std::uint8_t> encode_;  // 3 × (kOutputSteps + 1)
  std::vector<std::int32_t> encodeWide_;  // the same, for SIMD gathers
  // The render's last step: the three curves inverted over √m, in
  // kRootSteps steps, as codes over 0…1.
  static constexpr int kRootSteps = 4096;
  std::vector<float> encodeRoot_;  // 3 × (kRootSteps + 1)

  // Other profiles: kGridPoints³ entries, red slowest, the profile's RGB
  // (0…1) of the linear sRGB values s² for s = 0, 1/(kGridPoints − 1), …, 1,
  // the fourth unused (pictures are decoded by `decode_` first).
  static constexpr int kGridPoints = 52;
  std::vector<float> grid_;

  // The render's last step, by the matrix or the grid.
  std::unique_ptr<const OutputRowEncoding> rowEncoding_;
  std::string name_;
  std::vector<std::uint8_t> icc_;
};

}  // namespace pelora
