// One pixel of four 32-bit floats (red, green, blue, alpha), the unit of the
// kit's per-pixel maths and of pixel read-back.
#pragma once

#include <cstddef>

#include "ImageEngine/PixelF.h"

namespace pelora {

// PixelF itself is the image engine's pixel (ImageEngine/PixelF.h), so the
// kit's maths and the engine's read-back share one type.

// Component i: 0 red, 1 green, 2 blue, 3 alpha.
inline float& component(PixelF& p, std::size_t i) { return i == 0 ? p.r : i == 1 ? p.g : i == 2 ? p.b : p.a; }
inline float component(const PixelF& p, std::size_t i) { return i == 0 ? p.r : i == 1 ? p.g : i == 2 ? p.b : p.a; }
// (red + green + blue) / 3; alpha is ignored.
inline float rgbAverage(const PixelF& p) { return (p.r + p.g + p.b) / 3.0f; }

enum class PixelFRGBChannel { average, red, green, blue };

inline float rgb(const PixelF& pixel, PixelFRGBChannel channel) {
  switch (channel) {
    case PixelFRGBChannel::red: return pixel.r;
    case PixelFRGBChannel::green: return pixel.g;
    case PixelFRGBChannel::blue: return pixel.b;
    case PixelFRGBChannel::average: break;
  }
  return rgbAverage(pixel);
}

}  // namespace pelora

namespace pelora {

// One row of unpremultiplied pixels as four planes, the form kernels work on.
struct ColourRow {
  float* r = nullptr;
  float* g = nullptr;
  float* b = nullptr;
  float* a = nullptr;
  std::size_t count = 0;

  PixelF pixel(std::size_t i) const { return {r[i], g[i], b[i], a[i]}; }
  void set(std::size_t i, const PixelF& p) const { r[i] = p.r, g[i] = p.g, b[i] = p.b, a[i] = p.a; }
};

// Applies f to each of the red, green and blue values of a row.
template <class F>
void mapColourChannels(const ColourRow& row, F f) {
  for (std::size_t i = 0; i < row.count; ++i) row.r[i] = f(row.r[i]);
  for (std::size_t i = 0; i < row.count; ++i) row.g[i] = f(row.g[i]);
  for (std::size_t i = 0; i < row.count; ++i) row.b[i] = f(row.b[i]);
}

}  // namespace pelora
