/*
 * Places a display image into an output surface by building a chain of image operations, and
 * hashes the configuration that describes the placement.
 */
#include "DisplayImage/DisplayImage.h"

#include <cmath>
#include <functional>

namespace pelora {

namespace {
// Depends on the order of the values, so swapping width and height normally changes the hash.
void combine(std::size_t& seed, double value) {
  seed ^= std::hash<double>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
}  // namespace

std::size_t DisplayImageConfig::hashValue() const {
  std::size_t seed = 0;
  for (double v : {outputOffset.width, outputOffset.height, outputScale, outputSize.width, outputSize.height}) {
    combine(seed, v);
  }
  return seed;
}

ImagePtr resampledImage(const ImagePtr& image, double s, double imageScale) {
  // At `imageScale` 1, s = 2 takes this path; at 0.5 the same factor goes to Lanczos.
  if (imageScale >= 1 && s > 1) return image->transformed(AffineTransform::scale(s, s), Image::Sampling::nearest);
  if (s == 1) return image;
  // The filter takes its factor in single precision.
  return image->lanczosScaled(static_cast<float>(s), 1);
}

ImagePtr DisplayImage::outputImage(const DisplayImageConfig& config) const {
  const double s = config.outputScale / imageScale;
  if (!ciImage || !std::isfinite(s) || s <= 0) return Image::empty();
  const Rect& extent = ciImage->extent();
  // An extent of 101 × 67 at s = 0.5 crops to 50 × 33, dropping the partly covered edge.
  const Rect crop{std::floor(extent.x * s), std::floor(extent.y * s), std::floor(extent.width * s),
                  std::floor(extent.height * s)};
  // Clamping repeats the edge pixels outwards, so the filter does not blend the border with
  // transparency; the first crop removes that surplus.
  const ImagePtr placed = resampledImage(ciImage->clampedToExtent(), s, imageScale)
                              ->croppedTo(crop)
                              ->transformed(AffineTransform::translation(std::floor(config.outputOffset.width),
                                                                         std::floor(config.outputOffset.height)))
                              ->croppedTo({0, 0, config.outputSize.width, config.outputSize.height});
  return placed->extent().isEmpty() ? Image::empty() : placed;
}

}  // namespace pelora
