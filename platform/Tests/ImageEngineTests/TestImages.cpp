/*
 * Builds small float images from pixel lists or seeded noise, renders images back to such lists,
 * and checks that an oversized file is refused. Lists are tightly packed, so pixel (x, y) is at y
 * * width + x.
 */
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageFile.h"

namespace pelora::testing {

// `pixels` must hold at least width * height entries, as its size is not checked.
ImagePtr floatImage(int width, int height, const std::vector<PixelF>& pixels, ColorProfileRef colorSpace) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    // Copying by row makes no assumption that the bitmap's rows are adjacent in memory.
    std::memcpy(bitmap.mutableView().row(y), pixels.data() + static_cast<std::size_t>(y) * width,
                sizeof(PixelF) * width);
  }
  return Image::make(bitmap, std::move(colorSpace));
}

std::vector<PixelF> renderPixels(const ImageContext& context, const ImagePtr& image, const Rect& bounds,
                                 const ColorProfileRef& colorSpace) {
  const Bitmap bitmap = context.createBitmap(image, bounds, PixelFormat::rgbaf, colorSpace);
  std::vector<PixelF> pixels(static_cast<std::size_t>(bitmap.width()) * bitmap.height());
  for (int y = 0; y < bitmap.height(); ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * bitmap.width(), bitmap.view().row(y),
                sizeof(PixelF) * bitmap.width());
  }
  return pixels;
}

ImagePtr noiseImage(int width, int height, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<PixelF> pixels(static_cast<std::size_t>(width) * height);
  for (PixelF& p : pixels) {
    // The first draw makes about a tenth of pixels fully transparent; the others draw again for
    // alpha.
    p.a = unit(generator) < 0.1f ? 0.0f : unit(generator);
    // Colours are premultiplied: a draw of 0.8 at alpha 0.5 stores 0.4.
    p.r = unit(generator) * p.a;
    p.g = unit(generator) * p.a;
    p.b = unit(generator) * p.a;
  }
  return floatImage(width, height, pixels);
}

// Exceptions of other types pass through to the calling test.
void expectReadOverLimit(const std::filesystem::path& path, const std::string& size) {
  try {
    readImageFileOrThrow(path);
    ADD_FAILURE() << "read";
  } catch (const ImageAllocationError& error) {
    EXPECT_EQ(error.reason(), ImageAllocationError::Reason::overLimit);
    EXPECT_NE(std::string(error.what()).find(size), std::string::npos) << error.what();
  }
}

}  // namespace pelora::testing
