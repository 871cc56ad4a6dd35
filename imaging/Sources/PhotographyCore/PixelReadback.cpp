/*
 * Renders images through a context into memory the caller can read: single pixels, area
 * statistics, and whole images as floats or bytes. The whole-image readers refuse an infinite
 * extent, return early for an empty one, truncate the size and then render straight into the
 * result's own storage. Statistics are reduced to one or two pixels by the image engine and
 * fetched with the single-pixel reader. The gradient drawing uses the same reader to convert its
 * end colours before interpolating.
 */
#include "PhotographyCore/PixelReadback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pelora {

namespace {
// The truncated size of an extent, from the pixel holding its origin (an
// extent at a fractional origin touches one more column or row than that).
Rect wholePixels(const Rect& extent, int width, int height) {
  // Floor rather than a cast, so negative origins also move down: -0.5 becomes -1, where a cast
  // would give 0. An extent from 10.5 with width 4 is read as columns 10 to 13.
  return {std::floor(extent.x), std::floor(extent.y), static_cast<double>(width), static_cast<double>(height)};
}
}  // namespace

PixelF readPixelF(const ImagePtr& image, const ImageContext& context, const Point& point,
                  const ColorProfileRef& colorSpace) {
  Bitmap bitmap(PixelFormat::rgbaf, 1, 1);
  // The whole pixel holding the point: a rectangle at a fractional origin
  // would touch four pixels.
  context.render(image, Rect{std::floor(point.x), std::floor(point.y), 1, 1}, bitmap.mutableView(), colorSpace);
  PixelF pixel;
  // Relies on PixelF having the layout of one rgbaf pixel: four floats in the order red, green,
  // blue, alpha.
  std::memcpy(&pixel, bitmap.data(), sizeof pixel);
  return pixel;
}

std::pair<PixelF, PixelF> readMinMaxF(const ImagePtr& image, const ImageContext& context,
                                      const ColorProfileRef& colorSpace) {
  // The reduced image holds the minimum at x = 0 and the maximum at x = 1; each is fetched by its
  // own render.
  const ImagePtr reduced = image->areaMinMax(image->extent());
  return {readPixelF(reduced, context, {0, 0}, colorSpace), readPixelF(reduced, context, {1, 0}, colorSpace)};
}

PixelF readPixelFAverage(const ImagePtr& image, const ImageContext& context, const Rect& rect,
                         const ColorProfileRef& colorSpace) {
  // The average is taken first and `colorSpace` applies to the one resulting pixel, which can
  // differ from averaging converted pixels.
  return readPixelF(image->areaAverage(rect), context, {0, 0}, colorSpace);
}

InterleavedFx4Buffer makeInterleavedFx4(const ImagePtr& image, const ImageContext& context,
                                        const ColorProfileRef& colorSpace) {
  const Rect extent = image->extent();
  // Must come before the casts below, as converting an infinite double to int is undefined.
  if (extent.isInfinite()) throw RenderError(RenderError::Code::infiniteRegion);
  if (extent.isEmpty()) return {};
  const int width = static_cast<int>(extent.width), height = static_cast<int>(extent.height);
  InterleavedFx4Buffer buffer(width, height);
  // An extent 0.6 wide is not empty but truncates to no columns, so there is nothing to render.
  if (width == 0 || height == 0) return buffer;
  // The view writes directly into `pixels`. Rows must be packed, 1600 bytes for a width of 100,
  // because at() finds a pixel as y × width + x.
  const MutableBitmapView view{reinterpret_cast<std::byte*>(buffer.pixels.data()), width, height,
                               static_cast<std::size_t>(width) * sizeof(PixelF), PixelFormat::rgbaf};
  context.render(image, wholePixels(extent, width, height), view, colorSpace);
  return buffer;
}

PlanarFx4Buffer makePlanarFx4(const ImagePtr& image, const ImageContext& context, const ColorProfileRef& colorSpace) {
  // Both layouts exist at once while the planes are filled, 32 bytes per pixel in all.
  return PlanarFx4Buffer::deinterleaved(makeInterleavedFx4(image, context, colorSpace));
}

Bitmap8888 makeBitmap8888(const ImagePtr& image, const ImageContext& context, const ColorProfileRef& colorSpace) {
  const Rect extent = image->extent();
  if (extent.isInfinite()) throw RenderError(RenderError::Code::infiniteRegion);
  if (extent.isEmpty()) return Bitmap8888(Pixel8888Format::rgba, {0, 0});
  Bitmap8888 bitmap(Pixel8888Format::rgba, {extent.width, extent.height});
  const int width = static_cast<int>(extent.width), height = static_cast<int>(extent.height);
  if (width == 0 || height == 0) return bitmap;
  // Assumes the bitmap's rows are packed at 4 bytes per pixel for the truncated width.
  const MutableBitmapView view{reinterpret_cast<std::byte*>(bitmap.bitmap.data()), width, height,
                               static_cast<std::size_t>(width) * 4, PixelFormat::rgba8};
  context.render(image, wholePixels(extent, width, height), view, colorSpace);
  return bitmap;
}

Bitmap8888 LinearGradientRGB::bitmapInColorSpaces() const {
  // Built on the first call and shared by later ones.
  static const ImageContext context;
  const ColorProfileRef srgb = RGBColorSpace::sRGB().cgColorSpace;
  const ColorProfileRef gradientSpace = gradientColorSpace ? gradientColorSpace->cgColorSpace : srgb;
  const ColorProfileRef contextSpace = contextColorSpace ? contextColorSpace->cgColorSpace : srgb;
  // The two colours in the gradient's space.
  Bitmap ends(PixelFormat::rgbaf, 2, 1);
  auto* e = reinterpret_cast<float*>(ends.mutableData());
  const ColorRGBA colours[2] = {color1, color2};
  for (int i = 0; i < 2; ++i) {
    const auto& c = colours[i];
    e[i * 4 + 0] = static_cast<float>(c.r), e[i * 4 + 1] = static_cast<float>(c.g);
    e[i * 4 + 2] = static_cast<float>(c.b), e[i * 4 + 3] = static_cast<float>(c.a);
  }
  // The end colours are taken as sRGB with straight alpha, whatever the gradient's space; the two
  // reads below convert them.
  const ImagePtr endImage = Image::make(std::move(ends), srgb, AlphaMode::straight);
  const PixelF a = readPixelF(endImage, context, {0, 0}, gradientSpace);
  const PixelF b = readPixelF(endImage, context, {1, 0}, gradientSpace);
  // One row interpolated in the gradient's space, drawn in the context's.
  Bitmap8888 out(Pixel8888Format::argb, size);
  const int w = out.pixelWidth(), h = out.pixelHeight();
  if (w == 0 || h == 0) return out;
  Bitmap row(PixelFormat::rgbaf, w, 1);
  auto* r = reinterpret_cast<float*>(row.mutableData());
  for (int x = 0; x < w; ++x) {
    // Samples at pixel centres: a width of 4 gives 0.125, 0.375, 0.625 and 0.875, so neither end
    // colour is hit exactly. Dividing by the unrounded width keeps a fractional size to scale.
    const float t = static_cast<float>(std::clamp((x + 0.5) / size.width, 0.0, 1.0));
    for (int c = 0; c < 4; ++c) r[x * 4 + c] = component(a, c) + (component(b, c) - component(a, c)) * t;
  }
  const ImagePtr rowImage = Image::make(std::move(row), gradientSpace);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * 4);
  const MutableBitmapView view{reinterpret_cast<std::byte*>(bytes.data()), w, 1, bytes.size(), PixelFormat::rgba8};
  context.render(rowImage, Rect{0, 0, static_cast<double>(w), 1}, view, contextSpace);
  // The gradient varies along x alone, so the one rendered row is repeated for each line.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &out.bitmap[(static_cast<std::size_t>(y) * w + x) * 4];
      // Reorders RGBA to ARGB: 10, 20, 30, 255 becomes 255, 10, 20, 30.
      p[0] = bytes[x * 4 + 3], p[1] = bytes[x * 4], p[2] = bytes[x * 4 + 1], p[3] = bytes[x * 4 + 2];
    }
  return out;
}

}  // namespace pelora
