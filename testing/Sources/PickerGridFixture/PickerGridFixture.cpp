/*
 * Computes a synthetic picture pixel by pixel, compresses it in memory with libjpeg-turbo and
 * writes the bytes to disk. A position hash supplies both the grain and the phase of the colour
 * bands, so a picture depends on nothing but its size and seed. The batch function gives each file
 * number its own seed.
 */
#include "PickerGridFixture/PickerGridFixture.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace pelora::testing {

namespace {

// A small, fast hash of a pixel's position: the texture.
std::uint32_t mix(std::uint32_t x) {
  // Each step can be undone, so different inputs give different outputs; 0 stays 0.
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace

void writePhotoLikeJPEG(const std::filesystem::path& path, int width, int height, std::uint32_t seed) {
  std::vector<unsigned char> pixels(std::size_t(width) * height * 3);
  // The seed shifts the bands by a phase from 0 to just under a full turn.
  const double hue = (mix(seed) % 360) / 360.0 * 6.283;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      // Sky-like gradients with a few soft bands, and grain on top.
      const double band = 0.5 + 0.5 * std::sin(9 * u + 5 * v + hue);
      // The low five bits give 0 to 31, so grain runs from -16 to 15. One value serves all three
      // channels: it changes brightness rather than tint, and the clamps below keep the sum within
      // a byte.
      const int grain = int(mix(std::uint32_t(y * width + x) ^ seed) & 31) - 16;
      unsigned char* p = &pixels[(std::size_t(y) * width + x) * 3];
      p[0] = (unsigned char)std::clamp(int(255 * (0.3 + 0.5 * band * (1 - v))) + grain, 0, 255);
      p[1] = (unsigned char)std::clamp(int(255 * (0.25 + 0.45 * u)) + grain, 0, 255);
      p[2] = (unsigned char)std::clamp(int(255 * (0.35 + 0.5 * v * band)) + grain, 0, 255);
    }
  }
  tjhandle handle = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Pitch 0 means tightly packed rows. The null buffer lets the library allocate the output, which
  // is why tjFree releases it.
  const int status = tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &buffer, &size, TJSAMP_420, 90, 0);
  tjDestroy(handle);
  if (status != 0) throw std::runtime_error("libjpeg-turbo refused the photo-like JPEG");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buffer), std::streamsize(size));
  tjFree(buffer);
}

std::vector<std::filesystem::path> writePhotoLikeJPEGs(const std::filesystem::path& folder, int count, int width,
                                                       int height) {
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "DSC_%04d.jpg", i);
    paths.push_back(folder / name);
    // The multiplier is odd, so the wrapped products differ for different i; file 0 gets seed 1.
    writePhotoLikeJPEG(paths.back(), width, height, std::uint32_t(i) * 2654435761U + 1);
  }
  return paths;
}

}  // namespace pelora::testing
