// The size constraint with which the system asks for an image: fit inside or
// cover a size, limit the long or short edge, or keep the native size. It
// never asks for enlargement: every scale factor is at most 1. Its text form
// ("fit((1280.0, 720.0))", "longEdge(2048.0)", "native") names stored
// proxy files, so it must never change.
#pragma once

#include <cstddef>
#include <string>

#include "Geometry/Geometry.h"
#include "ImageEngine/Image.h"

namespace pelora {

class ImageSize {
 public:
  enum class Kind { fit, fill, longEdge, shortEdge, native };

  static ImageSize fit(Size size) { return ImageSize(Kind::fit, size, 0); }
  static ImageSize fill(Size size) { return ImageSize(Kind::fill, size, 0); }
  static ImageSize longEdge(double length) { return ImageSize(Kind::longEdge, {}, length); }
  static ImageSize shortEdge(double length) { return ImageSize(Kind::shortEdge, {}, length); }
  static ImageSize native() { return ImageSize(Kind::native, {}, 0); }

  Kind kind() const { return kind_; }
  // The payload of fit and fill.
  Size size() const { return size_; }
  // The payload of longEdge and shortEdge.
  double length() const { return length_; }

  // The factor for an image of `imageSize`, at most 1:
  // - fit: the smaller, fill: the larger of min(w, W)/w and min(h, H)/h;
  // - longEdge: L / max(w, h), shortEdge: S / min(w, h), each capped at 1
  //   (a ratio that is not a number, or infinite, gives 1);
  // - native: 1.
  // A per-axis ratio that is not a number (an image side of 0) counts as 1.
  double scaleFactor(Size imageSize) const;
  // The scaled size, width and height each rounded down to whole pixels.
  Size calculateSize(Size imageSize) const;
  // "fit((W, H))", "fill((W, H))", "longEdge(L)", "shortEdge(S)", "native";
  // numbers as the shortest text that reads back to the same double, always
  // with a fraction or an exponent (1280.0, 0.5, 1e-05, 1e+16).
  std::string description() const;

  bool operator==(const ImageSize&) const = default;
  // Feeds the case index, then the payload (-0.0 as 0.0).
  std::size_t hashValue() const;

 private:
  ImageSize(Kind kind, Size size, double length) : kind_(kind), size_(size), length_(length) {}
  Kind kind_;
  Size size_;
  double length_;
};

// calculateSize of `size` for this constraint.
Size withImageSize(Size size, const ImageSize& imageSize);

// The image scaled to the constraint: `native` gives the image itself; any
// other constraint clamps it to its extent, scales it by the factor for the
// extent's size (an affine transform, with or without high-quality
// downsampling) and crops it to the scaled extent with origin and size
// rounded down. Even a factor of 1 gives a new, cropped image.
ImagePtr withImageSize(const ImagePtr& image, const ImageSize& imageSize, bool highQualityDownsample);
// The same with a Lanczos scale instead of the affine transform.
ImagePtr withLanczosScaleImageSize(const ImagePtr& image, const ImageSize& imageSize);

// A double as the text above writes it: the shortest digits that read back
// to the same value, always with a fractional part ("1280.0"), with an
// exponent ("1e-05", "9.007199254740994e+15") below 1e-4 and above 2^53.
std::string doubleDescription(double value);

}  // namespace pelora
