// What the perspective and straighten overlay draws, in screen positions of
// the editor's available area: the guide lines, the dashed grid that follows
// the guides' vanishing points, the handles' hit areas and the magnifier's
// place. Guide positions are centred display positions of the fit frame,
// placed on the screen about the crop centre (never the photo's own centre).
#pragma once

#include <optional>
#include <vector>

#include "CropEditorFeature/PerspectiveCorrection.h"

namespace pelora {

struct OverlaySegment {
  Point from;
  Point to;
  bool operator==(const OverlaySegment&) const = default;
};

// The screen placement of one overlay.
struct OverlayPlacement {
  CropCenter cropCenter;
  CropOrientation orientation;
  double rotationRadians = 0;
  Size fitSize;
  Size availableSize;

  PerspectiveConversionContext context() const;
  Point toScreen(Point guide) const { return context().toScreen(guide); }
  Point toGuide(Point screen) const { return context().fromScreen(screen); }
};

// Guide lines (width 2): the closed quad for `full`, the left and right
// edges for `vertical`, top and bottom for `horizontal`, the one line for
// `rotationOnly`; nothing with fewer than 4 (2) guides.
std::vector<OverlaySegment> overlayGuideLines(PerspectiveCorrectionMode mode, const std::vector<Point>& screen);

// The dashed grid: for each family of the mode (full: horizontal lines, then
// vertical) nine lines spaced at a quarter of the base edge from −0.5 to 1.5,
// through the family's vanishing point, or parallel when the guides are
// (nearly) parallel or meet more than 10000 points from the base edge's
// middle; lines run 4000 points past their ends. Nothing for `rotationOnly`
// or with fewer than 4 guides.
std::vector<OverlaySegment> overlayGridLines(PerspectiveCorrectionMode mode, const std::vector<Point>& screen);

// The index of the topmost handle whose 24 × 24 hit area holds `screen`.
std::optional<std::size_t> overlayHandleAt(const std::vector<Point>& screenGuides, Point screen);

// The magnifier's centre: the pointer moved 64 right and 64 up, kept 50
// points inside the available area.
Point overlayLoupeCentre(Point pointer, Size availableSize);
// The top-left corner, in the magnifier's 120 × 120 canvas (before its
// turn), of an image of `imageWidth` pixels drawn at `zoom` points per pixel
// so that the pixel under the pointer lies at the canvas centre.
Point overlayLoupeImageOrigin(const OverlayPlacement& placement, Point pointer, double imageWidth, double zoom);

}  // namespace pelora
