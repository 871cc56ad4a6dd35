// Float pixel buffers of read-back: interleaved RGBA (rows of width × 16
// bytes) and planar (four separate float planes). Each owns its memory.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "PhotographyCore/PixelF.h"

namespace pelora {

struct InterleavedFx4Buffer {
  int width = 0, height = 0;
  std::vector<PixelF> pixels;  // row-major, top row first

  InterleavedFx4Buffer() = default;
  InterleavedFx4Buffer(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
  PixelF& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const PixelF& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct PlanarFx4Buffer {
  int width = 0, height = 0;
  std::array<std::vector<float>, 4> planes;  // red, green, blue, alpha

  PlanarFx4Buffer() = default;
  PlanarFx4Buffer(int w, int h) : width(w), height(h) {
    for (auto& plane : planes) plane.assign(static_cast<std::size_t>(w) * h, 0.0f);
  }
  static PlanarFx4Buffer deinterleaved(const InterleavedFx4Buffer& buffer);
  std::size_t pixelCount() const { return static_cast<std::size_t>(width) * height; }
};

inline PlanarFx4Buffer PlanarFx4Buffer::deinterleaved(const InterleavedFx4Buffer& buffer) {
  PlanarFx4Buffer out(buffer.width, buffer.height);
  for (std::size_t i = 0; i < buffer.pixels.size(); ++i)
    for (int c = 0; c < 4; ++c) out.planes[c][i] = component(buffer.pixels[i], c);
  return out;
}

}  // namespace pelora
