// The geometry of every drag of the crop rectangle: moving the photo under
// the crop, turning it about the crop centre, the four resize modes of the
// handles, and the containment that keeps each edited crop inside the photo
// (or inside the outline of the warped photo). The crop rectangle view only
// routes its drags here.
//
// Coordinates are points, y downward. The photo frame is the calculation's
// space (the photo upright from (0, 0) to its size); the crop frame is the
// one in which the crop is upright, as on screen. A crop rectangle has its
// centre in the photo frame and its width and height in the crop frame.
// turn(v, a) = (cos a·x − sin a·y, sin a·x + cos a·y); a crop-frame offset o
// is the photo-frame offset turn(o, −rotation). The crop as seen is the crop
// rectangle scaled by the rotation scale about its centre.
//
// Every edit writes through the calculation binding twice: the calculation
// with the new rectangle, then the calculation read back with its rotation
// scale 1, so the written rectangle is always the crop as seen. Set-up
// refusals and the non-convex fallback print "⚠️ …" lines on standard output.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CropModel/CropSettings.h"
#include "Geometry/Geometry.h"

namespace pelora {

// The eight handles, numbered 0 to 7 in this order; the opposite of handle i
// is handle 7 − i.
enum class CropHandle { topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight };

inline constexpr std::array<CropHandle, 8> kCropHandles{CropHandle::topLeft,    CropHandle::top,
                                                        CropHandle::topRight,   CropHandle::left,
                                                        CropHandle::right,      CropHandle::bottomLeft,
                                                        CropHandle::bottom,     CropHandle::bottomRight};

CropHandle oppositeHandle(CropHandle handle);
bool isCornerHandle(CropHandle handle);
// The handle's point on `rect`: corners, or the middles of the sides.
Point handlePoint(CropHandle handle, const Rect& rect);
// The two corners of an edge handle's side (top: topLeft, topRight; bottom:
// bottomLeft, bottomRight; left: topLeft, bottomLeft; right: topRight,
// bottomRight); a corner handle twice.
std::pair<CropHandle, CropHandle> adjacentCorners(CropHandle handle);

// Which side a free resize keeps: top and bottom keep the width, left and
// right the height; corners keep neither.
enum class SideConstraint { lockWidth, lockHeight };
std::optional<SideConstraint> sideConstraint(CropHandle handle);

// The crop being edited, as the crop rectangle view holds it.
struct CropRectGeometry {
  std::function<CropCalculation()> readCalculation;
  std::function<void(const CropCalculation&)> writeCalculation;
  // The outline of the warped photo in the photo frame; none without a warp.
  std::optional<std::vector<Point>> perspectiveCorners;
  double minCropSize = 50;

  CropCalculation calculation() const { return readCalculation(); }
  Size size() const { return calculation().size; }
  // The outline, or the photo rectangle's corners (tl, tr, br, bl).
  std::vector<Point> photoPolygon() const;
  // The crop as seen, upright and centred in the view frame of `size`.
  Rect displayedCropRect() const;
  // False exactly when the crop is the whole photo, unturned, at scale 1.
  bool canMove() const;

  // `rect` with its size kept, moved so that the crop (scaled by `scale`,
  // turned by `rotation`) lies inside the photo polygon: the rectangle clamp
  // without an outline or for a non-convex one, the polygon clamp otherwise.
  Rect clampedCropRect(const Rect& rect, double rotation, double scale) const;
  // The crop centre's displacement in the photo frame for a drag of `t` on
  // screen: through the outline's mean edges when there are four corners
  // that span an area, else turned back by the rotation.
  Point photoTranslation(Point t, double rotation) const;
  // The two writes of an edit.
  void writeCropRect(const Rect& rect) const;
};

// The move and rotate drags, evaluated together at every change of one drag;
// at most one of them starts. Locations are in the geometry area, of size
// `area`, in which the view frame of the calculation's size is centred.
struct MoveRotateDrag {
  std::optional<Rect> initialRect;
  std::optional<double> initialRotation;

  void changed(const CropRectGeometry& geometry, Size area, Point start, Point location);
  void ended() { *this = {}; }
};

struct CornerGestureState {
  Point draggedCornerInCrop;
  Point anchorCornerInCrop;
  Size size;
  Rect initialCropRect;
  double maxAllowedScale = 1;
};

struct FreeCornerGestureState {
  Rect initialCropRect;
  double theta = 0;
  Point cropCenter;
  Point anchorRotated;
  Point v1Centered;
  Point v2Centered;
  double v1Length = 0;
  double v2Length = 0;
  double sMin = 0, tMin = 0, sMax = 1, tMax = 1;
  std::vector<Point> rotatedPolygonCorners;
  double det = 0;
  Point draggedInitRotated;
  std::optional<SideConstraint> sideConstraint;
};

struct CenterResizeGestureState {
  double cosA = 1, sinA = 0;
  Point cropCenter;
  Point draggedInitRotated;
  Point adjHRotated;
  Point adjVRotated;
  Point anchorRotated;
  double sMax = 1, sMin = 0;
  double draggedMagnitudeSq = 0;
};

struct FreeCenterResizeGestureState {
  double cosA = 1, sinA = 0;
  Point cropCenter;
  Point draggedInitRotated;
  Point u1;
  Point v1;
  std::vector<Point> rotatedOffsets;
  std::optional<SideConstraint> sideConstraint;
  double initialP = 0, initialQ = 0;
};

// The largest scale about `anchor` (a point of `rect`, crop frame) that keeps
// the crop's far corners inside the photo polygon; 1 when nothing bounds it
// or it is 1 or less.
double cornerScaleLimit(const CropRectGeometry& geometry, const Rect& rect, double rotation, Point anchor);

// Set-ups from the crop at the drag's start; none when refused.
std::optional<CornerGestureState> makeCornerGestureState(const CropRectGeometry& geometry, CropHandle handle);
std::optional<FreeCornerGestureState> makeFreeCornerGestureState(const CropRectGeometry& geometry, CropHandle corner,
                                                                 std::optional<SideConstraint> constraint,
                                                                 const Rect& cropRect);
std::optional<CenterResizeGestureState> makeCenterResizeGestureState(const CropRectGeometry& geometry,
                                                                     CropHandle corner, const Rect& cropRect);
std::optional<FreeCenterResizeGestureState> makeFreeCenterResizeGestureState(
    const CropRectGeometry& geometry, CropHandle corner, std::optional<SideConstraint> constraint,
    const Rect& cropRect);

// One change of each mode for the drag's translation since its start.
void applyCornerScale(const CropRectGeometry& geometry, const CornerGestureState& state, Point translation);
void applyFreeCornerScale(const CropRectGeometry& geometry, const FreeCornerGestureState& state, Point translation);
void applyCenterResize(const CropRectGeometry& geometry, const CenterResizeGestureState& state, Point translation);
void applyFreeCenterResize(const CropRectGeometry& geometry, const FreeCenterResizeGestureState& state,
                           Point translation);

// The corner a free or centre resize drags for `handle`: a corner handle
// itself; for an edge handle the nearer of its side's corners of the
// displayed crop rectangle to the drag's start, both in the view frame (the
// first only when strictly nearer).
CropHandle draggedCorner(const CropRectGeometry& geometry, CropHandle handle, Point start, Size area);

// A handle drag: the mode is fixed at its first change from the ratio
// constraint and the Option key; the mode's state is set up once (retried
// while refused); every change then edits from the state and the
// translation since the start.
struct HandleDrag {
  enum class Mode { cornerScale, freeCornerScale, centerResize, freeCenterResize };
  std::optional<Mode> mode;
  std::optional<CornerGestureState> corner;
  std::optional<FreeCornerGestureState> freeCorner;
  std::optional<CenterResizeGestureState> centerResize;
  std::optional<FreeCenterResizeGestureState> freeCenterResize;

  void changed(const CropRectGeometry& geometry, CropHandle handle, bool isRatioConstrained, bool isOptionDown,
               Point start, Point location, Size area);
  void ended() { *this = {}; }
};

// The shortest decimal text that reads back as `value` ("1.0", "0.5", "inf").
std::string shortestDecimal(double value);

}  // namespace pelora
