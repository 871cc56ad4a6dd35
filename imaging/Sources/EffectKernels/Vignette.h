// The vignette tool: corners darkened or brightened (and tinted) through a
// soft-edged circular or squircular shape.
//
// Host values (exact): s = max(size, 0.01), soft = max(softness, 0.011);
// A, C = aspectRatio, cornerRadius (squircular) or 1, 1 (circular); axis
// weight a = 1 (squircular) or aspectRatio + 1 (circular); F = 12·E/(E + 9),
// G = 2^F, colour = (G, G·2^(−2·tint), G·2^(−2·temperature)); N from the
// shape (VignetteShape::normalisation), capped at 0.5.
//
// Kernel "vignette" (1:1 general kernel, positional), per pixel centre p
// (y upward from the image's bottom edge); the crop rectangle is the crop
// tool's (origin at the image's top-left corner, y downward), so its centre
// here is c = (cropX + cropW/2, H − cropY − cropH/2):
//   u = R(−rotation) · (p − c) / cropHeight / cropScale
//       (units of the crop's height, origin at its centre);
//   t = profile(distance(|u|)) / profile(distance(0))  (1 at the centre);
//   k = clamp((1 − t) / (1 − N), 0, 1)  (0 at the centre, 1 toward corners),
//       tabulated once per application at 16384 steps of the distance over
//       the image's range and interpolated linearly;
//   out = x · (1 + (colour − 1) · k)   (premultiplied, alpha kept).
// Exposure, temperature and tint 0 give colour (1, 1, 1): an exact identity.
#pragma once

#include <optional>
#include <variant>

#include "EffectKernels/ToolFilter.h"

namespace pelora {

struct VignetteCircular {
  double aspectRatio = 0;
  bool operator==(const VignetteCircular&) const = default;
};
struct VignetteSquircular {
  double aspectRatio = 0;
  double cornerRadius = 0;
  bool operator==(const VignetteSquircular&) const = default;
};
using VignetteFilterMode = std::variant<VignetteCircular, VignetteSquircular>;

struct VignetteInput {
  VignetteFilterMode mode = VignetteCircular{0};
  std::optional<Rect> cropRect;
  std::optional<double> cropRotation;
  std::optional<double> cropScale;
  double exposure = 0;
  double size = 0.4;
  double softness = 1;
  double temperature = 0;
  double tint = 0;

  ImagePtr apply(const ImagePtr& image) const;
  // apply() when exposure, temperature or tint is non-zero; else the image.
  ImagePtr applyIfNeeded(const ImagePtr& image) const;

  double exposureCurve() const;                 // F
  std::array<double, 3> colourMultiplier() const;
  bool operator==(const VignetteInput&) const = default;
};

// t = 2x/√π; y = t + t³·(0.24295 + t²·(0.03395 + 0.0104·t²)); y / √(y² + 1).
double approximateErf(double x);

// The soft shape shared by the host's normalisation and the kernel.
struct VignetteShape {
  double hx = 0, hy = 0, R = 0, m = 0, rho = 0, n = 2, amp = 0, soft = 1, axisWeight = 1;
  bool landscape = true;

  // W, H: the image's size; s, A, C, a, soft as above.
  VignetteShape(double W, double H, double s, double A, double C, double a, double soft);
  double distance(double px, double py) const;
  double profile(double d) const;
  // |profile(corner) / profile(centre)| (1 when the centre's is 0), capped
  // at 0.5; the corner is (W/H / 2, 1/2).
  double normalisation(double W, double H) const;
};

class CIVignetteFilter : public ToolFilter<VignetteInput> {
 public:
  ImagePtr outputImage() const override;
};

GeneralKernelRef makeVignetteKernel();

}  // namespace pelora
