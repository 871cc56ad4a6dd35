// The perspective guides of the geometry editor and the conversion context
// they are read in: four quad guides for the perspective modes, two for the
// straighten mode, their defaults, and the context that the view sizes, the
// crop geometry and the warp settings give. Guides are display positions in
// centred coordinates of the fit frame: points from the centre of the fitted
// photo, in the warped photo as shown, before the screen turn.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "CropEditorFeature/PerspectiveCorrection.h"

namespace pelora {

struct PerspectiveViewSizes {
  Size availableSize;
  Size fitSize;
  bool operator==(const PerspectiveViewSizes&) const = default;
};

// Indexed 0 tl, 1 tr, 2 br, 3 bl.
struct PerspectiveQuadPoints {
  Point tl{-100, -100};
  Point tr{100, -100};
  Point br{100, 100};
  Point bl{-100, 100};

  std::vector<Point> list() const { return {tl, tr, br, bl}; }
  // Every x times `sx`, every y times `sy`.
  PerspectiveQuadPoints scaled(double sx, double sy) const;
  bool operator==(const PerspectiveQuadPoints&) const = default;
};

// Indexed 0 left, 1 right.
struct PerspectiveRotationPoints {
  Point left{-100, 0};
  Point right{100, 0};

  std::vector<Point> list() const { return {left, right}; }
  bool operator==(const PerspectiveRotationPoints&) const = default;
};

// The context is present exactly when the sizes are, and is built from the
// model's own fields.
class PerspectiveViewModel {
 public:
  bool isIgnoreCrop() const { return isIgnoreCrop_; }
  const std::optional<PerspectiveViewSizes>& sizes() const { return sizes_; }
  const CropCenter& cropCenter() const { return cropCenter_; }
  CropOrientation cropOrientation() const { return cropOrientation_; }
  double rotationRadians() const { return rotationRadians_; }
  const PerspectiveWarpSettings& warpSettings() const { return warpSettings_; }
  double scale() const { return scale_; }
  double offsetX() const { return offsetX_; }
  double offsetY() const { return offsetY_; }
  const std::optional<PerspectiveConversionContext>& context() const { return context_; }
  const PerspectiveQuadPoints& quadPoints() const { return quadPoints_; }
  const PerspectiveRotationPoints& rotationPoints() const { return rotationPoints_; }
  const PerspectiveQuadPoints& defaultQuadPoints() const { return defaultQuadPoints_; }
  const PerspectiveRotationPoints& defaultRotationPoints() const { return defaultRotationPoints_; }

  // These rebuild the context at once; scale, offsets and guides stay.
  void setIgnoreCrop(bool value);
  void setCropCenter(CropCenter value);
  void setCropOrientation(CropOrientation value);
  void setRotationRadians(double value);
  // Takes effect at the next `update()`.
  void setWarpSettings(const PerspectiveWarpSettings& value) { warpSettings_ = value; }

  // Recomputes the warp's fit and the context from the sizes and the warp,
  // and moves the quad guides so that they stay on the same photo content
  // (kept where they were when that fails). Without sizes: scale 1, offsets
  // 0, no context, guides untouched.
  void update();
  // New view sizes: the fit and context follow; a resize after the first
  // scales the quad guides by the change of the fit size.
  void setSizes(Size availableSize, Size fitSize);

  // Index 0...3; any other reports "invalid point <index>" and changes nothing.
  void setQuadPoint(Point point, std::size_t index);
  // Index 0...1; any other reports "invalid rotation point <index>".
  void setRotationPoint(Point point, std::size_t index);
  void setQuadPoints(const PerspectiveQuadPoints& points) { quadPoints_ = points; }
  void setRotationPoints(const PerspectiveRotationPoints& points) { rotationPoints_ = points; }
  // Both guide sets back at their defaults.
  void resetGuides();

  bool hasMovedQuadPoints() const { return !(quadPoints_ == defaultQuadPoints_); }

  bool operator==(const PerspectiveViewModel&) const = default;

 private:
  void computeFit();
  void rebuildContext();

  bool isIgnoreCrop_ = false;
  std::optional<PerspectiveViewSizes> sizes_;
  CropCenter cropCenter_;
  CropOrientation cropOrientation_ = CropOrientation::up;
  double rotationRadians_ = 0;
  PerspectiveWarpSettings warpSettings_;
  double scale_ = 1;
  double offsetX_ = 0;
  double offsetY_ = 0;
  std::optional<PerspectiveConversionContext> context_;
  PerspectiveQuadPoints quadPoints_;
  PerspectiveRotationPoints rotationPoints_;
  PerspectiveQuadPoints defaultQuadPoints_;
  PerspectiveRotationPoints defaultRotationPoints_;
};

}  // namespace pelora
