// Bringing pixel values back from an image as 32-bit floats: one pixel, the
// per-channel minimum and maximum, the average over a rectangle, or the whole
// image as an interleaved or planar buffer. A null colour space reads
// working-space values. Values are premultiplied, as renders write them.
#pragma once

#include <utility>

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"
#include "PhotographyCore/Bitmap8888.h"
#include "PhotographyCore/ColorSpaces.h"
#include "PhotographyCore/PixelBuffers.h"

namespace pelora {

// The pixel of the one-pixel rectangle (x, y, 1, 1) at the point.
PixelF readPixelF(const ImagePtr& image, const ImageContext& context, const Point& point,
                  const ColorProfileRef& colorSpace = nullptr);
// (per-channel minima, per-channel maxima) over the image's extent.
std::pair<PixelF, PixelF> readMinMaxF(const ImagePtr& image, const ImageContext& context,
                                      const ColorProfileRef& colorSpace = nullptr);
PixelF readPixelFAverage(const ImagePtr& image, const ImageContext& context, const Rect& rect,
                         const ColorProfileRef& colorSpace = nullptr);
// The whole extent (width and height truncated). An empty extent gives an
// empty buffer; an infinite one throws RenderError (infiniteRegion).
InterleavedFx4Buffer makeInterleavedFx4(const ImagePtr& image, const ImageContext& context,
                                        const ColorProfileRef& colorSpace = nullptr);
PlanarFx4Buffer makePlanarFx4(const ImagePtr& image, const ImageContext& context,
                              const ColorProfileRef& colorSpace = nullptr);

// The same with a kit colour space (its engine colour space is used).
inline PixelF readPixelF(const ImagePtr& image, const ImageContext& context, const Point& point,
                         const RGBColorSpace& colorSpace) {
  return readPixelF(image, context, point, colorSpace.cgColorSpace);
}
inline std::pair<PixelF, PixelF> readMinMaxF(const ImagePtr& image, const ImageContext& context,
                                             const RGBColorSpace& colorSpace) {
  return readMinMaxF(image, context, colorSpace.cgColorSpace);
}
inline InterleavedFx4Buffer makeInterleavedFx4(const ImagePtr& image, const ImageContext& context,
                                               const RGBColorSpace& colorSpace) {
  return makeInterleavedFx4(image, context, colorSpace.cgColorSpace);
}
inline PlanarFx4Buffer makePlanarFx4(const ImagePtr& image, const ImageContext& context,
                                     const RGBColorSpace& colorSpace) {
  return makePlanarFx4(image, context, colorSpace.cgColorSpace);
}

// The whole extent as 8-bit RGBA (premultiplied), format `rgba`, size the
// extent's size; the space defaults to sRGB.
Bitmap8888 makeBitmap8888(const ImagePtr& image, const ImageContext& context,
                          const ColorProfileRef& colorSpace = ColorProfile::named(NamedColorSpace::sRGB));

}  // namespace pelora
