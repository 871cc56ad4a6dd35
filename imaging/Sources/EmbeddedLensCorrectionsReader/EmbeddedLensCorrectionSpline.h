// Maker lens corrections in one form, whatever the camera: piecewise-linear
// radial curves over normalised radii (0 at the centre, 1 at a corner). For
// distortion, one curve per colour channel gives the ratio of the radius the
// source is sampled at to the output radius (1 = no displacement; red and
// blue differing from green is lateral chromatic aberration). For
// vignetting, one curve gives the lens's relative brightness (1 = no
// fall-off). Stored as JSON with a photo's lens corrections.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"

namespace pelora {

struct EmbeddedLensCorrectionSpline {
  std::int64_t nc = 0;                    // distortion knots in use
  std::vector<float> knotsZare;           // ascending radii of the distortion knots
  std::vector<std::vector<float>> corRGB;  // red, green, blue ratios at those knots
  std::int64_t ncVig = 0;                 // vignetting knots in use
  std::vector<float> knotsVig;            // ascending radii of the vignetting knots
  std::vector<float> vig;                 // brightness at those knots

  // Held by every photo's lens corrections: copying, moving, destroying and
  // comparing a spline compile once, in the source.
  EmbeddedLensCorrectionSpline() = default;
  EmbeddedLensCorrectionSpline(const EmbeddedLensCorrectionSpline&);
  EmbeddedLensCorrectionSpline(EmbeddedLensCorrectionSpline&&) noexcept;
  EmbeddedLensCorrectionSpline& operator=(const EmbeddedLensCorrectionSpline&);
  EmbeddedLensCorrectionSpline& operator=(EmbeddedLensCorrectionSpline&&) noexcept;
  ~EmbeddedLensCorrectionSpline();

  PELORA_FIELDS(EmbeddedLensCorrectionSpline, nc, knotsZare, corRGB, ncVig, knotsVig, vig)
  friend bool operator==(const EmbeddedLensCorrectionSpline&, const EmbeddedLensCorrectionSpline&);

  // Whether the invariants hold: three `corRGB` arrays, `knotsZare` and each
  // of them at least `nc` long, `knotsVig` and `vig` at least `ncVig` long.
  // Decoding refuses a spline that breaks them (dataCorrupted).
  bool isValid() const;

  // Piecewise-linear lookup at x, in 32-bit floats, over the first `count`
  // knots (never past either array): 1 when count < 1; values[0] below the
  // first knot; on [k(i−1), k(i)] (the first such i) values[i−1] +
  // (x − k(i−1)) (values[i] − values[i−1]) / (k(i) − k(i−1)), or values[i−1]
  // when the interval has zero width; values[count−1] beyond the last knot
  // or for a NaN.
  static float value(std::span<const float> knots, std::span<const float> values, std::int64_t count, float x);

  // Rescaled so that the corrected image fills the frame of a width × height
  // image: s = the largest ratio of the three channels at 200 radii from
  // the nearest edge, r0 = min(a, b) / √(a² + b²) with a, b the half sides,
  // to the corner; knots × s, ratios ÷ s. Unchanged for a side ≤ 0 or s ≤ 0.
  // Vignetting is never changed.
  EmbeddedLensCorrectionSpline scaled(float width, float height) const;

  // Changes nothing: knots 0, every ratio and brightness 1 (16 slots, or
  // `nc` when more).
  static EmbeddedLensCorrectionSpline identity(std::int64_t nc);
  bool isDistortionIdentity(float tolerance) const;
  bool isVignetteIdentity(float tolerance) const;
  bool isIdentity(float tolerance) const { return isDistortionIdentity(tolerance) && isVignetteIdentity(tolerance); }
};

template <>
struct Codable<EmbeddedLensCorrectionSpline> {
  static void encode(Encoder& e, const EmbeddedLensCorrectionSpline& v);
  static EmbeddedLensCorrectionSpline decode(const Decoder& d);
};

// What the maker reader finds in a file: the curves as stored, and the
// pixel size the file reports.
struct EmbeddedLensCorrections {
  struct ImageSize {
    float width = 0;
    float height = 0;
    // Nothing unless both are finite and greater than zero.
    static std::optional<ImageSize> make(float width, float height);
    bool operator==(const ImageSize&) const = default;
  };

  EmbeddedLensCorrectionSpline unscaled;
  std::optional<ImageSize> imageSize;

  // The spline scaled to the image size; nothing without a size.
  std::optional<EmbeddedLensCorrectionSpline> scaledSpline() const;
  bool operator==(const EmbeddedLensCorrections&) const = default;
};

}  // namespace pelora
