// The geometry of the image engine on top of the shared Point, Size and
// Rect: affine transforms and rectangles of whole pixels. Coordinates follow
// Core Image: origin at the bottom left, y grows upwards, pixel (i, j) covers
// [i, i+1) x [j, j+1) and its centre is (i+0.5, j+0.5). A rectangle may be
// infinite (the extent of a clamped or constant image).
#pragma once

#include <cstdint>

#include "Geometry/Geometry.h"

namespace pelora {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty (the Core Graphics layout).
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineTransform rotation(double radians);

  bool isIdentity() const { return *this == AffineTransform{}; }
  // This transform followed by `next`.
  AffineTransform concatenating(const AffineTransform& next) const;
  // The inverse; a singular transform gives itself back unchanged.
  AffineTransform inverted() const;
  double determinant() const { return a * d - b * c; }
  Point apply(const Point& point) const { return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty}; }

  bool operator==(const AffineTransform&) const = default;
};

// The bounding box of the four transformed corners; infinite stays infinite.
Rect transformedRect(const Rect& rect, const AffineTransform& transform);

// A rectangle of whole pixels: columns [x, x+width), rows [y, y+height), in
// the y-up coordinates of the image. Infinite extents map onto a large finite
// range (kInfinitePixelCoordinate) so pixel arithmetic never overflows.
struct PixelRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;

  static constexpr std::int64_t kInfinitePixelCoordinate = std::int64_t{1} << 40;

  // The pixels a rectangle touches (its integral), clamped to the large range.
  static PixelRect covering(const Rect& rect);

  std::int64_t maxX() const { return x + width; }
  std::int64_t maxY() const { return y + height; }
  bool isEmpty() const { return width <= 0 || height <= 0; }
  std::int64_t area() const { return isEmpty() ? 0 : width * height; }
  PixelRect intersection(const PixelRect& other) const;
  PixelRect unionWith(const PixelRect& other) const;
  PixelRect insetBy(std::int64_t dx, std::int64_t dy) const;
  bool contains(const PixelRect& other) const;
  Rect rect() const;

  bool operator==(const PixelRect&) const = default;
};

}  // namespace pelora
