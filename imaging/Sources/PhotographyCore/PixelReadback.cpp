#include "PhotographyCore/PixelReadback.h"

#include <cstring>

namespace pelora {

PixelF readPixelF(const ImagePtr& image, const ImageContext& context, const Point& point,
                  const ColorProfileRef& colorSpace) {
  Bitmap bitmap(PixelFormat::rgbaf, 1, 1);
  context.render(image, Rect{point.x, point.y, 1, 1}, bitmap.mutableView(), colorSpace);
  PixelF pixel;
  std::memcpy(&pixel, bitmap.data(), sizeof pixel);
  return pixel;
}

std::pair<PixelF, PixelF> readMinMaxF(const ImagePtr& image, const ImageContext& context,
                                      const ColorProfileRef& colorSpace) {
  const ImagePtr reduced = image->areaMinMax(image->extent());
  return {readPixelF(reduced, context, {0, 0}, colorSpace), readPixelF(reduced, context, {1, 0}, colorSpace)};
}

PixelF readPixelFAverage(const ImagePtr& image, const ImageContext& context, const Rect& rect,
                         const ColorProfileRef& colorSpace) {
  return readPixelF(image->areaAverage(rect), context, {0, 0}, colorSpace);
}

InterleavedFx4Buffer makeInterleavedFx4(const ImagePtr& image, const ImageContext& context,
                                        const ColorProfileRef& colorSpace) {
  const Rect extent = image->extent();
  if (extent.isInfinite()) throw RenderError(RenderError::Code::infiniteRegion);
  if (extent.isEmpty()) return {};
  const int width = static_cast<int>(extent.width), height = static_cast<int>(extent.height);
  InterleavedFx4Buffer buffer(width, height);
  if (width == 0 || height == 0) return buffer;
  const MutableBitmapView view{reinterpret_cast<std::byte*>(buffer.pixels.data()), width, height,
                               static_cast<std::size_t>(width) * sizeof(PixelF), PixelFormat::rgbaf};
  context.render(image, Rect{extent.x, extent.y, static_cast<double>(width), static_cast<double>(height)}, view,
                 colorSpace);
  return buffer;
}

PlanarFx4Buffer makePlanarFx4(const ImagePtr& image, const ImageContext& context, const ColorProfileRef& colorSpace) {
  return PlanarFx4Buffer::deinterleaved(makeInterleavedFx4(image, context, colorSpace));
}

Bitmap8888 makeBitmap8888(const ImagePtr& image, const ImageContext& context, const ColorProfileRef& colorSpace) {
  const Rect extent = image->extent();
  if (extent.isInfinite()) throw RenderError(RenderError::Code::infiniteRegion);
  if (extent.isEmpty()) return Bitmap8888(Pixel8888Format::rgba, {0, 0});
  Bitmap8888 bitmap(Pixel8888Format::rgba, {extent.width, extent.height});
  const int width = static_cast<int>(extent.width), height = static_cast<int>(extent.height);
  if (width == 0 || height == 0) return bitmap;
  const MutableBitmapView view{reinterpret_cast<std::byte*>(bitmap.bitmap.data()), width, height,
                               static_cast<std::size_t>(width) * 4, PixelFormat::rgba8};
  context.render(image, Rect{extent.x, extent.y, static_cast<double>(width), static_cast<double>(height)}, view,
                 colorSpace);
  return bitmap;
}

}  // namespace pelora
