/*
 * Computes the crop rectangle that results from dragging the canvas or one of the crop handles.
 * Two frames are in play: the crop frame, in which the crop is upright, and the photo frame,
 * reached by turning offsets through minus the rotation. A handle drag picks a mode at its first
 * change, freezes a gesture state from the geometry of that moment, and then applies the total
 * translation since the press to that state at each change. Results go through `clampedCropRect`
 * and are stored by `writeCropRect`, which folds the rotation scale into the rectangle. Starting
 * values therefore have to be taken before the first write.
 */
#include "CropEditorFeature/Internal/CropRectGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "CropModel/ConvexPolygon.h"
#include "CropModel/PlaneMath.h"

namespace pelora {

using namespace plane;

namespace {

// Turns by `a` radians from the x axis towards the y axis: a quarter turn takes (1, 0) to (0, 1),
// which is clockwise on screen, where y grows downwards.
Point turnedVector(Point v, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// A crop-frame offset as a photo-frame offset.
Point photo(Point o, double theta) { return turnedVector(o, -theta); }

Rect rectAround(Point centre, double width, double height) {
  return {centre.x - width / 2, centre.y - height / 2, width, height};
}

// The rectangle spanned by points (smallest to largest coordinates).
Rect spanning(std::initializer_list<Point> points) {
  // Starting from infinities lets the first point set all four bounds. The list must not be empty,
  // or the infinities would end up in the result.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Point& p : points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Point unit(Point v) {
  const double L = length(v);
  // A zero vector stays zero, where a division would give NaN.
  return L > 0 ? v / L : Point{0, 0};
}

void printLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  // Flushing at once makes the line appear even when stdout is buffered.
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool insideDisplayed(const Rect& r, Point p) {
  // The left and top edges count as inside, the right and bottom ones do not.
  return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

// The photo's view is centred in the area, so half the spare room is taken off. In an area of
// 400×300 with a view of 200×100, the point (100, 100) becomes (0, 0).
Point intoViewFrame(Point p, Size area, Size size) {
  return {p.x - (area.width - size.width) / 2, p.y - (area.height - size.height) / 2};
}

}  // namespace

std::string shortestDecimal(double value) {
  // NaN and infinities are answered first, since their text could otherwise be given a ".0" below.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  // Without a format or precision, `to_chars` writes the shortest text that reads back as the same
  // double, which fits easily in 64 characters.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Whole numbers get a decimal part, so 3 becomes "3.0"; text with an exponent, such as "1e+20",
  // is left alone.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// -- Handles -----------------------------------------------------------------

CropHandle oppositeHandle(CropHandle handle) { return static_cast<CropHandle>(7 - static_cast<int>(handle)); }

bool isCornerHandle(CropHandle h) {
  return h == CropHandle::topLeft || h == CropHandle::topRight || h == CropHandle::bottomLeft ||
         h == CropHandle::bottomRight;
}

Point handlePoint(CropHandle handle, const Rect& r) {
  switch (handle) {
    case CropHandle::topLeft: return {r.minX(), r.minY()};
    case CropHandle::top: return {r.midX(), r.minY()};
    case CropHandle::topRight: return {r.maxX(), r.minY()};
    case CropHandle::left: return {r.minX(), r.midY()};
    case CropHandle::right: return {r.maxX(), r.midY()};
    case CropHandle::bottomLeft: return {r.minX(), r.maxY()};
    case CropHandle::bottom: return {r.midX(), r.maxY()};
    case CropHandle::bottomRight: return {r.maxX(), r.maxY()};
  }
  // Reached only for a value that is none of the eight handles.
  return {};
}

// The two ends of a side, the left or top one first. A corner is returned as both ends.
std::pair<CropHandle, CropHandle> adjacentCorners(CropHandle handle) {
  switch (handle) {
    case CropHandle::top: return {CropHandle::topLeft, CropHandle::topRight};
    case CropHandle::bottom: return {CropHandle::bottomLeft, CropHandle::bottomRight};
    case CropHandle::left: return {CropHandle::topLeft, CropHandle::bottomLeft};
    case CropHandle::right: return {CropHandle::topRight, CropHandle::bottomRight};
    default: return {handle, handle};
  }
}

// Dragging the top or bottom side changes only the height, so the width is locked, and the other
// way round for left and right. Corners lock nothing.
std::optional<SideConstraint> sideConstraint(CropHandle handle) {
  switch (handle) {
    case CropHandle::top:
    case CropHandle::bottom: return SideConstraint::lockWidth;
    case CropHandle::left:
    case CropHandle::right: return SideConstraint::lockHeight;
    default: return std::nullopt;
  }
}

// -- Containment -------------------------------------------------------------

std::vector<Point> CropRectGeometry::photoPolygon() const {
  // The corners run top left, top right, bottom right, bottom left; `photoTranslation` relies on
  // this order for its indices.
  if (perspectiveCorners) return *perspectiveCorners;
  const Size s = size();
  return {{0, 0}, {s.width, 0}, {s.width, s.height}, {0, s.height}};
}

Rect CropRectGeometry::displayedCropRect() const {
  const CropCalculation calc = calculation();
  const Rect scaled = calc.scaledCropRect();
  // Only the size of the scaled crop is used. The window is always drawn in the middle of the
  // view, and moving the crop shifts the photo beneath it.
  return {(calc.size.width - scaled.width) / 2, (calc.size.height - scaled.height) / 2, scaled.width, scaled.height};
}

// A crop of the full photo size without rotation or scale has no room to move. The comparison is
// exact, so the slightest difference allows a move.
bool CropRectGeometry::canMove() const {
  const CropCalculation calc = calculation();
  return !(calc.cropRect.width == calc.size.width && calc.cropRect.height == calc.size.height &&
           calc.rotationRadians == 0 && calc.rotationScale == 1);
}

// Moves the rectangle's centre to bring it back over the photo. With a convex perspective outline
// the width and height come back unchanged, and `scale` only enlarges the half size that is
// tested; the fallback at the end does not use `scale`.
Rect CropRectGeometry::clampedCropRect(const Rect& r, double rotation, double scale) const {
  if (perspectiveCorners) {
    const ConvexPolygon polygon{*perspectiveCorners};
    if (polygon.isConvex()) {
      // Fewer than three corners enclose no area, so there is nothing to clamp against.
      if (polygon.corners.size() < 3) return r;
      // The angle is negated because the outline is in the photo frame, where the crop appears
      // turned the opposite way.
      const Point centre = polygon.clampedCenter({r.midX(), r.midY()},
                                                 {scale * r.width / 2, scale * r.height / 2}, -rotation);
      return rectAround(centre, r.width, r.height);
    }
    printLine("⚠️ Perspective quad is non-convex; using AABB clamping instead");
  }
  return clampRotatedRect(size(), rotation, r);
}

Point CropRectGeometry::photoTranslation(Point t, double rotation) const {
  if (perspectiveCorners && perspectiveCorners->size() == 4) {
    const auto& p = *perspectiveCorners;
    const Size s = size();
    // U and V are the averages of two opposite edges, divided by the photo's width and height: how
    // far a point travels on the warped photo for one unit across and one unit down.
    const Point U = ((p[1] + p[2]) - (p[0] + p[3])) / (2 * s.width);
    const Point V = ((p[2] + p[3]) - (p[0] + p[1])) / (2 * s.height);
    const double det = U.x * V.y - U.y * V.x;
    // Solves x·U + y·V = t by Cramer's rule. With U = (0.5, 0) and V = (0, 1), a drag of (10, 0)
    // gives (20, 0). A determinant near zero means a collapsed outline, and the plain turn below
    // is used instead.
    if (std::abs(det) > 0.000001) return {(V.y * t.x - V.x * t.y) / det, (U.x * t.y - U.y * t.x) / det};
  }
  return turnedVector(t, -rotation);
}

// Stores a rectangle that already includes the rotation scale and then sets that scale to 1.
// Passing an unscaled rectangle would lose the scale, and leaving the scale in place would apply
// it twice.
void CropRectGeometry::writeCropRect(const Rect& rect) const {
  CropCalculation calc = readCalculation();
  calc.cropRect = rect;
  writeCalculation(calc);
  // Read again so that the second write keeps whatever the first one changed in the calculation.
  calc = readCalculation();
  calc.rotationScale = 1.0;
  writeCalculation(calc);
}

// -- Move and rotate -----------------------------------------------------------

void MoveRotateDrag::changed(const CropRectGeometry& geometry, Size area, Point start, Point location) {
  const CropCalculation calc = geometry.calculation();
  const Point startInView = intoViewFrame(start, area, calc.size);
  const bool startsInside = insideDisplayed(geometry.displayedCropRect(), startInView);

  // The first change decides between moving and rotating, and either starting value blocks the
  // other for the rest of the drag. A press inside a crop that cannot move starts neither.
  if (!initialRect && !initialRotation && geometry.canMove() && startsInside) initialRect = calc.scaledCropRect();
  if (initialRect) {
    const Point d = geometry.photoTranslation(location - start, calc.rotationRadians);
    // The window stands still on screen, so dragging the photo to the right moves the crop to the
    // left within it, hence the minus signs. Working from the initial rectangle keeps clamping
    // from adding up over the drag.
    const Rect moved = initialRect->offsetBy(-d.x, -d.y);
    geometry.writeCropRect(geometry.clampedCropRect(moved, calc.rotationRadians, 1));
  }

  if (!initialRotation && !initialRect && !startsInside) initialRotation = calc.rotationRadians;
  if (initialRotation) {
    const Point c{area.width / 2, area.height / 2};
    const double a0 = std::atan2(start.y - c.y, start.x - c.x);
    const double a1 = std::atan2(location.y - c.y, location.x - c.x);
    double delta = a1 - a0;
    // `atan2` jumps at ±π, so the difference is brought back to the short way round: from 3.0 to
    // -3.0 gives -6.0, which becomes about 0.28.
    if (delta > std::numbers::pi)
      delta -= 2 * std::numbers::pi;
    else if (delta < -std::numbers::pi)
      delta += 2 * std::numbers::pi;
    // The rotation is limited to 45 degrees either way.
    const double angle = std::max(std::min(*initialRotation + delta, std::numbers::pi / 4), -std::numbers::pi / 4);
    CropCalculation turnedCalc = geometry.calculation();
    turnedCalc.rotationRadians = angle;
    geometry.writeCalculation(turnedCalc);
  }
}

// -- Corner scale --------------------------------------------------------------

double cornerScaleLimit(const CropRectGeometry& geometry, const Rect& rect, double rotation, Point anchor) {
  // Finds how far `rect` can grow from a fixed anchor before one of its corners reaches the
  // outline. For an unrotated 100×50 crop anchored at (10, 10) in a 310×110 photo, the corner to
  // the right allows 3, the one below 2 and the diagonal one 2, so the limit is 2.
  const ConvexPolygon polygon{geometry.photoPolygon()};
  const Point c = center(rect);
  const Point A = c + photo(anchor - c, rotation);
  double F = std::numeric_limits<double>::infinity();
  for (CropHandle k : {CropHandle::topLeft, CropHandle::topRight, CropHandle::bottomRight, CropHandle::bottomLeft}) {
    const Point K = c + photo(handlePoint(k, rect) - c, rotation);
    const Point v = K - A;
    const double L = length(v);
    // Skips the anchor's own corner, which has no direction to follow.
    if (!(L > 0.001)) continue;
    const double hit = polygon.rayHitDistance(A, v / L);
    if (hit > 0) F = std::min(F, hit / L);
  }
  // The limit does not go below 1, so a crop already touching or crossing the outline keeps its
  // size and is not forced to shrink.
  return (F <= 1 || std::isinf(F)) ? 1 : F;
}

// Freezes what a ratio-keeping drag needs, using the crop with its rotation scale applied.
std::optional<CornerGestureState> makeCornerGestureState(const CropRectGeometry& geometry, CropHandle handle) {
  const CropCalculation calc = geometry.calculation();
  const Rect sr = calc.scaledCropRect();
  CornerGestureState state;
  state.draggedCornerInCrop = handlePoint(handle, sr);
  state.anchorCornerInCrop = handlePoint(oppositeHandle(handle), sr);
  state.size = sr.size();
  state.initialCropRect = sr;
  state.maxAllowedScale = cornerScaleLimit(geometry, sr, calc.rotationRadians, state.anchorCornerInCrop);
  // Written as a negated range so that NaN is refused as well. The caller's state then stays
  // empty, and it tries again at the next change.
  if (!(state.maxAllowedScale > 0.5 && state.maxAllowedScale < 100)) {
    printLine("⚠️ Invalid maxAllowedScale: " + shortestDecimal(state.maxAllowedScale) + " for cornerScale gesture");
    return std::nullopt;
  }
  return state;
}

void applyCornerScale(const CropRectGeometry& geometry, const CornerGestureState& state, Point translation) {
  const double theta = geometry.calculation().rotationRadians;
  const Rect& r = state.initialCropRect;
  const Point c = center(r);
  const Point t = photo(translation, theta);
  const Point D = c + photo(state.draggedCornerInCrop - c, theta);
  const Point A = c + photo(state.anchorCornerInCrop - c, theta);
  const Point g0 = D - A;
  Point g1 = g0 + t;
  // When the pointer passes the anchor on an axis, that part is held at zero; otherwise the length
  // would grow again and the crop would swell on the far side.
  if (std::abs(g0.x) > 0.001 && (g1.x > 0) != (g0.x > 0)) g1.x = 0;
  if (std::abs(g0.y) > 0.001 && (g1.y > 0) != (g0.y > 0)) g1.y = 0;
  // The factor compares diagonal lengths: from (30, 40), a drag by another (30, 40) goes from 50
  // to 100 and doubles the crop, up to the allowed maximum.
  const double s = dot(g0, g0) > 0 ? std::min(length(g1) / length(g0), state.maxAllowedScale) : 1;
  const double width = s * r.width, height = s * r.height;
  // Below the minimum size nothing is written, so the crop stays as the previous change left it.
  if (width < geometry.minCropSize || height < geometry.minCropSize) return;
  // Scaling the centre's distance from A by the same factor keeps the anchored corner at its place
  // on the photo.
  const Rect scaled = rectAround(A + (c - A) * s, width, height);
  geometry.writeCropRect(geometry.clampedCropRect(scaled, theta, 1));
}

// -- Free corner scale -----------------------------------------------------------

std::optional<FreeCornerGestureState> makeFreeCornerGestureState(const CropRectGeometry& geometry, CropHandle corner,
                                                                 std::optional<SideConstraint> constraint,
                                                                 const Rect& r) {
  const CropCalculation calc = geometry.calculation();
  const double theta = calc.rotationRadians, m = calc.rotationScale;
  const Point c = center(r);
  // `r` comes without the rotation scale, so the corners are scaled about its centre here.
  const auto S = [&](Point P) { return c + (P - c) * m; };
  const Point q = S(handlePoint(corner, r)), a = S(handlePoint(oppositeHandle(corner), r));

  FreeCornerGestureState state;
  state.initialCropRect = r;
  state.theta = theta;
  state.cropCenter = c;
  state.anchorRotated = c + photo(a - c, theta);
  // The two crop edges that leave the anchor, as photo-frame vectors. The drag is later expressed
  // as factors s and t along them.
  state.v1Centered = photo({q.x - a.x, 0}, theta);
  state.v2Centered = photo({0, q.y - a.y}, theta);
  state.v1Length = length(state.v1Centered);
  state.v2Length = length(state.v2Centered);
  // The factor at which an edge shrinks to the minimum size. An edge of zero length makes it
  // infinite, and the range check below then refuses the gesture.
  state.sMin = geometry.minCropSize / state.v1Length;
  state.tMin = geometry.minCropSize / state.v2Length;
  state.rotatedPolygonCorners = geometry.photoPolygon();
  state.det = state.v1Centered.x * state.v2Centered.y - state.v1Centered.y * state.v2Centered.x;
  state.draggedInitRotated = c + photo(q - c, theta);
  state.sideConstraint = constraint;

  const ConvexPolygon polygon{state.rotatedPolygonCorners};
  const Point A = state.anchorRotated, E1 = state.v1Centered, E2 = state.v2Centered;
  const double L1 = state.v1Length, L2 = state.v2Length;
  // At least 1, so an edge already at the outline can stay as it is; an edge too short to have a
  // direction cannot grow.
  const auto limit = [](double edgeLength, double hit) { return edgeLength > 0.001 ? std::max(1.0, hit / edgeLength) : 1.0; };
  const auto hit = [&](Point from, Point edge, double edgeLength) {
    return edgeLength > 0.001 ? polygon.rayHitDistance(from, edge / edgeLength) : 0.0;
  };
  if (!constraint) {
    // Each edge is limited on its own here. The corner between them is checked against the outline
    // while dragging, as its position depends on both factors.
    state.sMax = limit(L1, hit(A, E1, L1));
    state.tMax = limit(L2, hit(A, E2, L2));
  } else if (*constraint == SideConstraint::lockWidth) {
    // The whole side moves, so both of its ends are followed to the outline and the nearer hit
    // decides.
    state.sMax = 1;
    state.tMax = limit(L2, std::min(hit(A, E2, L2), hit(A + E1, E2, L2)));
  } else {
    state.sMax = limit(L1, std::min(hit(A, E1, L1), hit(A + E2, E1, L1)));
    state.tMax = 1;
  }
  // Refuses when there is no room between smallest and largest. With a minimum of 50 and a width
  // of 40 that cannot grow, s would have to lie between 1.25 and 1.
  if (!(state.sMax > state.sMin && state.tMax > state.tMin)) {
    printLine("⚠️ Invalid free corner scales: s=[" + shortestDecimal(state.sMin) + ", " + shortestDecimal(state.sMax) +
              "], t=[" + shortestDecimal(state.tMin) + ", " + shortestDecimal(state.tMax) + "]");
    return std::nullopt;
  }
  return state;
}

void applyFreeCornerScale(const CropRectGeometry& geometry, const FreeCornerGestureState& state, Point translation) {
  // The edges span almost no area, so the division by `det` below would be meaningless.
  if (!(std::abs(state.det) > 0.001)) return;
  const ConvexPolygon polygon{state.rotatedPolygonCorners};
  const Point A = state.anchorRotated, E1 = state.v1Centered, E2 = state.v2Centered;
  // The pointer's corner as seen from the anchor, in the photo frame.
  const Point w = state.draggedInitRotated + photo(translation, state.theta) - A;
  double s = 1, t = 1;
  if (!state.sideConstraint) {
    // Splits w into s·E1 + t·E2. With E1 = (100, 0), E2 = (0, 50) and w = (150, 25), `det` is
    // 5000, s is 1.5 and t is 0.5.
    s = (E2.y * w.x - E2.x * w.y) / state.det;
    t = (E1.x * w.y - E1.y * w.x) / state.det;
    s = std::max(std::min(s, state.sMax), state.sMin);
    t = std::max(std::min(t, state.tMax), state.tMin);
    const Point e = E1 * s + E2 * t;
    const double L = length(e);
    if (L > 0.001) {
      // A diagonal that meets no edge (the anchor outside the outline) has
      // nothing to pull back onto: the limited factors stand, and the
      // containment below still applies.
      const double hit = polygon.rayHitDistance(A, e / L);
      if (hit > 0 && hit < L) {
        // Both factors shrink alike, which slides the corner back along its diagonal onto the
        // outline: a hit at 150 on a diagonal of 200 multiplies each by 0.75.
        s *= hit / L;
        t *= hit / L;
      }
    }
  } else if (*state.sideConstraint == SideConstraint::lockWidth) {
    // The edges are perpendicular, so projecting onto E2 gives t directly and movement along the
    // locked side has no effect.
    t = dot(w - E1, E2) / dot(E2, E2);
    t = std::max(std::min(t, state.tMax), state.tMin);
  } else {
    s = dot(w - E2, E1) / dot(E1, E1);
    s = std::max(std::min(s, state.sMax), state.sMin);
  }
  const Point D = A + E1 * s + E2 * t;
  const Point c = (A + D) / 2;
  // The rectangle is stored upright, so the two opposite corners are turned back about the new
  // centre before their bounds are taken.
  const Point a = c + turnedVector(A - c, state.theta), d = c + turnedVector(D - c, state.theta);
  const double theta = geometry.calculation().rotationRadians;
  geometry.writeCropRect(geometry.clampedCropRect(spanning({a, d}), theta, 1));
}

// -- Centre resize ---------------------------------------------------------------

std::optional<CenterResizeGestureState> makeCenterResizeGestureState(const CropRectGeometry& geometry,
                                                                     CropHandle corner, const Rect& r) {
  const CropCalculation calc = geometry.calculation();
  const double theta = calc.rotationRadians, m = calc.rotationScale;
  const Point c = center(r);
  const Point q = handlePoint(corner, r), a = handlePoint(oppositeHandle(corner), r);
  CenterResizeGestureState state;
  state.cosA = std::cos(theta);
  state.sinA = std::sin(theta);
  state.cropCenter = c;
  state.draggedInitRotated = photo((q - c) * m, theta);
  // The other two corners, each combining one coordinate of the dragged corner with one of its
  // opposite.
  state.adjHRotated = photo(Point{q.x - c.x, a.y - c.y} * m, theta);
  state.adjVRotated = photo(Point{a.x - c.x, q.y - c.y} * m, theta);
  state.anchorRotated = photo((a - c) * m, theta);
  // Growth is measured from the centre, so the half size is passed, turned as it lies on the
  // photo.
  const double sMax = ConvexPolygon{geometry.photoPolygon()}.maxScale(c, {m * r.width / 2, m * r.height / 2}, -theta);
  state.sMax = sMax > 1 ? sMax : 1;
  // The larger of the two, so that neither side falls below the minimum: at 50 for a 200×100 crop
  // the factors are 0.25 and 0.5, and 0.5 counts.
  state.sMin = std::max(geometry.minCropSize / (m * r.width), geometry.minCropSize / (m * r.height));
  state.draggedMagnitudeSq = dot(state.draggedInitRotated, state.draggedInitRotated);
  if (!(state.sMax > state.sMin)) {
    printLine("⚠️ Invalid center resize scales: [" + shortestDecimal(state.sMin) + ", " + shortestDecimal(state.sMax) +
              "]");
    return std::nullopt;
  }
  return state;
}

void applyCenterResize(const CropRectGeometry& geometry, const CenterResizeGestureState& state, Point t) {
  // The same turn as `photo`, using the sine and cosine kept from the start of the gesture.
  const Point p = state.draggedInitRotated + Point{state.cosA * t.x + state.sinA * t.y, state.cosA * t.y - state.sinA * t.x};
  // Projects the pointer onto the initial half diagonal. From (30, 40), a drag by (30, 40) gives
  // 2, while one by (-40, 30), at right angles, leaves 1.
  double s = dot(state.draggedInitRotated, p) / state.draggedMagnitudeSq;
  s = std::min(state.sMax, std::max(state.sMin, s));
  const double theta = geometry.calculation().rotationRadians;
  const Point c = state.cropCenter;
  // Scales an offset and turns it back to the upright crop frame; the centre stays where it was.
  const auto corner = [&](Point P) { return c + turnedVector(P * s, theta); };
  const Rect rect = spanning({corner(state.draggedInitRotated), corner(state.adjHRotated), corner(state.adjVRotated),
                              corner(state.anchorRotated)});
  geometry.writeCropRect(geometry.clampedCropRect(rect, theta, 1));
}

// -- Free centre resize ------------------------------------------------------------

std::optional<FreeCenterResizeGestureState> makeFreeCenterResizeGestureState(const CropRectGeometry& geometry,
                                                                             CropHandle corner,
                                                                             std::optional<SideConstraint> constraint,
                                                                             const Rect& r) {
  const CropCalculation calc = geometry.calculation();
  const double theta = calc.rotationRadians, m = calc.rotationScale;
  const Point c = center(r);
  const auto S = [&](Point P) { return c + (P - c) * m; };
  const Point q = S(handlePoint(corner, r)), a = S(handlePoint(oppositeHandle(corner), r));
  FreeCenterResizeGestureState state;
  state.cosA = std::cos(theta);
  state.sinA = std::sin(theta);
  state.cropCenter = c;
  state.draggedInitRotated = photo(q - c, theta);
  // Unit directions from the centre towards the dragged corner, so the extents P and Q along them
  // are positive on its side.
  state.u1 = unit(photo({q.x - a.x, 0}, theta));
  state.v1 = unit(photo({0, q.y - a.y}, theta));
  for (const Point& p : geometry.photoPolygon()) state.rotatedOffsets.push_back(turnedVector(p - c, -theta));
  state.sideConstraint = constraint;
  // The half width and half height at the start; a locked side keeps its own for the whole drag.
  state.initialP = dot(state.draggedInitRotated, state.u1);
  state.initialQ = dot(state.draggedInitRotated, state.v1);
  // An outline needs at least three corners to hold the crop.
  if (state.rotatedOffsets.size() <= 2) return std::nullopt;
  return state;
}

void applyFreeCenterResize(const CropRectGeometry& geometry, const FreeCenterResizeGestureState& state, Point t) {
  const ConvexPolygon polygon{state.rotatedOffsets};
  const Point p = state.draggedInitRotated + Point{state.cosA * t.x + state.sinA * t.y, state.cosA * t.y - state.sinA * t.x};
  const Point u1 = state.u1, v1 = state.v1;
  double P = 0, Q = 0;
  // Lowers `extent` to each positive hit below it of the rays from the
  // origins along the directions.
  const auto lowered = [&](double extent, std::initializer_list<std::pair<Point, Point>> rays) {
    for (const auto& [origin, direction] : rays) {
      const double hit = polygon.rayHitDistance(origin, direction);
      if (hit > 0 && hit < extent) extent = hit;
    }
    return extent;
  };
  if (!state.sideConstraint) {
    // Dragging past the centre gives zero and does not turn the crop inside out.
    P = std::max(0.0, dot(p, u1));
    Q = std::max(0.0, dot(p, v1));
    double k = 1;
    // These are the four corners of the crop. One common factor k, set by the corner that
    // overshoots most, pulls them all in and keeps the proportions.
    for (const Point& e : {u1 * P + v1 * Q, u1 * P - v1 * Q, v1 * Q - u1 * P, (u1 * P + v1 * Q) * -1.0}) {
      const double L = length(e);
      if (!(L > 0.001)) continue;
      const double hit = polygon.rayHitDistance({0, 0}, e / L);
      if (hit > 0 && hit < L) k = std::min(k, hit / L);
    }
    P *= k;
    Q *= k;
  } else if (*state.sideConstraint == SideConstraint::lockWidth) {
    // The width is held, and the height is limited along the paths of all four corners, since both
    // sides move in mirror image.
    P = state.initialP;
    Q = lowered(std::max(0.0, dot(p, v1)),
                {{u1 * P, v1}, {u1 * P, v1 * -1.0}, {u1 * -P, v1}, {u1 * -P, v1 * -1.0}});
  } else {
    Q = state.initialQ;
    P = lowered(std::max(0.0, dot(p, u1)),
                {{v1 * Q, u1}, {v1 * Q, u1 * -1.0}, {v1 * -Q, u1}, {v1 * -Q, u1 * -1.0}});
  }
  P = std::max(P, geometry.minCropSize);
  Q = std::max(Q, geometry.minCropSize);
  const double theta = geometry.calculation().rotationRadians;
  const Point c = state.cropCenter;
  const auto corner = [&](double sp, double sq) { return c + turnedVector(u1 * (sp * P) + v1 * (sq * Q), theta); };
  const Rect rect = spanning({corner(1, 1), corner(1, -1), corner(-1, 1), corner(-1, -1)});
  geometry.writeCropRect(geometry.clampedCropRect(rect, 0, 1));
}

// -- Handle drags ------------------------------------------------------------------

CropHandle draggedCorner(const CropRectGeometry& geometry, CropHandle handle, Point start, Size area) {
  // A side handle is treated as the corner at its end nearer to the press, compared where the
  // window is drawn. At equal distances the second corner is taken.
  if (isCornerHandle(handle)) return handle;
  const auto [first, second] = adjacentCorners(handle);
  const Rect displayed = geometry.displayedCropRect();
  const Point s = intoViewFrame(start, area, geometry.size());
  const auto distanceSq = [&](CropHandle corner) {
    const Point d = handlePoint(corner, displayed) - s;
    return dot(d, d);
  };
  return distanceSq(first) < distanceSq(second) ? first : second;
}

void HandleDrag::changed(const CropRectGeometry& geometry, CropHandle handle, bool isRatioConstrained,
                         bool isOptionDown, Point start, Point location, Size area) {
  // The mode is fixed at the first change, so pressing or releasing the option key during a drag
  // does not switch it.
  if (!mode) {
    mode = isRatioConstrained ? (isOptionDown ? Mode::centerResize : Mode::cornerScale)
                              : (isOptionDown ? Mode::freeCenterResize : Mode::freeCornerScale);
  }
  const Point translation = location - start;
  switch (*mode) {
    case Mode::cornerScale:
      // The handle goes in as it is: a side handle scales the crop from the middle of the opposite
      // side and keeps the ratio.
      if (!corner) corner = makeCornerGestureState(geometry, handle);
      if (corner) applyCornerScale(geometry, *corner, translation);
      break;
    case Mode::freeCornerScale:
      // The state is made once per drag. Its unscaled `cropRect` is right only before the first
      // write, as the maker applies the rotation scale itself.
      if (!freeCorner)
        freeCorner = makeFreeCornerGestureState(geometry, draggedCorner(geometry, handle, start, area),
                                                sideConstraint(handle), geometry.calculation().cropRect);
      if (freeCorner) applyFreeCornerScale(geometry, *freeCorner, translation);
      break;
    case Mode::centerResize:
      if (!centerResize)
        centerResize = makeCenterResizeGestureState(geometry, draggedCorner(geometry, handle, start, area),
                                                    geometry.calculation().cropRect);
      if (centerResize) applyCenterResize(geometry, *centerResize, translation);
      break;
    case Mode::freeCenterResize:
      if (!freeCenterResize)
        freeCenterResize = makeFreeCenterResizeGestureState(geometry, draggedCorner(geometry, handle, start, area),
                                                            sideConstraint(handle), geometry.calculation().cropRect);
      if (freeCenterResize) applyFreeCenterResize(geometry, *freeCenterResize, translation);
      break;
  }
}

}  // namespace pelora
