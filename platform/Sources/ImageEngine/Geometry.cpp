/*
 * Maps rectangles through affine transforms and does the arithmetic of whole-pixel rectangles.
 * PixelRect::covering rounds a Rect outwards to pixels and rect() converts back. Empty rectangles
 * are dealt with first in each function that takes one, so their leftover coordinates never
 * influence a result.
 */
#include "ImageEngine/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace pelora {

Rect transformedRect(const Rect& rect, const AffineTransform& t) {
  if (rect.isEmpty()) return {};
  if (rect.isInfinite()) return Rect::infinite();
  // A rotation or a flip can make any corner the outermost, so all four are compared: the unit
  // square turned by 90 degrees spans x from -1 to 0 and y from 0 to 1.
  const Point corners[4] = {t.apply({rect.minX(), rect.minY()}), t.apply({rect.maxX(), rect.minY()}), t.apply({rect.minX(), rect.maxY()}),
                            t.apply({rect.maxX(), rect.maxY()})};
  double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::rotation(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& n) const {
  // The order matters: scaling by 2 and then moving by 3 takes x = 1 to 5, the reverse order to 8.
  return {a * n.a + b * n.c,           a * n.b + b * n.d,           c * n.a + d * n.c,
          c * n.b + d * n.d,           tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

AffineTransform AffineTransform::inverted() const {
  const double det = determinant();
  if (det == 0 || !std::isfinite(det)) return *this;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The translation is undone through the inverse linear part: for a scale of 2 with tx = 6 the
  // new tx is -3, and 16 maps back to 5.
  return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

PixelRect PixelRect::covering(const Rect& rect) {
  if (rect.isEmpty()) return {};
  const double limit = static_cast<double>(kInfinitePixelCoordinate);
  // Clamping comes before the casts, since converting a double outside the range of int64 is
  // undefined. Edges from 0.2 to 2.1 become 0 to 3.
  const double x0 = std::clamp(std::floor(rect.minX()), -limit, limit);
  const double y0 = std::clamp(std::floor(rect.minY()), -limit, limit);
  const double x1 = std::clamp(std::ceil(rect.maxX()), -limit, limit);
  const double y1 = std::clamp(std::ceil(rect.maxY()), -limit, limit);
  PixelRect result{static_cast<std::int64_t>(x0), static_cast<std::int64_t>(y0), static_cast<std::int64_t>(x1 - x0),
                   static_cast<std::int64_t>(y1 - y0)};
  // A rectangle wholly beyond the limit has both edges clamped to the same value and ends up
  // empty.
  return result.isEmpty() ? PixelRect{} : result;
}

PixelRect PixelRect::intersection(const PixelRect& o) const {
  if (isEmpty() || o.isEmpty()) return {};
  const std::int64_t x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const std::int64_t x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
  // Edges are half-open, so columns [0, 4) and [4, 8) touch without sharing a pixel.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The result is the bounding box and may include pixels that are in neither rectangle.
PixelRect PixelRect::unionWith(const PixelRect& o) const {
  if (isEmpty()) return o.isEmpty() ? PixelRect{} : o;
  if (o.isEmpty()) return *this;
  const std::int64_t x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  const std::int64_t x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::insetBy(std::int64_t dx, std::int64_t dy) const {
  if (isEmpty()) return {};
  // Negative insets grow: 10 pixels inset by -2 become 14.
  PixelRect result{x + dx, y + dy, width - 2 * dx, height - 2 * dy};
  const std::int64_t limit = kInfinitePixelCoordinate;
  // Clamping again keeps a rectangle at the limit from growing past it.
  const std::int64_t x0 = std::max(result.x, -limit), y0 = std::max(result.y, -limit);
  const std::int64_t x1 = std::min(result.maxX(), limit), y1 = std::min(result.maxY(), limit);
  result = {x0, y0, x1 - x0, y1 - y0};
  return result.isEmpty() ? PixelRect{} : result;
}

bool PixelRect::contains(const PixelRect& o) const {
  // Tested first, so that an empty rectangle is contained even in an empty one.
  if (o.isEmpty()) return true;
  if (isEmpty()) return false;
  return o.x >= x && o.y >= y && o.maxX() <= maxX() && o.maxY() <= maxY();
}

Rect PixelRect::rect() const {
  if (isEmpty()) return {};
  return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)};
}

}  // namespace pelora
