// One pixel of four 32-bit floats (red, green, blue, alpha), the unit of the
// kit's per-pixel maths and of pixel read-back.
#pragma once

#include <cstddef>

namespace pelora {

struct PixelF {
  float r = 0, g = 0, b = 0, a = 0;

  float& operator[](std::size_t i) { return (&r)[i]; }
  float operator[](std::size_t i) const { return (&r)[i]; }
  // (red + green + blue) / 3; alpha is ignored.
  float rgbAverage() const { return (r + g + b) / 3.0f; }
  friend bool operator==(const PixelF&, const PixelF&) = default;
};
static_assert(sizeof(PixelF) == 16);

enum class PixelFRGBChannel { average, red, green, blue };

inline float rgb(const PixelF& pixel, PixelFRGBChannel channel) {
  switch (channel) {
    case PixelFRGBChannel::red: return pixel.r;
    case PixelFRGBChannel::green: return pixel.g;
    case PixelFRGBChannel::blue: return pixel.b;
    case PixelFRGBChannel::average: break;
  }
  return pixel.rgbAverage();
}

}  // namespace pelora
