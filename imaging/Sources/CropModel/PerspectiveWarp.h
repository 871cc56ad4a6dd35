// The perspective warp: settings that correct converging lines and
// anamorphic squeeze, the projective matrix (homography) they make, the fit
// that keeps the whole warped photo inside its frame, and the outline of the
// warped photo inside the frame. The warp keeps the image size.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "Coding/Coding.h"
#include "Geometry/Geometry.h"

namespace pelora {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

struct PerspectiveWarpSettings {
  double desqueeze = 1;   // scale along the shorter axis of the frame
  double lensShiftV = 0;  // vertical perspective angle, degrees
  double lensShiftH = 0;  // horizontal perspective angle, degrees
  double shear = 0;       // symmetric shear coefficient

  PELORA_RECORD(PerspectiveWarpSettings, desqueeze, lensShiftV, lensShiftH, shear)
  static const PerspectiveWarpSettings& identity();
  static const PerspectiveWarpSettings& defaultValue() { return identity(); }
  bool isIdentity() const { return desqueeze == 1 && lensShiftV == 0 && lensShiftH == 0 && shear == 0; }
  // The warped image (see PerspectiveWarpFilter); the same image for the
  // identity.
  ImagePtr apply(const ImagePtr& image) const;
};

// One warp as the filter runs it. Points of the output frame are normalised:
// relative to the frame centre, y downward, divided by the longer side, so
// the longer side spans -0.5...0.5. A normalised output point q takes its
// colour from the source point `homography` * (q / scale + offset, 1).
struct PerspectiveWarp {
  // A 3 x 3 matrix by rows, acting on column vectors (x, y, 1).
  struct Matrix {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    static Matrix identity() { return Matrix{}; }
    double operator()(int row, int column) const { return m[static_cast<std::size_t>(row * 3 + column)]; }
    friend Matrix operator*(const Matrix& a, const Matrix& b);
    // (X, Y, Z) = this * (x, y, 1).
    std::array<double, 3> apply(double x, double y) const;
    // Nothing when the matrix is singular or not finite.
    std::optional<Matrix> inverse() const;
    bool operator==(const Matrix&) const = default;
  };

  struct Fit {
    double scale = 1;
    Point offset;
    bool operator==(const Fit&) const = default;
  };

  Matrix homography;
  double scale = 1;
  Point offset;
  // The input image's extent, in the engine's coordinates (y up).
  Rect extent;

  // S * K * D: desqueeze, then keystone by the two lens shifts, then shear.
  static Matrix homographyFor(const PerspectiveWarpSettings& settings, Size size);
  // The scale and offset that fit the whole warped photo into its frame,
  // touching it; scale 1 and offset 0 when a frame corner maps to infinity.
  static Fit fitScale(const Matrix& homography, Size size);
  // The corners of the warped photo in output pixels, origin top-left, y
  // downward, in the order top-left, top-right, bottom-right, bottom-left of
  // the frame they come from.
  static std::array<Point, 4> outline(const PerspectiveWarpSettings& settings, double scale, Point offset,
                                      Size size);
  static std::array<Point, 4> outline(const PerspectiveWarpSettings& settings, Size size);

  // The whole warp for an input extent.
  static PerspectiveWarp make(const PerspectiveWarpSettings& settings, Rect extent);

  // The input region (engine coordinates) that an output rectangle reads:
  // the bounding box of its mapped corners grown by 2, within the extent; the
  // whole extent when a corner maps near infinity or across it.
  Rect regionOfInterest(Rect output) const;
  // The source point, in engine coordinates, of the output point `p` (engine
  // coordinates); nothing where the homography sends it to infinity.
  std::optional<Point> sourcePoint(Point p) const;

  bool operator==(const PerspectiveWarp&) const = default;
};

}  // namespace pelora
