/*
 * Renders an engine image to an RGBA bitmap on a separate thread and copies it into a QImage. The
 * closure works on the caller's locals by reference, so the code relies on runOnThreadOfItsOwn
 * returning only when the work has ended.
 */
#include "CatalogPickerViews/EngineImages.h"

#include <cmath>
#include <cstring>

#include "Concurrency/Threads.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"

namespace pelora {

QImage qImageFromEngineImage(const ImagePtr& image) {
  if (!image) return {};
  const Rect extent = image->extent();
  if (extent.isEmpty() || extent.isInfinite()) return {};
  // Each side is at least one pixel: a width of 0.3 rounds to 0 and is raised to 1.
  const Rect pixels{std::round(extent.x), std::round(extent.y), std::max(1.0, std::round(extent.width)),
                    std::max(1.0, std::round(extent.height))};
  QImage result;
  runOnThreadOfItsOwn([&] {
    try {
      // Built by the first render and reused by later ones; C++ serialises the initialisation of a
      // local static when several threads arrive together.
      static const ImageContext context(ImageContext::Options{.name = "CatalogPicker", .cacheIntermediates = false});
      const Bitmap bitmap =
          context.createBitmap(image, pixels, PixelFormat::rgba8, ColorProfile::named(NamedColorSpace::sRGB));
      QImage out(bitmap.width(), bitmap.height(), QImage::Format_RGBA8888_Premultiplied);
      // Copied row by row because the bitmap's rowBytes and the QImage's line length may differ by
      // padding; only the width * 4 bytes of pixels are taken.
      for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(out.scanLine(y), bitmap.data() + std::size_t(y) * bitmap.rowBytes(), std::size_t(bitmap.width()) * 4);
      result = std::move(out);
    } catch (const std::exception&) {
    }
  });
  return result;
}

}  // namespace pelora
