// The guide-line solver of the geometry editor: converting guide points
// between the fitted photo, the warped display and the screen, and turning
// guides placed on lines of the photo into a rotation and warp settings that
// make those lines vertical, horizontal or both. Everything here is a pure
// function of its arguments, safe from any thread.
//
// Frames (all lengths in view points, y downward):
// - fit frame: the photo fitted into the editor's area before it is turned,
//   of size F; corner coordinates start at its top-left corner, centred
//   coordinates at its centre (corner = centred + F/2); D = max(F.w, F.h);
// - normalised coordinates: centred coordinates divided by D;
// - source and display: a source position lies in the photo before the
//   warp, a display position where the warp shows it. With H the homography
//   of the warp for the fit size, and scale and offset its fit:
//     n_source  = H(n_display / scale + offset)
//     n_display = scale · (H⁻¹(n_source) − offset)
//   where H(x, y) = (X/W, Y/W) for (X, Y, W) = H · (x, y, 1);
// - screen: the fit frame placed in the available area A with the crop centre
//   c (fractions of F; the photo's centre when ignoring the crop) at A/2 and
//   turned by θ = rotation + the orientation's angle:
//     screen = A/2 + R(θ) · (e + F/2 − c∘F)   for a centred display point e.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "CropModel/CropSettings.h"
#include "CropModel/PerspectiveWarp.h"
#include "Geometry/Geometry.h"

namespace pelora {

// The kinds of guide solve.
enum class PerspectiveCorrectionMode { full, vertical, horizontal, rotationOnly };

inline constexpr PerspectiveCorrectionMode kPerspectiveCorrectionModes[] = {
    PerspectiveCorrectionMode::full, PerspectiveCorrectionMode::vertical, PerspectiveCorrectionMode::horizontal,
    PerspectiveCorrectionMode::rotationOnly};

// How a position of the fitted photo relates to the warped display and the
// screen. Equal when every field is exactly equal.
struct PerspectiveConversionContext {
  Size availableSize;
  Size fitSize;
  CropCenter cropCenter;
  double rotationRadians = 0;
  PerspectiveWarpSettings perspective;
  CropOrientation orientation;
  double scale = 1;
  double offsetX = 0;
  double offsetY = 0;
  bool ignoreCrop = false;

  // Converts each point between centred and corner coordinates, applying
  // the warp on the way:
  //   toCentred false: centred in, corner out; true: corner in, centred out.
  //   centredIsDisplay true: the centred side is a display position, the
  //     corner side a source position; false: the other way round.
  // Without a positive fit and available size the points are only shifted
  // by ±F/2. A point where the warp is degenerate (projective weight within
  // 1e-6 of zero) comes out as (NaN, NaN).
  std::vector<Point> convert(const std::vector<Point>& points, bool toCentred, bool centredIsDisplay) const;

  // Centred display points under `from` moved to centred display points
  // under `to` that show the same photo content; nothing when any resulting
  // coordinate is not finite.
  static std::optional<std::vector<Point>> remapPoints(const std::vector<Point>& points,
                                                       const PerspectiveConversionContext& from,
                                                       const PerspectiveConversionContext& to);

  // The screen turn θ: rotation plus the orientation's quarter turns.
  double screenAngle() const;
  // A centred display point on the screen (the area's coordinates), and back.
  Point toScreen(Point centredDisplay) const;
  Point fromScreen(Point screen) const;

  bool operator==(const PerspectiveConversionContext&) const = default;
};

namespace PerspectiveCorrection {

// The parameters and guide lines of one line solve. Element 0 of a parameter
// vector is the rotation in degrees; the others follow the mode. Guide
// points are indexed 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
struct LineOptimizationMode {
  PerspectiveCorrectionMode mode;
  std::vector<std::pair<double, double>> bounds;
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::vector<bool> isVertical;

  // Both lens shifts and shear, desqueeze 1 (not a solved parameter; the
  // caller keeps its own):
  //   full (x1, x2, x3) → (lensShiftV, lensShiftH, shear),
  //   vertical x1 → lensShiftV, horizontal x1 → lensShiftH.
  PerspectiveWarpSettings warpSettings(const std::vector<double>& parameters) const;
  // 1e12 without counted lines; otherwise √(1 − (1 − V)(1 − H)) · 1e6 for
  // full, V · 1e6 for vertical, H · 1e6 for horizontal.
  double combinedCost(std::size_t countedLines, double vertical, double horizontal) const;

  // rotation −45…45, lensShiftV −40…40, lensShiftH −40…40, shear −0.2…0.2;
  // verticals (0, 3), (1, 2), horizontals (0, 1), (3, 2).
  static const LineOptimizationMode& full();
  // rotation, lensShiftV; verticals (0, 3), (1, 2).
  static const LineOptimizationMode& vertical();
  // rotation, lensShiftH; horizontals (0, 1), (3, 2).
  static const LineOptimizationMode& horizontal();
};

// The photo and view a solve works in. The line cost takes only the
// desqueeze of `perspective` (the rest comes from the parameters); the
// rotation cost takes all four warp settings.
struct SolveGeometry {
  Size availableSize;
  Size fitSize;
  CropCenter cropCenter;
  double rotationRadians = 0;
  PerspectiveWarpSettings perspective;
  CropOrientation orientation;
  bool ignoreCrop = true;
};

// The cost of a bounded parameter vector for a line mode, for guide points
// in centred source coordinates: each counted line (longer than 0.001 after
// the candidate warp and rotation) adds its length times the squared sine of
// its angle from its target direction; the vertical and horizontal scores
// are the length-weighted means, weighted again by their share of lines.
double lineCost(const std::vector<double>& parameters, const LineOptimizationMode& mode,
                const SolveGeometry& geometry, const std::vector<Point>& points);

// The cost of (rotation in degrees) for the first two points: min(a², b²) ·
// 1e6 with a and b the line's angles from horizontal and from vertical; 1e12
// for a line of length 0.001 or less.
double rotationCost(const std::vector<double>& parameters, const SolveGeometry& geometry,
                    const std::vector<Point>& points);

// Whether the guides are far enough apart for the mode: full needs four
// sides of at least 10 and diagonals above 10; vertical |p3−p0|, |p2−p1| above
// 10; horizontal |p1−p0|, |p2−p3| above 10; rotation only |p1−p0| above 10.
bool hasUsableGuides(PerspectiveCorrectionMode mode, const std::vector<Point>& points);

// The bounding map from the unbounded space of the minimiser:
//   bounded(x)ᵢ = minᵢ + (maxᵢ − minᵢ) · (tanh(xᵢ / 2) + 1) / 2,
// and its inverse for a bounded value, its fraction clamped to 1e-6…0.999999.
std::vector<double> bounded(const std::vector<double>& unbounded, const std::vector<std::pair<double, double>>& bounds);
double unbounded(double value, std::pair<double, double> bounds);

}  // namespace PerspectiveCorrection

// Minimises cost(bounded(x)) by the downhill simplex (coefficients 1, 2, 0.5,
// 0.5) from `start` (unbounded), with an initial regular simplex of edge
// `step`, until the population standard deviation of the vertex costs falls
// below `tolerance` or `maxIterations` pass. `start` becomes the best vertex
// (unbounded); the result is the number of iterations used. A cost that is
// not a number counts as 1e12. `bounds` holds at least one pair per element.
int optimizePerspective(std::vector<double>& start, int maxIterations,
                        const std::vector<std::pair<double, double>>& bounds,
                        const std::function<double(const std::vector<double>&)>& cost, double tolerance = 0.001,
                        double step = 1);

}  // namespace pelora
