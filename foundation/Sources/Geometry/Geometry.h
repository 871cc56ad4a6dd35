// Points, sizes and rectangles in 64-bit floating point, the plain values
// that image extents, crop rectangles and outlines are measured in. They say
// nothing about the direction of y: each caller states its convention.
#pragma once

#include <limits>

namespace pelora {

struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
  friend Point operator*(double s, Point a) { return {a.x * s, a.y * s}; }
  friend Point operator/(Point a, double s) { return {a.x / s, a.y / s}; }
  double dot(Point other) const { return x * other.x + y * other.y; }
  // The z component of the cross product of the two vectors.
  double cross(Point other) const { return x * other.y - y * other.x; }
  double length() const;

  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(x);
    hasher.combine(y);
  }
};

struct Size {
  double width = 0;
  double height = 0;

  friend bool operator==(const Size&, const Size&) = default;

  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(width);
    hasher.combine(height);
  }
};

// A rectangle by origin and size. Operations treat a negative width or
// height as extending the other way (they work on the standardized form).
// The null rectangle (no points at all) has infinite origin; the infinite
// rectangle covers every finite point without overflowing its edges.
struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
  constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

  static constexpr Rect null() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return Rect(inf, inf, 0, 0);
  }
  static constexpr Rect infinite() {
    constexpr double big = std::numeric_limits<double>::max();
    return Rect(-big / 2, -big / 2, big, big);
  }

  double minX() const;
  double minY() const;
  double maxX() const;
  double maxY() const;
  double midX() const;
  double midY() const;
  double width() const;   // never negative
  double height() const;  // never negative
  Point center() const { return {midX(), midY()}; }

  bool isNull() const;
  bool isInfinite() const;
  // Null, or without area.
  bool isEmpty() const;

  Rect standardized() const;
  // The smallest rectangle with whole-number edges that contains this one.
  Rect integral() const;
  Rect insetBy(double dx, double dy) const;
  Rect offsetBy(double dx, double dy) const;
  // Null when the two do not overlap.
  Rect intersection(const Rect& other) const;
  Rect unionWith(const Rect& other) const;
  // Edges included at the minimum, excluded at the maximum.
  bool contains(Point point) const;
  bool contains(const Rect& other) const;

  friend bool operator==(const Rect&, const Rect&) = default;

  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    origin.hashInto(hasher);
    size.hashInto(hasher);
  }
};

}  // namespace pelora
