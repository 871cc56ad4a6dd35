/*
 * Answers geometric questions about a convex polygon and a rotated rectangle placed in it: whether
 * a point is inside, how far the rectangle can grow, and where its centre may go. Corners form a
 * closed ring, so the last joins the first, and either winding works because edge normals are
 * turned away from the centroid. Clamping a centre builds on the rest: it clips the polygon by
 * each usable edge moved inwards, then takes the nearest point of what remains.
 */
#include "CropModel/ConvexPolygon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "CropModel/PlaneMath.h"

namespace pelora {

using namespace plane;

namespace {

constexpr double kTurnTolerance = 0.001;
constexpr double kEdgeLength = 0.001;
constexpr double kInsideTolerance = 1e-6;
constexpr double kDegenerateArea = 1e-6;

// Divides by the corner count, so callers first make sure there are at least three.
Point centroidOf(const std::vector<Point>& corners) {
  Point sum;
  for (const Point& c : corners) sum = sum + c;
  return sum / static_cast<double>(corners.size());
}

// The outward unit normal of the edge from `e0` to `e1`, or nothing for an
// edge too short to have a direction.
std::optional<Point> outwardNormal(Point e0, Point e1, Point centroid) {
  const Point e = e1 - e0;
  const double size = length(e);
  if (!(size > kEdgeLength)) return std::nullopt;
  // This perpendicular points outwards for one winding only; the centroid, which lies on the inner
  // side of every edge of a convex polygon, decides whether to flip it.
  Point n{e.y / size, -e.x / size};
  if (dot(centroid - e0, n) > 0) n = n * -1;
  return n;
}

// Shoelace sum; its sign follows the winding, so compare the magnitude.
double signedArea(const std::vector<Point>& corners) {
  double sum = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) sum += cross(corners[i], corners[(i + 1) % corners.size()]);
  return sum / 2;
}

Point nearestOnEdges(const std::vector<Point>& corners, Point p) {
  Point best = corners.front();
  double bestDistance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point e0 = corners[i], e = corners[(i + 1) % corners.size()] - e0;
    const double lengthSquared = dot(e, e);
    // A zero-length edge gives t = 0, so a region shrunk to a single point still yields that
    // point.
    const double t = lengthSquared > 0 ? std::clamp(dot(p - e0, e) / lengthSquared, 0.0, 1.0) : 0.0;
    const Point q = e0 + e * t;
    const double distance = dot(p - q, p - q);
    if (distance < bestDistance) {
      best = q;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

bool ConvexPolygon::isConvex() const {
  const std::size_t n = corners.size();
  if (n < 3) return true;
  int sign = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = corners[(i + n - 1) % n], b = corners[i], c = corners[(i + 1) % n];
    const double turn = cross(b - a, c - b);
    // Nearly straight corners have no reliable sign and are passed over, so collinear or repeated
    // corners don't break convexity.
    if (std::abs(turn) <= kTurnTolerance) continue;
    const int s = turn > 0 ? 1 : -1;
    if (sign == 0)
      sign = s;
    else if (s != sign)
      return false;
  }
  return true;
}

bool ConvexPolygon::contains(Point p) const {
  const std::size_t n = corners.size();
  if (n < 3) return false;
  const Point centroid = centroidOf(corners);
  for (std::size_t i = 0; i < n; ++i) {
    const Point e0 = corners[i], e1 = corners[(i + 1) % n];
    const auto normal = outwardNormal(e0, e1, centroid);
    if (!normal) continue;
    if (dot(p, *normal) > dot(e0, *normal) + kInsideTolerance) return false;
  }
  return true;
}

Point ConvexPolygon::nearestPoint(Point p) const {
  const std::size_t n = corners.size();
  if (n < 3 || contains(p)) return p;
  std::optional<Point> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const Point e0 = corners[i], e = corners[(i + 1) % n] - e0;
    const double lengthSquared = dot(e, e);
    // The squared bound matches kEdgeLength: edges of 0.001 or shorter are skipped.
    if (!(lengthSquared > 1e-6)) continue;
    const double t = std::clamp(dot(p - e0, e) / lengthSquared, 0.0, 1.0);
    const Point q = e0 + e * t;
    const Point d = p - q;
    const double distance = dot(d, d);
    if (!best || distance < bestDistance) {
      best = q;
      bestDistance = distance;
    }
  }
  return best ? *best : corners.front();
}

double ConvexPolygon::rayHitDistance(Point o, Point d) const {
  const std::size_t n = corners.size();
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const Point e0 = corners[i], e = corners[(i + 1) % n] - e0;
    // Solves o + t·d = e0 + u·e with cross products. A denominator near zero means the ray runs
    // parallel to the edge.
    const double den = d.x * e.y - d.y * e.x;
    if (!(std::abs(den) > 1e-8)) continue;
    const Point w = e0 - o;
    const double t = (w.x * e.y - w.y * e.x) / den;
    const double u = (d.y * w.x - d.x * w.y) / den;
    // The slack on u lets a ray through a corner hit at least one of the two edges meeting there,
    // despite rounding.
    if (t > 1e-6 && u > -1e-6 && u < 1.000001 && t < best) best = t;
  }
  // Zero stands for no hit, and maxScale skips it.
  return std::isfinite(best) ? best : 0;
}

// The tightest corner sets the scale. In a 10 by 10 square centred on the rectangle, half-size (2,
// 1) at angle 0 has reach 2.236 and hits at 5.59, giving 2.5.
double ConvexPolygon::maxScale(Point center, Size halfSize, double angle) const {
  const double hx = halfSize.width, hy = halfSize.height;
  if (corners.size() < 3 || !(hx > 0) || !(hy > 0)) return 1;
  const double c = std::cos(angle), s = std::sin(angle);
  const Point offsets[4] = {{hx, hy}, {hx, -hy}, {-hx, -hy}, {-hx, hy}};
  double best = std::numeric_limits<double>::infinity();
  for (const Point& o : offsets) {
    const Point v{o.x * c - o.y * s, o.x * s + o.y * c};
    const double reach = length(v);
    if (!(reach > 0.001)) continue;
    const double h = rayHitDistance(center, v / reach);
    if (std::isfinite(h) && h > 0 && h / reach < best) best = h / reach;
  }
  if (std::isinf(best)) return 1;
  return best < 0 ? 0 : best;
}

ConvexPolygon ConvexPolygon::clipped(Point normal, double offset) const {
  ConvexPolygon out;
  const std::size_t n = corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point D = corners[i], E = corners[(i + 1) % n];
    const double fD = dot(normal, D) - offset, fE = dot(normal, E) - offset;
    const bool dInside = fD <= kInsideTolerance, eInside = fE <= kInsideTolerance;
    if (dInside && eInside) {
      out.corners.push_back(E);
    } else if (dInside != eInside) {
      // The ends lie on different sides of the tolerance, so the divisor is never zero. With fD =
      // -3 and fE = 1 the cut falls 0.75 of the way from D to E.
      out.corners.push_back(D + (E - D) * (fD / (fD - fE)));
      if (eInside) out.corners.push_back(E);
    }
  }
  return out;
}

Point ConvexPolygon::clampedCenter(Point p, Size halfSize, double angle) const {
  const std::size_t n = corners.size();
  if (n < 3) return p;
  const double hx = halfSize.width, hy = halfSize.height;
  const double c = std::cos(angle), s = std::sin(angle);
  const Point centroid = centroidOf(corners);
  ConvexPolygon region = *this;
  for (std::size_t i = 0; i < n; ++i) {
    const Point e0 = corners[i], e1 = corners[(i + 1) % n];
    const auto normal = outwardNormal(e0, e1, centroid);
    if (!normal) continue;
    const Point nv = *normal;
    // How far the rotated rectangle extends along the normal. Half-size (2, 1) at angle 0 against
    // an edge at x = 10 gives 2, so the centre must keep to x ≤ 8.
    const double reach = hx * std::abs(nv.x * c + nv.y * s) + hy * std::abs(nv.y * c - nv.x * s);
    region = region.clipped(nv, dot(nv, e0) - reach);
    // No centre fits the rectangle, so only the point itself is kept within the full polygon.
    if (region.corners.empty()) return nearestPoint(p);
  }
  // A rectangle that fits exactly in one direction leaves a region without
  // area (a segment or a point); its containment test would accept points
  // along the degenerate direction, so take the nearest point on its edges.
  if (region.corners.size() < 3 || std::abs(signedArea(region.corners)) <= kDegenerateArea)
    return nearestOnEdges(region.corners, p);
  return region.nearestPoint(p);
}

}  // namespace pelora
