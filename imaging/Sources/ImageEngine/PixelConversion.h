// Internal to the engine: converting rows between pixel formats and the
// premultiplied float RGBA of tiles.
#pragma once

#include <cstddef>

#include "ImageEngine/Bitmap.h"

namespace pelora::engine {

// Reads `count` pixels of a source row into premultiplied float RGBA.
void readSourceRow(PixelFormat format, AlphaMode alpha, const std::byte* source, float* rgba, std::size_t count);

// Writes `count` premultiplied float RGBA pixels in a render format: integer
// formats are clamped to 0…1 (NaN to 0) and rounded to nearest even.
void writeOutputRow(PixelFormat format, const float* rgba, std::byte* destination, std::size_t count);

// `count` floats to and from halves (intermediates in a half working format).
void floatsToHalves(const float* source, std::uint16_t* destination, std::size_t count);
void halvesToFloats(const std::uint16_t* source, float* destination, std::size_t count);

}  // namespace pelora::engine
