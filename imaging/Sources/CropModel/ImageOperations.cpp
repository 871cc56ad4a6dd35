// The crop model's operations on images: cutting, re-orienting and the
// geometry transform renderers apply.
#include <cmath>

#include "CropModel/GeometryTransform.h"
#include "ImageEngine/Image.h"

namespace pelora {

namespace {

// Rotation about a point (in whatever frame the caller works in).
AffineTransform rotationAbout(Point c, double radians) {
  return AffineTransform::translation(-c.x, -c.y)
      .concatenating(AffineTransform::rotation(radians))
      .concatenating(AffineTransform::translation(c.x, c.y));
}

// y -> height - y.
AffineTransform verticalFlip(double height) { return {1, 0, 0, -1, 0, height}; }

// A number of the cut rectangle, rounded down to a whole pixel. One within
// 1e-6 of a whole number is that number: a ratio worked out in floating point
// lands a hair below the edge it means (6048 / (6048 / 4024) is
// 4023.9999999999995), and rounding that down would lose a row of pixels.
double wholePixel(double value) {
  const double nearest = std::round(value);
  return std::abs(value - nearest) <= 1e-6 ? nearest : std::floor(value);
}

}  // namespace

ImagePtr CropCalculation::apply(const ImagePtr& image) const {
  if (!image) return nullptr;
  const Rect s = scaledCropRect();
  const Rect cut{wholePixel(s.x), wholePixel(s.y), wholePixel(s.width), wholePixel(s.height)};
  const Rect E = image->extent();

  // Into the crop's frame: origin at the image's top-left corner, y down;
  // then the straightening rotation about the crop's centre.
  const AffineTransform toCropFrame = AffineTransform::translation(-E.x, -E.y)
                                          .concatenating(verticalFlip(size.height))
                                          .concatenating(rotationAbout(center(), rotationRadians));
  const ImagePtr cropped = image->clampedToExtent()->transformed(toCropFrame)->croppedTo(cut);
  // Back to y up.
  return cropped->transformed(verticalFlip(cropped->extent().height));
}

ImagePtr CropSettings::apply(const ImagePtr& image) const {
  if (!image || *this == defaultValue()) return image;
  const Rect E = image->extent();
  return CropCalculation(Size{E.width, E.height}, *this).apply(image);
}

ImagePtr CropOrientation::apply(const ImagePtr& image) const {
  if (!image || value == up) return image;
  const Rect E = image->extent();
  const double W = E.width, H = E.height;
  // The turn on an extent at the origin, in y-up coordinates.
  AffineTransform turn;
  switch (value) {
    case up: return image;
    case down: turn = {-1, 0, 0, -1, W, H}; break;  // (x, y) -> (W - x, H - y)
    case right: turn = {0, -1, 1, 0, 0, W}; break;  // (x, y) -> (y, W - x): a quarter clockwise
    case left: turn = {0, 1, -1, 0, H, 0}; break;   // (x, y) -> (H - y, x): a quarter anticlockwise
  }
  return image->transformed(AffineTransform::translation(-E.x, -E.y)
                                .concatenating(turn)
                                .concatenating(AffineTransform::translation(E.x, E.y)));
}

ImagePtr GeometryTransform::apply(const ImagePtr& image) const {
  if (!image) return nullptr;
  const Rect E = image->extent();
  const Size size{E.width, E.height};
  const CropCalculation calculation(size, crop.autoFittedSettings(size));
  return orientation.apply(calculation.apply(image));
}

}  // namespace pelora
