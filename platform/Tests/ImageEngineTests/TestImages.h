// Small images for the engine's tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ImageContext.h"

namespace pelora::testing {

// An RGBA float image from pixels listed top row first.
ImagePtr floatImage(int width, int height, const std::vector<PixelF>& topRowFirst,
                    ColorProfileRef colorSpace = nullptr);
// Pixels of a render to RGBAf, listed top row first.
std::vector<PixelF> renderPixels(const ImageContext& context, const ImagePtr& image, const Rect& bounds,
                                 const ColorProfileRef& colorSpace = nullptr);
// A deterministic pseudo-random image with partly transparent pixels.
ImagePtr noiseImage(int width, int height, unsigned seed);

// Reads the file, which must be refused as past the decode limit, the
// sentence naming `size` ("2048 × 2048 pixels need").
void expectReadOverLimit(const std::filesystem::path& path, const std::string& size);

}  // namespace pelora::testing
