// A polygon of corner points with the operations that keep a crop inside the
// part of the frame a warped photo covers. Nothing enforces convexity or the
// direction of the corners; `isConvex` tests it. Each operation has its own
// tolerances, chosen for pixel coordinates.
#pragma once

#include <vector>

#include "Geometry/Geometry.h"

namespace pelora {

struct ConvexPolygon {
  std::vector<Point> corners;

  // Fewer than 3 corners count as convex; turns of size 0.001 or less are
  // ignored.
  bool isConvex() const;
  // Inside or within 1e-6 of an edge; false with fewer than 3 corners.
  bool contains(Point p) const;
  // The point itself when inside, else the nearest point on an edge.
  Point nearestPoint(Point p) const;
  // The distance, in units of |direction|, from `origin` to the nearest edge
  // the ray crosses ahead of it; 0 when it crosses none.
  double rayHitDistance(Point origin, Point direction) const;
  // The largest factor by which a rectangle of half-extents `halfSize`,
  // rotated by `angle` about `center`, can be scaled about `center` and stay
  // inside; 1 when nothing bounds it.
  double maxScale(Point center, Size halfSize, double angle) const;
  // The part where normal . p - offset <= 1e-6 (may be empty).
  ConvexPolygon clipped(Point normal, double offset) const;
  // The centre nearest to `p` at which the rotated rectangle lies inside;
  // the polygon's nearest point to `p` when the rectangle cannot fit.
  Point clampedCenter(Point p, Size halfSize, double angle) const;

  bool operator==(const ConvexPolygon&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(corners.size());
    for (const Point& c : corners) {
      hasher.combine(c.x);
      hasher.combine(c.y);
    }
  }
};

}  // namespace pelora
