#include "Geometry/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace pelora {

namespace {
constexpr double kInfiniteOrigin = -DBL_MAX / 2;
constexpr double kInfiniteSize = DBL_MAX;
}  // namespace

Rect Rect::infinite() { return {kInfiniteOrigin, kInfiniteOrigin, kInfiniteSize, kInfiniteSize}; }

bool Rect::isEmpty() const { return !(width > 0) || !(height > 0) || std::isnan(x) || std::isnan(y); }

bool Rect::isInfinite() const { return width >= kInfiniteSize || height >= kInfiniteSize; }

Rect Rect::intersection(const Rect& other) const {
  if (isEmpty() || other.isEmpty()) return {};
  const double x0 = std::max(minX(), other.minX());
  const double y0 = std::max(minY(), other.minY());
  const double x1 = std::min(maxX(), other.maxX());
  const double y1 = std::min(maxY(), other.maxY());
  if (!(x1 > x0) || !(y1 > y0)) return {};
  if (isInfinite() && other.isInfinite() && x0 == kInfiniteOrigin && y0 == kInfiniteOrigin) return infinite();
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& other) const {
  if (isEmpty()) return other.isEmpty() ? Rect{} : other;
  if (other.isEmpty()) return *this;
  if (isInfinite() || other.isInfinite()) return infinite();
  const double x0 = std::min(minX(), other.minX());
  const double y0 = std::min(minY(), other.minY());
  return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isInfinite()) return *this;
  Rect result{x + dx, y + dy, width - 2 * dx, height - 2 * dy};
  return result.isEmpty() ? Rect{} : result;
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isInfinite()) return *this;
  return {x + dx, y + dy, width, height};
}

Rect Rect::integral() const {
  if (isEmpty()) return {};
  if (isInfinite()) return infinite();
  const double x0 = std::floor(minX()), y0 = std::floor(minY());
  return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
}

bool Rect::contains(const Rect& other) const {
  if (other.isEmpty()) return true;
  if (isEmpty()) return false;
  if (isInfinite()) return true;
  return other.minX() >= minX() && other.minY() >= minY() && other.maxX() <= maxX() && other.maxY() <= maxY();
}

bool Rect::contains(const Point& p) const {
  if (isEmpty()) return false;
  if (isInfinite()) return true;
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

}  // namespace pelora
