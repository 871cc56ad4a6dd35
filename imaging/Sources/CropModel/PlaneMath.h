// Vector arithmetic on points and a few rectangle helpers for the crop
// geometry. Kept in a namespace of their own so that they never collide with
// operators other modules may give the shared geometry types.
#pragma once

#include <cmath>

#include "Geometry/Geometry.h"

namespace pelora::plane {

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
inline Point operator/(Point a, double s) { return {a.x / s, a.y / s}; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
// The z component of the cross product.
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double length(Point a) { return std::hypot(a.x, a.y); }

// The same rectangle with a non-negative width and height.
inline Rect standardized(const Rect& r) {
  Rect out = r;
  if (out.width < 0) {
    out.x += out.width;
    out.width = -out.width;
  }
  if (out.height < 0) {
    out.y += out.height;
    out.height = -out.height;
  }
  return out;
}

inline Point center(const Rect& r) { return {r.midX(), r.midY()}; }

}  // namespace pelora::plane
