/*
 * Measures how far guide lines lean from their target directions under a candidate rotation and
 * warp, and searches for the candidate with the smallest lean. optimizePerspective works on
 * unbounded numbers and passes each candidate through bounded before it calls the cost function,
 * so a starting value has to go through unbounded first. lineCost and rotationCost send the guides
 * through PerspectiveConversionContext::convert, the mapping remapPoints also uses, then turn them
 * and measure their tilt. Failure travels as NaN: a degenerate projection gives NaN points, which
 * remapPoints answers with nothing, and which the costs skip or score as 1e12.
 */
#include "CropEditorFeature/PerspectiveCorrection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "CropModel/PlaneMath.h"

namespace pelora {

using namespace plane;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Far above any real score, as both costs stay at or below 1e6. It is finite on purpose: an
// infinite cost would turn the minimiser's mean and variance into NaN, and its stop test would
// then never hold.
constexpr double kUnusable = 1e12;
// A projective weight this close to zero sends the point to infinity.
constexpr double kDegenerateWeight = 1e-6;

// With y pointing down, a positive angle turns clockwise as seen: (1, 0) turned by π/2 becomes (0,
// 1), which lies below the origin.
Point turnedPoint(Point v, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

Point project(const PerspectiveWarp::Matrix& m, Point p) {
  const auto [X, Y, W] = m.apply(p.x, p.y);
  // The negated comparison also catches a NaN weight, which a plain "<=" test would let through.
  if (!(std::abs(W) > kDegenerateWeight)) return {kNaN, kNaN};
  return {X / W, Y / W};
}

double orientationAngle(CropOrientation orientation) {
  switch (orientation.value) {
    case CropOrientation::up: return 0;
    case CropOrientation::right: return std::numbers::pi / 2;
    case CropOrientation::down: return std::numbers::pi;
    case CropOrientation::left: return 3 * std::numbers::pi / 2;
  }
  return 0;
}

// Ends the process, because a rotation-only solve has no line table and no warp parameters; its
// score comes from rotationCost.
[[noreturn]] void rotationNotSupported() {
  std::fputs("rotation is not supported in LineOptimizationMode\n", stderr);
  std::abort();
}

}  // namespace

// -- Conversion --------------------------------------------------------------

std::vector<Point> PerspectiveConversionContext::convert(const std::vector<Point>& points, bool toCentred,
                                                         bool centredIsDisplay) const {
  const Point half{fitSize.width / 2, fitSize.height / 2};
  std::vector<Point> out;
  out.reserve(points.size());
  // Without positive sizes D could be zero and the divisions below meaningless, so the warp is
  // skipped. The negated tests send NaN sizes this way too.
  if (!(fitSize.width > 0) || !(fitSize.height > 0) || !(availableSize.width > 0) || !(availableSize.height > 0)) {
    for (const Point& p : points) out.push_back(toCentred ? p - half : p + half);
    return out;
  }
  // Both axes are divided by the longer side, which keeps angles intact. For a 400 × 200 fit, the
  // centred point (100, 50) becomes (0.25, 0.125); with H the identity, scale 2 and no offset, its
  // source is (0.125, 0.0625), or (250, 125) in corner coordinates.
  const double D = std::max(fitSize.width, fitSize.height);
  const PerspectiveWarp::Matrix H = PerspectiveWarp::homographyFor(perspective, fitSize);
  const std::optional<PerspectiveWarp::Matrix> inverse = H.inverse();
  const Point offset{offsetX, offsetY};
  // The two lambdas undo each other, so the order matters: the fit is removed before H on the way
  // to the source, and applied after the inverse of H on the way back.
  const auto displayToSource = [&](Point n) { return project(H, n / scale + offset); };
  const auto sourceToDisplay = [&](Point n) -> Point {
    // A homography that can't be inverted gives NaN points here, while the opposite direction
    // still works.
    if (!inverse) return {kNaN, kNaN};
    return (project(*inverse, n) - offset) * scale;
  };
  for (const Point& p : points) {
    if (!toCentred) {
      const Point n = p / D;
      const Point m = centredIsDisplay ? displayToSource(n) : sourceToDisplay(n);
      out.push_back(half + m * D);
    } else {
      const Point n = (p - half) / D;
      const Point m = centredIsDisplay ? sourceToDisplay(n) : displayToSource(n);
      out.push_back(m * D);
    }
  }
  return out;
}

std::optional<std::vector<Point>> PerspectiveConversionContext::remapPoints(const std::vector<Point>& points,
                                                                            const PerspectiveConversionContext& from,
                                                                            const PerspectiveConversionContext& to) {
  // The corner source positions are the meeting point: the first call takes the warp of `from`
  // off, the second puts the warp of `to` on. Both pass true for centredIsDisplay, as the centred
  // side is the display in each.
  std::vector<Point> result = to.convert(from.convert(points, false, true), true, true);
  for (const Point& p : result)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  // One bad point rejects the whole set, so a caller never gets guides of which only some have
  // moved.
  return result;
}

double PerspectiveConversionContext::screenAngle() const { return rotationRadians + orientationAngle(orientation); }

Point PerspectiveConversionContext::toScreen(Point e) const {
  const CropCenter c = ignoreCrop ? CropCenter{} : cropCenter;
  // Moves the crop centre to the origin before the turn. With a 400 × 200 fit and crop centre
  // (0.75, 0.5) the shift is (−100, 0), so the display point (100, 0) lands exactly in the middle
  // of the available area.
  const Point shift{fitSize.width / 2 - c.x * fitSize.width, fitSize.height / 2 - c.y * fitSize.height};
  return Point{availableSize.width / 2, availableSize.height / 2} + turnedPoint(e + shift, screenAngle());
}

Point PerspectiveConversionContext::fromScreen(Point v) const {
  const CropCenter c = ignoreCrop ? CropCenter{} : cropCenter;
  const Point shift{fitSize.width / 2 - c.x * fitSize.width, fitSize.height / 2 - c.y * fitSize.height};
  // Takes the steps of toScreen back in reverse order: the area's middle, then the turn, then the
  // shift. A change to one method needs the matching change in the other.
  return turnedPoint(v - Point{availableSize.width / 2, availableSize.height / 2}, -screenAngle()) - shift;
}

// -- Line modes --------------------------------------------------------------

namespace PerspectiveCorrection {

// Element 0, the rotation, isn't read here; lineCost applies it after the warp. A vector too short
// for the mode throws from at().
PerspectiveWarpSettings LineOptimizationMode::warpSettings(const std::vector<double>& x) const {
  PerspectiveWarpSettings settings;
  switch (mode) {
    case PerspectiveCorrectionMode::full:
      settings.lensShiftV = x.at(1);
      settings.lensShiftH = x.at(2);
      settings.shear = x.at(3);
      break;
    case PerspectiveCorrectionMode::vertical: settings.lensShiftV = x.at(1); break;
    case PerspectiveCorrectionMode::horizontal: settings.lensShiftH = x.at(1); break;
    case PerspectiveCorrectionMode::rotationOnly: rotationNotSupported();
  }
  return settings;
}

double LineOptimizationMode::combinedCost(std::size_t countedLines, double V, double H) const {
  // Tested before the line count, so a rotation-only mode aborts even when no line was counted.
  if (mode == PerspectiveCorrectionMode::rotationOnly) rotationNotSupported();
  if (countedLines == 0) return kUnusable;
  switch (mode) {
    // V and H lie in 0…1, so the root is always real, and the result is 0 only when both are 0.
    // The root lifts small errors: V = 0.01 with H = 0 scores 100000 here but 10000 in vertical
    // mode.
    case PerspectiveCorrectionMode::full: return std::sqrt(1 - (1 - V) * (1 - H)) * 1e6;
    case PerspectiveCorrectionMode::vertical: return V * 1e6;
    case PerspectiveCorrectionMode::horizontal: return H * 1e6;
    case PerspectiveCorrectionMode::rotationOnly: break;
  }
  return kUnusable;
}

// The entries of `lines` and `isVertical` belong together by position, and the number of bounds
// must match what warpSettings reads for the mode.
const LineOptimizationMode& LineOptimizationMode::full() {
  static const LineOptimizationMode mode{PerspectiveCorrectionMode::full,
                                         {{-45, 45}, {-40, 40}, {-40, 40}, {-0.2, 0.2}},
                                         {{0, 3}, {1, 2}, {0, 1}, {3, 2}},
                                         {true, true, false, false}};
  return mode;
}

const LineOptimizationMode& LineOptimizationMode::vertical() {
  static const LineOptimizationMode mode{
      PerspectiveCorrectionMode::vertical, {{-45, 45}, {-40, 40}}, {{0, 3}, {1, 2}}, {true, true}};
  return mode;
}

const LineOptimizationMode& LineOptimizationMode::horizontal() {
  static const LineOptimizationMode mode{
      PerspectiveCorrectionMode::horizontal, {{-45, 45}, {-40, 40}}, {{0, 1}, {3, 2}}, {false, false}};
  return mode;
}

namespace {

// The geometry's rotation, orientation and crop are carried along but don't affect a cost, since
// convert doesn't read them. A solved rotation is therefore measured from the unturned fit frame.
PerspectiveConversionContext costContext(const SolveGeometry& g, const PerspectiveWarpSettings& warp) {
  // A uniform scale and shift change no angle, so the warp's fit is left out.
  return {g.availableSize, g.fitSize, g.cropCenter, g.rotationRadians, warp, g.orientation, 1, 0, 0, g.ignoreCrop};
}

// The display corner positions under the warp, turned by the candidate
// rotation about the fit frame's centre.
std::vector<Point> rotatedDisplayPoints(const PerspectiveConversionContext& context, const std::vector<Point>& points,
                                        double degrees) {
  const double phi = degrees * std::numbers::pi / 180;
  const Point half{context.fitSize.width / 2, context.fitSize.height / 2};
  // Centred source points go in and corner display points come out, hence the subtraction of half
  // before the turn.
  std::vector<Point> r = context.convert(points, false, false);
  for (Point& p : r) p = turnedPoint(p - half, phi);
  return r;
}

}  // namespace

double lineCost(const std::vector<double>& x, const LineOptimizationMode& mode, const SolveGeometry& geometry,
                const std::vector<Point>& points) {
  PerspectiveWarpSettings warp = mode.warpSettings(x);
  // warpSettings leaves desqueeze at its default, so the photo's own value has to be put in before
  // the warp is built.
  warp.desqueeze = geometry.perspective.desqueeze;
  const std::vector<Point> r = rotatedDisplayPoints(costContext(geometry, warp), points, x.at(0));
  std::size_t counted = 0, countedV = 0, countedH = 0;
  double penaltyV = 0, lengthV = 0, penaltyH = 0, lengthH = 0;
  for (std::size_t i = 0; i < mode.lines.size(); ++i) {
    const auto [a, b] = mode.lines[i];
    const Point d = r.at(b) - r.at(a);
    const double L = length(d);
    // Skips collapsed lines, which have no direction, and lines with a NaN end, whose length
    // compares false.
    if (!(L > 0.001)) continue;
    ++counted;
    const bool vertical = mode.isVertical[i];
    const double t = vertical ? d.x : r[a].y - r[b].y;
    // Length times the squared sine of the tilt. A vertical guide spanning (3, 4) has L = 5 and t
    // = 3, so it adds 5 · 0.36 = 1.8. Squaring makes the sign of t irrelevant.
    const double penalty = L * (t / L) * (t / L);
    if (vertical) {
      ++countedV;
      penaltyV += penalty;
      lengthV += L;
    } else {
      ++countedH;
      penaltyH += penalty;
      lengthH += L;
    }
  }
  const double n = static_cast<double>(counted);
  // The length test also guards the division by n: if no line counted, both scores are 0 and
  // combinedCost returns 1e12. With all four lines counted in full mode, each mean is weighted by
  // 2/4.
  const double V = lengthV > 0 ? (penaltyV / lengthV) * static_cast<double>(countedV) / n : 0;
  const double H = lengthH > 0 ? (penaltyH / lengthH) * static_cast<double>(countedH) / n : 0;
  return mode.combinedCost(counted, V, H);
}

double rotationCost(const std::vector<double>& x, const SolveGeometry& geometry, const std::vector<Point>& points) {
  // Needs at least two points; any further ones are ignored.
  const std::vector<Point> two(points.begin(), points.begin() + 2);
  const std::vector<Point> r = rotatedDisplayPoints(costContext(geometry, geometry.perspective), two, x.at(0));
  const Point d = r[1] - r[0];
  const double L = length(d);
  if (!(L > 0.001)) return kUnusable;
  const double a = std::asin(-d.y / L), b = std::asin(d.x / L);
  return std::min(a * a, b * b) * 1e6;
}

// The size tests come first, so a short list is refused before it is indexed. A NaN coordinate
// makes its distance compare false and refuses the guides as well.
bool hasUsableGuides(PerspectiveCorrectionMode mode, const std::vector<Point>& p) {
  const auto dist = [&](std::size_t i, std::size_t j) { return length(p[i] - p[j]); };
  switch (mode) {
    case PerspectiveCorrectionMode::full:
      return p.size() >= 4 && dist(1, 0) >= 10 && dist(2, 1) >= 10 && dist(3, 2) >= 10 && dist(0, 3) >= 10 &&
             dist(2, 0) > 10 && dist(3, 1) > 10;
    case PerspectiveCorrectionMode::vertical: return p.size() >= 4 && dist(3, 0) > 10 && dist(2, 1) > 10;
    case PerspectiveCorrectionMode::horizontal: return p.size() >= 4 && dist(1, 0) > 10 && dist(2, 3) > 10;
    case PerspectiveCorrectionMode::rotationOnly: return p.size() >= 2 && dist(1, 0) > 10;
  }
  return false;
}

std::vector<double> bounded(const std::vector<double>& x, const std::vector<std::pair<double, double>>& bounds) {
  std::vector<double> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const auto [lo, hi] = bounds.at(i);
    // Zero maps to the middle of the range and large values only approach its ends. For −45…45, x
    // = 2 gives the fraction 0.881 and so about 34.3.
    out[i] = lo + (hi - lo) * (std::tanh(x[i] / 2) + 1) / 2;
  }
  return out;
}

double unbounded(double value, std::pair<double, double> bounds) {
  // A value on a bound would give atanh(±1), which is infinite; the clamp keeps the result within
  // about ±13.8.
  const double f = std::clamp((value - bounds.first) / (bounds.second - bounds.first), 1e-6, 0.999999);
  return 2 * std::atanh(2 * f - 1);
}

}  // namespace PerspectiveCorrection

// -- Minimiser -----------------------------------------------------------------

int optimizePerspective(std::vector<double>& start, int maxIterations,
                        const std::vector<std::pair<double, double>>& bounds,
                        const std::function<double(const std::vector<double>&)>& cost, double tolerance, double step) {
  using Vertex = std::vector<double>;
  const std::size_t n = start.size();
  const auto f = [&](const Vertex& v) {
    const double value = cost(PerspectiveCorrection::bounded(v, bounds));
    // A guide that failed upstream gives NaN; never let the ordering see it.
    return std::isnan(value) ? kUnusable : value;
  };
  const auto combine = [n](const Vertex& a, const Vertex& b, double k) {  // a + k · (b − a)
    Vertex out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = a[i] + k * (b[i] - a[i]);
    return out;
  };

  const double dn = static_cast<double>(n);
  const double root = std::sqrt(dn + 1);
  // These two offsets give all vertices the same distance from each other. For n = 2 and step 1
  // they are 0.966 and 0.259, whose squares add up to 1.
  const double deltaDiagonal = step * (root - 1 + dn) / (dn * std::numbers::sqrt2);
  const double deltaOther = step * (root - 1) / (dn * std::numbers::sqrt2);
  std::vector<Vertex> vertices(n + 1, start);
  for (std::size_t j = 1; j <= n; ++j)
    for (std::size_t i = 0; i < n; ++i) vertices[j][i] += i == j - 1 ? deltaDiagonal : deltaOther;
  std::vector<double> values(n + 1);
  for (std::size_t j = 0; j <= n; ++j) values[j] = f(vertices[j]);

  const auto bestIndex = [&] {
    std::size_t best = 0;
    for (std::size_t j = 1; j <= n; ++j)
      if (values[j] < values[best]) best = j;
    return best;
  };

  for (int k = 0; k < maxIterations; ++k) {
    const std::size_t best = bestIndex();
    std::size_t worst = 0;
    for (std::size_t j = 1; j <= n; ++j)
      if (values[j] > values[worst]) worst = j;
    // Always found for n of at least 1, since the simplex then has two or more vertices. For n = 1
    // it is the best vertex.
    std::optional<std::size_t> secondWorst;
    for (std::size_t j = 0; j <= n; ++j) {
      if (j == worst) continue;
      if (!secondWorst || values[j] > values[*secondWorst]) secondWorst = j;
    }

    double mean = 0;
    for (double v : values) mean += v;
    mean /= dn + 1;
    double variance = 0;
    for (double v : values) variance += (v - mean) * (v - mean);
    // Equal costs also count as converged: if every vertex scores 1e12, the search stops in its
    // first pass and leaves `start` as it was.
    if (std::sqrt(variance / (dn + 1)) < tolerance) {
      start = vertices[best];
      return k;
    }

    Vertex centroid(n, 0.0);
    for (std::size_t j = 0; j <= n; ++j) {
      if (j == worst) continue;
      for (std::size_t i = 0; i < n; ++i) centroid[i] += vertices[j][i];
    }
    for (double& c : centroid) c /= dn;

    // A factor of −1 mirrors the worst vertex through the centroid of the others, giving 2 ·
    // centroid − worst.
    const Vertex reflected = combine(centroid, vertices[worst], -1.0);
    const double fr = f(reflected);
    if (fr < values[best]) {
      const Vertex expanded = combine(centroid, reflected, 2.0);
      const double fe = f(expanded);
      if (fe < fr) {
        vertices[worst] = expanded;
        values[worst] = fe;
      } else {
        vertices[worst] = reflected;
        values[worst] = fr;
      }
      continue;
    }
    if (fr < values[*secondWorst]) {
      vertices[worst] = reflected;
      values[worst] = fr;
      continue;
    }
    // Steps halfway from the centroid towards the better of the reflected and the worst vertex.
    const Vertex contracted =
        fr < values[worst] ? combine(centroid, reflected, 0.5) : combine(centroid, vertices[worst], 0.5);
    const double fq = f(contracted);
    if (fq < values[worst]) {
      vertices[worst] = contracted;
      values[worst] = fq;
      continue;
    }
    // No trial point helped, so all vertices move halfway to the best one, which stays in place.
    for (std::size_t j = 0; j <= n; ++j)
      if (j != best) vertices[j] = combine(vertices[best], vertices[j], 0.5);
    for (std::size_t j = 0; j <= n; ++j) values[j] = f(vertices[j]);
  }
  // The last pass may have replaced a vertex, so the best one is looked up again.
  start = vertices[bestIndex()];
  return maxIterations;
}

}  // namespace pelora
