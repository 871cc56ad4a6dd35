// Builders of big-endian opcode parameter blocks and lists for the tests.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "DNGOpcodeReader/DNGOpcodeList.h"

namespace pelora::testing {

struct Bytes {
  std::vector<std::uint8_t> data;
  Bytes& u32(std::uint32_t v) {
    // Highest byte first whatever the host's order: 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
  }
  Bytes& f64(double v) {
    // Takes the bit pattern, not the numeric value: 1.0 becomes 3F F0 and six zero bytes.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int shift = 56; shift >= 0; shift -= 8) data.push_back(static_cast<std::uint8_t>(bits >> shift));
    return *this;
  }
  Bytes& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  Bytes& zeros(std::size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  Bytes& resized(std::size_t n) {
    // Cuts the block short or pads it with zeros, for blocks whose length does not fit their
    // content.
    data.resize(n);
    return *this;
  }
};

inline DNGOpcode opcode(std::uint32_t id, std::vector<std::uint8_t> block, std::uint32_t flags = 0,
                        std::uint32_t version = DNGVersion::v1_3) {
  // Braced initialisers run from left to right, so the size is taken before the block is moved
  // away.
  return DNGOpcode{id, version, flags, static_cast<std::uint32_t>(block.size()), std::move(block)};
}

// WarpRectilinear: planes of (kr0…kr3, kt0, kt1), then the centre.
inline std::vector<std::uint8_t> rectilinearBlock(const std::vector<std::vector<double>>& planes, double cx = 0.5,
                                                  double cy = 0.5) {
  Bytes b;
  // The count comes from the outer vector while the planes' own lengths go unchecked. Three planes
  // of six values make 4 + 3 × 48 + 16 = 164 bytes.
  b.u32(static_cast<std::uint32_t>(planes.size()));
  for (const auto& plane : planes)
    for (double k : plane) b.f64(k);
  b.f64(cx).f64(cy);
  return b.data;
}

inline std::vector<std::uint8_t> fisheyeBlock(const std::vector<std::vector<double>>& planes, double cx = 0.5,
                                              double cy = 0.5) {
  return rectilinearBlock(planes, cx, cy);  // the same layout with four values per plane
}

inline std::vector<std::uint8_t> vignetteBlock(const std::vector<double>& k, double cx = 0.5, double cy = 0.5) {
  Bytes b;
  // No count precedes the values, so a full block is five coefficients and the centre, 56 bytes.
  for (double v : k) b.f64(v);
  b.f64(cx).f64(cy);
  return b.data;
}

inline std::vector<std::uint8_t> gainMapBlock(std::uint32_t pointsV, std::uint32_t pointsH, std::uint32_t mapPlanes,
                                              const std::vector<float>& gains, std::uint32_t width = 100,
                                              std::uint32_t height = 100) {
  Bytes b;
  // Top, left, bottom and right, then first plane 0, three planes, both pitches 1, and the map's
  // point counts.
  b.u32(0).u32(0).u32(height).u32(width).u32(0).u32(3).u32(1).u32(1).u32(pointsV).u32(pointsH);
  // Spreads the points evenly over 0 to 1, so three points lie 0.5 apart. A single point would
  // divide by zero and gets spacing 1. Both origins are 0.
  b.f64(pointsV > 1 ? 1.0 / (pointsV - 1) : 1).f64(pointsH > 1 ? 1.0 / (pointsH - 1) : 1).f64(0).f64(0);
  b.u32(mapPlanes);
  for (float g : gains) b.f32(g);
  return b.data;
}

inline std::vector<std::uint8_t> rectilinear2Block(const std::vector<std::vector<double>>& planes,
                                                   std::uint32_t reciprocal = 0, double cx = 0.5, double cy = 0.5) {
  Bytes b;
  b.u32(static_cast<std::uint32_t>(planes.size()));
  for (const auto& plane : planes)
    for (double k : plane) b.f64(k);
  // The flag is a whole 32-bit word after the centre; 19 values in one plane give 4 + 152 + 16 + 4
  // = 176 bytes.
  b.f64(cx).f64(cy).u32(reciprocal);
  return b.data;
}

}  // namespace pelora::testing
