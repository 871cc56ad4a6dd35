// How a photo is cropped and straightened, and the crop worked out in pixels
// for one image size. Rectangles are in the pixels of the image they apply
// to, origin at the top-left corner, y growing downward; crop centres are
// fractions of width and height; angles are radians.
#pragma once

#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/SharedDefault.h"
#include "Geometry/Geometry.h"

namespace pelora {

class Image;
using ImagePtr = std::shared_ptr<const Image>;
struct CropCalculation;

// The crop centre as fractions of the image width and height. JSON: [x, y].
struct CropCenter {
  double x = 0.5;
  double y = 0.5;

  static const CropCenter& defaultValue();
  bool operator==(const CropCenter&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(x);
    hasher.combine(y);
  }
};

struct CropOrientation;

// The crop's aspect ratio, width divided by height: a relation of two whole
// numbers, a free ratio, or the image's own aspect. JSON: [a, b], r, or 0.
struct CropRatio {
  struct Relation {
    std::int64_t width = 1;
    std::int64_t height = 1;
    bool operator==(const Relation&) const = default;
    template <class Hasher>
    void hashInto(Hasher& hasher) const {
      hasher.combine(width);
      hasher.combine(height);
    }
  };
  struct Ratio {
    double value = 1;
    bool operator==(const Ratio&) const = default;
    template <class Hasher>
    void hashInto(Hasher& hasher) const {
      hasher.combine(value);
    }
  };
  struct Original {
    bool operator==(const Original&) const = default;
    template <class Hasher>
    void hashInto(Hasher&) const {}
  };

  std::variant<Relation, Ratio, Original> kind = Original{};

  CropRatio() = default;
  // A floating-point number makes a free ratio, as a literal does.
  CropRatio(double ratio) : kind(Ratio{ratio}) {}  // NOLINT: implicit by design
  static CropRatio relation(std::int64_t width, std::int64_t height) {
    CropRatio r;
    r.kind = Relation{width, height};
    return r;
  }
  static CropRatio ratio(double value) { return CropRatio(value); }
  static CropRatio original() { return CropRatio(); }
  static const CropRatio& square();

  bool isOriginal() const { return std::holds_alternative<Original>(kind); }
  const Relation* relationCase() const { return std::get_if<Relation>(&kind); }
  const Ratio* ratioCase() const { return std::get_if<Ratio>(&kind); }

  // a / b, r, or W / H for `original`.
  double value(Size imageSize) const;
  // a / b or r; nothing for `original`.
  std::optional<double> fixedValue() const;
  // (a, b) -> (b, a), r -> 1 / r, `original` -> ratio H / W.
  CropRatio inverted(Size originalSize) const;
  // Swapped for the quarter turns; `original` stays `original`.
  CropRatio oriented(const CropOrientation& orientation) const;
  // The ratio as a small whole-number pair (denominators up to 100).
  std::pair<std::int64_t, std::int64_t> relationEstimate(Size originalSize) const;
  CropRatio asRelation(Size originalSize) const;

  bool operator==(const CropRatio&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(kind);
  }
};

// The straightening angle in radians, limited to +-pi/4 when built from a
// number, from degrees or from JSON. JSON: the number of radians.
struct CropRotation {
  static constexpr double limit = std::numbers::pi / 4;

  double radians = 0;

  CropRotation() = default;
  // Clamps to -pi/4...pi/4; a NaN angle becomes 0.
  CropRotation(double radians);  // NOLINT: implicit like a literal
  // Keeps the angle as given (an edited calculation's angle is stored so).
  static CropRotation unclamped(double radians) {
    CropRotation r;
    r.radians = radians;
    return r;
  }
  static const CropRotation& zero();

  double degrees() const { return radians * 180 / std::numbers::pi; }
  void setDegrees(double degrees) { *this = CropRotation(degrees * std::numbers::pi / 180); }

  bool operator==(const CropRotation&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(radians);
  }
};

// The photo's orientation. JSON: "up", "right", "down", "left".
struct CropOrientation {
  enum Value { up, right, down, left };
  Value value = up;

  constexpr CropOrientation() = default;
  constexpr CropOrientation(Value v) : value(v) {}  // NOLINT: implicit by design
  constexpr operator Value() const { return value; }

  // The system's image orientation (EXIF value): 1, 6, 3, 8.
  int imageOrientation() const;
  // 0, 90, 180, 270.
  int degrees() const;
  // The next orientation clockwise (up, right, down, left, up), or the
  // previous one.
  CropOrientation stepped(bool forward) const;
  // Width and height swapped for `right` and `left`.
  Size orientedSize(Size size) const;
  bool isQuarterTurn() const { return value == right || value == left; }
  // The image re-oriented for display (the EXIF rule of the orientation):
  // `right` turns it a quarter clockwise, `left` a quarter anticlockwise,
  // `down` half a turn. The result's extent keeps the input's origin. `up`
  // gives the same image.
  ImagePtr apply(const ImagePtr& image) const;

  static const CropOrientation& defaultValue();
  std::string_view text() const;

  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(text());
  }
};

// The stored crop of an edit.
struct CropSettings {
  CropCenter center;
  CropRatio ratio = CropRatio::original();
  bool isRatioConstrained = true;
  CropRotation rotation;
  // The crop's size as a fraction of the largest crop of its ratio that fits
  // the image; values above 1 count as 1.
  double scaleAfterFit = 1.0;

  PELORA_RECORD(CropSettings, center, ratio, isRatioConstrained, rotation, scaleAfterFit)
  static const CropSettings& defaultValue();

  CropCalculation calculation(Size imageSize) const;
  // Stores an edited calculation (same as `update(calculation, imageSize)`).
  void setCalculation(const CropCalculation& calculation, Size imageSize);

  // Settings for an edited calculation: centre, ratio and scale from its
  // rectangle, rotation from the calculation, ratio constraint (and an
  // `original` ratio that stays while constrained) from `previous`.
  static CropSettings fromCalculation(const CropCalculation& calculation, Size imageSize,
                                      const CropSettings& previous);
  // A changed rotation changes only the rotation; otherwise centre, ratio
  // and scale follow the calculation's rectangle.
  void update(const CropCalculation& calculation, Size imageSize);
  // Centre only when `center`, ratio and scale only when `ratioAndScale`;
  // the rotation always.
  void update(const CropCalculation& calculation, Size imageSize, bool ratioAndScale, bool center);

  // The image cropped and straightened; the same image for the default
  // settings.
  ImagePtr apply(const ImagePtr& image) const;
};

// The crop worked out for one image size.
struct CropCalculation {
  Size size;
  Rect cropRect;
  double rotationRadians = 0;
  // 0...1: the factor that keeps the rotated crop inside the image.
  double rotationScale = 1;

  CropCalculation() = default;
  CropCalculation(Size size, Rect cropRect, double rotationRadians, double rotationScale)
      : size(size), cropRect(cropRect), rotationRadians(rotationRadians), rotationScale(rotationScale) {}
  // The crop of `settings` for an image of `size`. An image without area
  // gives its own (empty) frame; a ratio that is not a positive finite
  // number counts as the image's own aspect.
  CropCalculation(Size size, const CropSettings& settings);

  Rect scaledCropRect() const;
  Point center() const { return {cropRect.midX(), cropRect.midY()}; }
  Size scaledSize() const { return {rotationScale * cropRect.width, rotationScale * cropRect.height}; }

  // Cuts an image whose extent has this calculation's size: rotated by
  // `rotationRadians` about the crop's centre, cut to the scaled crop
  // rectangle with its numbers rounded down. Edge pixels repeat where the
  // rotation reaches past the image. The result's extent is
  // (x, -y, w, h) for the cut rectangle (x, y, w, h), measured from the top.
  ImagePtr apply(const ImagePtr& image) const;

  bool operator==(const CropCalculation&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    for (double v : {size.width, size.height, cropRect.x, cropRect.y, cropRect.width, cropRect.height})
      hasher.combine(v);
    hasher.combine(rotationRadians);
    hasher.combine(rotationScale);
  }
};

// The largest factor, at most 1, by which `rect` rotated by `rotation` about
// its centre and scaled about its centre lies inside the image.
double rotationFitScale(double rotation, Size imageSize, Rect rect);
// `rect` moved so that, rotated by `rotation`, it lies inside the image
// (when it is larger than the image, its centre stops at the lower bound).
Rect clampRotatedRect(Size imageSize, double rotation, Rect rect);
// The rectangle shrunk (or grown) by `factor` about its centre.
Rect scaledRect(Rect rect, double factor);

// The whole-number pair p / d nearest to `value` with d up to
// `maxDenominator`; (1, 1) for a value that is not a positive finite number.
std::pair<std::int64_t, std::int64_t> estimateRelation(std::int64_t maxDenominator, double value);

// A ratio compared with a tolerance of 0.01001.
struct RatioEstimate {
  CropRatio ratio;
  friend bool operator==(const RatioEstimate& a, const RatioEstimate& b);
};

// A ratio compared with tolerance, `original` standing for the aspect of
// `size`. Both sides are expected to carry the same size.
struct RatioWithOriginalSizeEstimate {
  CropRatio ratio;
  Size size;
  friend bool operator==(const RatioWithOriginalSizeEstimate& a, const RatioWithOriginalSizeEstimate& b);
};

template <>
struct Codable<CropCenter> {
  static void encode(Encoder& e, const CropCenter& v);
  static CropCenter decode(const Decoder& d);
};
template <>
struct Codable<CropRatio> {
  static void encode(Encoder& e, const CropRatio& v);
  static CropRatio decode(const Decoder& d);
};
template <>
struct Codable<CropRotation> {
  static void encode(Encoder& e, const CropRotation& v);
  static CropRotation decode(const Decoder& d);
};
template <>
struct Codable<CropOrientation> {
  static void encode(Encoder& e, const CropOrientation& v);
  static CropOrientation decode(const Decoder& d);
};

}  // namespace pelora
