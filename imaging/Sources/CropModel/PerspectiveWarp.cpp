/*
 * Builds the perspective warp and answers geometric questions about it. homographyFor turns the
 * settings into a matrix that runs from output to source. fitScale inverts that matrix to see
 * where the photo's corners land, and make stores the matrix, the fit and the extent together.
 * regionOfInterest and sourcePoint apply the stored values forward, while outline applies them
 * backward. The matrix works in centred coordinates with y down, so the two methods that take
 * engine points flip y on the way in and again on the way out.
 */
#include "CropModel/PerspectiveWarp.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CropModel/PlaneMath.h"

namespace pelora {

using namespace plane;

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
// Below this |Z| a mapped point is taken to lie at infinity.
constexpr double kHostHorizon = 1e-6;
// Limit for mapping regions and points, coarser than the one for fitting corners. It has the same
// value as kHorizon in the row code, so points and pixels drop out at the same weight.
constexpr double kKernelHorizon = 1e-3;

struct Frame {
  double m;   // the longer side
  double hw;  // half-extents in normalised units
  double hh;
};

// A 4000 x 3000 size gives m = 4000, hw = 0.5 and hh = 0.375. A zero size divides by zero here, so
// callers test m or the size before they use the result.
Frame frameOf(Size size) {
  const double m = std::max(size.width, size.height);
  return {m, size.width / (2 * m), size.height / (2 * m)};
}

// The order is top-left, top-right, bottom-right, bottom-left with y down; outline returns its
// points in this order.
std::array<Point, 4> normalisedCorners(const Frame& f) {
  return {Point{-f.hw, -f.hh}, Point{f.hw, -f.hh}, Point{f.hw, f.hh}, Point{-f.hw, f.hh}};
}

}  // namespace

const PerspectiveWarpSettings& PerspectiveWarpSettings::identity() {
  static const PerspectiveWarpSettings value{};
  return value;
}

PerspectiveWarp::Matrix operator*(const PerspectiveWarp::Matrix& a, const PerspectiveWarp::Matrix& b) {
  PerspectiveWarp::Matrix out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += a(r, k) * b(k, c);
      out.m[static_cast<std::size_t>(r * 3 + c)] = sum;
    }
  return out;
}

std::array<double, 3> PerspectiveWarp::Matrix::apply(double x, double y) const {
  const auto& a = m;
  return {a[0] * x + a[1] * y + a[2], a[3] * x + a[4] * y + a[5], a[6] * x + a[7] * y + a[8]};
}

// Divides the matrix of cofactors by the determinant. The three cofactors of the first row serve
// twice, for the determinant and as the first column of the inverse.
std::optional<PerspectiveWarp::Matrix> PerspectiveWarp::Matrix::inverse() const {
  const auto& a = m;
  const double c00 = a[4] * a[8] - a[5] * a[7];
  const double c01 = a[5] * a[6] - a[3] * a[8];
  const double c02 = a[3] * a[7] - a[4] * a[6];
  const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
  // NaN does not compare equal to 0, so it needs the second test.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  Matrix inv;
  inv.m = {c00 / det,
           (a[2] * a[7] - a[1] * a[8]) / det,
           (a[1] * a[5] - a[2] * a[4]) / det,
           c01 / det,
           (a[0] * a[8] - a[2] * a[6]) / det,
           (a[2] * a[3] - a[0] * a[5]) / det,
           c02 / det,
           (a[1] * a[6] - a[0] * a[7]) / det,
           (a[0] * a[4] - a[1] * a[3]) / det};
  // A tiny but non-zero determinant can still overflow the quotients.
  for (double v : inv.m)
    if (!std::isfinite(v)) return std::nullopt;
  return inv;
}

PerspectiveWarp::Matrix PerspectiveWarp::homographyFor(const PerspectiveWarpSettings& settings, Size size) {
  double sx = 1, sy = 1;
  if (size.height <= size.width)
    sy = settings.desqueeze;
  else
    sx = settings.desqueeze;
  // The matrix maps output to source, so a desqueeze of 2 on a landscape frame makes the photo
  // half as tall before the fit. A square frame counts as landscape.
  const Matrix D{{sx, 0, 0, 0, sy, 0, 0, 0, 1}};
  const double h = settings.lensShiftH * kDegreesToRadians;
  const double v = settings.lensShiftV * kDegreesToRadians;
  // Turns the plane by v about the x axis, then by h about the y axis, and adds 1 to the depth, so
  // the centre keeps Z = 1. With h = 30 and v = 0, x = 0.5 gives X = 0.433 and Z = 0.75, hence
  // 0.577, while x = -0.5 gives -0.346.
  const Matrix K{{std::cos(h), std::sin(v) * std::sin(h), 0,  //
                  0, std::cos(v), 0,                          //
                  -std::sin(h), std::sin(v) * std::cos(h), 1}};
  // The determinant is 1 - shear * shear, so a shear of 1 or -1 leaves no inverse and fitScale
  // returns its default.
  const Matrix S{{1, settings.shear, 0, settings.shear, 1, 0, 0, 0, 1}};
  return S * K * D;
}

PerspectiveWarp::Fit PerspectiveWarp::fitScale(const Matrix& homography, Size size) {
  const Frame frame = frameOf(size);
  const auto inverse = homography.inverse();
  if (!inverse || !(frame.m > 0)) return {};
  std::array<Point, 4> points;
  std::size_t count = 0;
  for (const Point& c : normalisedCorners(frame)) {
    const auto [X, Y, Z] = inverse->apply(c.x, c.y);
    // A NaN weight fails this test too, so that corner is dropped and the count stays below 4.
    if (std::abs(Z) > kHostHorizon) points[count++] = {X / Z, Y / Z};
  }
  if (count < 4) return {};
  Point mean = (points[0] + points[1] + points[2] + points[3]) / 4;
  double s = std::numeric_limits<double>::infinity();
  for (const Point& p : points) {
    const Point d = p - mean;
    // The tightest side wins. In a 4000 x 3000 frame a desqueeze of 0.5 puts the corners at y =
    // ±0.75, so s = min(0.5 / 0.5, 0.375 / 0.75) = 0.5. Offsets near zero set no limit and would
    // only blow up the quotient.
    if (std::abs(d.x) > kHostHorizon) s = std::min(s, frame.hw / std::abs(d.x));
    if (std::abs(d.y) > kHostHorizon) s = std::min(s, frame.hh / std::abs(d.y));
  }
  if (!std::isfinite(mean.x) || !std::isfinite(mean.y)) return {};
  return {std::isfinite(s) ? s : 1, mean};
}

std::array<Point, 4> PerspectiveWarp::outline(const PerspectiveWarpSettings& settings, double scale, Point offset,
                                              Size size) {
  const double W = size.width, H = size.height;
  // Written as negations so that NaN also ends in the plain rectangle.
  if (!(scale > 0) || !(W > 0) || !(H > 0)) return {Point{0, 0}, Point{W, 0}, Point{W, H}, Point{0, H}};
  const Frame frame = frameOf(size);
  const Point centre{W / 2, H / 2};
  const auto inverse = homographyFor(settings, size).inverse();
  std::array<Point, 4> out;
  const auto corners = normalisedCorners(frame);
  for (std::size_t i = 0; i < 4; ++i) {
    // A corner at infinity, or any corner under a singular matrix, stays at the frame centre.
    out[i] = centre;
    if (!inverse) continue;
    const auto [X, Y, Z] = inverse->apply(corners[i].x, corners[i].y);
    // Undoes q / scale + offset: subtract the offset first, then multiply by the scale, then go to
    // pixels.
    if (std::abs(Z) > kHostHorizon) out[i] = centre + (Point{X / Z, Y / Z} - offset) * (scale * frame.m);
  }
  return out;
}

std::array<Point, 4> PerspectiveWarp::outline(const PerspectiveWarpSettings& settings, Size size) {
  const Fit fit = fitScale(homographyFor(settings, size), size);
  return outline(settings, fit.scale, fit.offset, size);
}

PerspectiveWarp PerspectiveWarp::make(const PerspectiveWarpSettings& settings, Rect extent) {
  const Size size{extent.width, extent.height};
  PerspectiveWarp warp;
  warp.homography = homographyFor(settings, size);
  const Fit fit = fitScale(warp.homography, size);
  warp.scale = fit.scale;
  warp.offset = fit.offset;
  warp.extent = extent;
  return warp;
}

Rect PerspectiveWarp::regionOfInterest(Rect r) const {
  const Rect& E = extent;
  const double m = std::max(E.width, E.height);
  const Point corners[4] = {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
  int positive = 0, negative = 0;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& [px, py] : corners) {
    // Centres, flips y and normalises. In an extent of (0, 0, 4000, 3000) the corner (0, 3000)
    // becomes (-0.5, -0.375).
    const Point n{(px - E.x - E.width / 2) / m, (E.height - (py - E.y) - E.height / 2) / m};
    const Point q = n / scale + offset;
    const auto [X, Y, Z] = homography.apply(q.x, q.y);
    // The negated comparison also sends a NaN weight to the whole extent.
    if (!(std::abs(Z) >= kKernelHorizon)) return E;
    (Z > 0 ? positive : negative) += 1;
    const Point s{E.width / 2 + (X / Z) * m + E.x, E.y + E.height - (E.height / 2 + (Y / Z) * m)};
    x0 = std::min(x0, s.x);
    y0 = std::min(y0, s.y);
    x1 = std::max(x1, s.x);
    y1 = std::max(y1, s.y);
  }
  // With one sign throughout, the rectangle maps to a convex quadrilateral that its corners bound.
  // With mixed signs the horizon runs through it and the corner box would miss source pixels.
  if (positive != 4 && negative != 4) return E;
  return Rect{x0 - 2, y0 - 2, x1 - x0 + 4, y1 - y0 + 4}.intersection(E);
}

std::optional<Point> PerspectiveWarp::sourcePoint(Point d) const {
  const Rect& E = extent;
  const Size size{E.width, E.height};
  const double fit = std::max(size.width, size.height);
  Point p = d - E.origin();
  // Engine y points up and the matrix expects y down; the same flip is repeated on the result.
  p.y = size.height - p.y;
  p = (p - Point{size.width / 2, size.height / 2}) / fit;
  const Point q = p / scale + offset;
  const auto [X, Y, Z] = homography.apply(q.x, q.y);
  if (std::abs(Z) < kKernelHorizon) return std::nullopt;
  Point s = Point{X / Z, Y / Z} * fit + Point{size.width / 2, size.height / 2};
  s.y = size.height - s.y;
  return s + E.origin();
}

}  // namespace pelora
