// Points, sizes and rectangles in 64-bit floating point: image extents, crop
// rectangles, outlines. The types say nothing about the direction of y; each
// caller states its convention. A rectangle's size is not negative once
// standardised; one without area is empty, and the infinite rectangle is a
// huge finite one centred on the origin, so unions and intersections need no
// special cases.
#pragma once

namespace pelora {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  static Rect infinite();
  static Rect null() { return Rect{}; }

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }

  // No area: a zero or negative width or height, or a NaN anywhere.
  bool isEmpty() const;
  bool isInfinite() const;

  Rect intersection(const Rect& other) const;  // empty rectangles give Rect{}
  Rect unionWith(const Rect& other) const;     // an empty side is ignored
  Rect insetBy(double dx, double dy) const;    // negative values grow it
  Rect offsetBy(double dx, double dy) const;
  // The smallest rectangle with whole-number edges that contains this one;
  // the infinite rectangle stays infinite.
  Rect integral() const;
  bool contains(const Rect& other) const;
  // Edges included at the minimum, excluded at the maximum.
  bool contains(const Point& point) const;

  bool operator==(const Rect&) const = default;
};

}  // namespace pelora
