/*
 * Turns the guides' screen positions into the segments of the guide lines and the grid, and works
 * out from the pointer which handle it hits and where the magnifier goes. The line functions take
 * four points as top left, top right, bottom right, bottom left, and check the count before
 * indexing. Nothing is kept between calls; the magnifier's image origin also needs the placement,
 * whose context supplies the angle.
 */
#include "CropEditorFeature/PerspectiveOverlayGeometry.h"

#include <cmath>

#include "CropModel/PlaneMath.h"

namespace pelora {

using namespace plane;

namespace {

bool isFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Two opposite guide edges, each as a start and a direction, and the base edge e0 to e1 along
// which the lines are spaced. Both directions must run away from the base edge, or blending them
// in the parallel case would cancel them out.
struct Family {
  Point a0, dA, b0, dB, e0, e1;
};

void addFamily(const Family& f, std::vector<OverlaySegment>& out) {
  const double c = cross(f.dA, f.dB);
  std::optional<Point> vanishing;
  if (std::abs(c) > 0.1) {
    const double t = cross(f.b0 - f.a0, f.dB) / c;
    const Point V = f.a0 + f.dA * t;
    const Point middle = (f.e0 + f.e1) / 2;
    if (isFinite(V) && length(V - middle) <= 10000) vanishing = V;
  }
  for (int k = -2; k <= 6; ++k) {
    const double s = k / 4.0;
    const Point P = f.e0 + (f.e1 - f.e0) * s;
    OverlaySegment line;
    if (vanishing) {
      const Point w = P - *vanishing;
      // At the vanishing point itself a line has no direction, so it is left out and fewer than
      // nine may result.
      if (dot(w, w) <= 0.1) continue;
      const Point u = w / length(w);
      line = {*vanishing - u * 4000, P + u * 4000};
    } else {
      // For a square of side 100 with p[0] at the origin, the horizontal line for k = -2 has P (0,
      // -50) and runs from (-4000, -50) to (4100, -50).
      const Point d = f.dA + (f.dB - f.dA) * s;
      if (dot(d, d) <= 0.001) continue;
      const Point u = d / length(d);
      line = {P - u * 4000, P + d + u * 4000};
    }
    // Comparisons with NaN are false, so the checks above let it through; it is dropped here.
    if (isFinite(line.from) && isFinite(line.to)) out.push_back(line);
  }
}

Family familyOf(Point a0, Point a1, Point b0, Point b1, Point e0, Point e1) { return {a0, a1 - a0, b0, b1 - b0, e0, e1}; }

}  // namespace

PerspectiveConversionContext OverlayPlacement::context() const {
  PerspectiveConversionContext c;
  c.availableSize = availableSize;
  c.fitSize = fitSize;
  c.cropCenter = cropCenter;
  c.rotationRadians = rotationRadians;
  c.orientation = orientation;
  return c;
}

std::vector<OverlaySegment> overlayGuideLines(PerspectiveCorrectionMode mode, const std::vector<Point>& p) {
  using M = PerspectiveCorrectionMode;
  if (mode == M::rotationOnly) {
    if (p.size() < 2) return {};
    return {{p[0], p[1]}};
  }
  if (p.size() < 4) return {};
  switch (mode) {
    case M::full: return {{p[0], p[1]}, {p[1], p[2]}, {p[2], p[3]}, {p[3], p[0]}};
    case M::vertical: return {{p[0], p[3]}, {p[1], p[2]}};
    case M::horizontal: return {{p[0], p[1]}, {p[3], p[2]}};
    case M::rotationOnly: break;
  }
  return {};
}

std::vector<OverlaySegment> overlayGridLines(PerspectiveCorrectionMode mode, const std::vector<Point>& p) {
  using M = PerspectiveCorrectionMode;
  std::vector<OverlaySegment> out;
  if (mode == M::rotationOnly || p.size() < 4) return out;
  const Family horizontal = familyOf(p[0], p[1], p[3], p[2], p[0], p[3]);
  const Family vertical = familyOf(p[0], p[3], p[1], p[2], p[0], p[1]);
  if (mode == M::horizontal || mode == M::full) addFamily(horizontal, out);
  if (mode == M::vertical || mode == M::full) addFamily(vertical, out);
  return out;
}

std::optional<std::size_t> overlayHandleAt(const std::vector<Point>& guides, Point s) {
  // Counts down so that the later of two overlapping handles wins.
  for (std::size_t i = guides.size(); i-- > 0;) {
    if (std::abs(s.x - guides[i].x) <= 12 && std::abs(s.y - guides[i].y) <= 12) return i;
  }
  return std::nullopt;
}

Point overlayLoupeCentre(Point pointer, Size available) {
  // The upper bound is applied last, so it wins in an extent under 100, where std::clamp would be
  // undefined. In a 1000 × 800 area the pointer (980, 20) gives (950, 50).
  const auto keep = [](double v, double extent) { return std::min(std::max(v, 50.0), extent - 50); };
  return {keep(pointer.x + 64, available.width), keep(pointer.y - 64, available.height)};
}

Point overlayLoupeImageOrigin(const OverlayPlacement& placement, Point pointer, double imageWidth, double zoom) {
  const Size F = placement.fitSize, A = placement.availableSize;
  const double theta = placement.context().screenAngle();
  const Point v = pointer - Point{A.width / 2, A.height / 2};
  const double c = std::cos(-theta), s = std::sin(-theta);
  const Point turnedBack{c * v.x - s * v.y, s * v.x + c * v.y};
  const Point imageOffset{F.width / 2 - F.width * placement.cropCenter.x, F.height / 2 - F.height * placement.cropCenter.y};
  // The pointer in the unturned fit frame, measured from its top-left corner; the middle of the
  // area gives fitSize times cropCenter. For a 400 × 300 frame, centre 0.5, an 800-pixel image and
  // zoom 1, q is (200, 150), k is 2 and the origin (-340, -240).
  const Point q = turnedBack + Point{F.width / 2, F.height / 2} - imageOffset;
  const double k = F.width > 0 ? imageWidth / F.width : 0;
  return {60 - zoom * k * q.x, 60 - zoom * k * q.y};
}

}  // namespace pelora
