// The rows of a proxy's Y′CbCr planes (ProxyFileCoding.cpp gives the
// formula), vectorised with Highway and dispatched at run time. Each lane is
// computed as the per-pixel code computes it, in the same order of
// operations and without fused multiply-adds, so the planes are the same to
// the bit whatever the processor. Each function covers the longest run it
// can fill with whole vectors from the start and answers its length; the
// caller's per-pixel code does the rest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelora::proxyplanes {

// Red, green and blue of `width` packed 10-bit pixels (red in the low bits)
// as floats times `scale`.
std::size_t unpackRGB10(const std::uint32_t* pixels, std::size_t width, float scale, float* red, float* green,
                        float* blue);

// The luma of a row, clamped to 0...`maximum`, rounded.
std::size_t lumaRow(const float* red, const float* green, const float* blue, std::size_t width, float maximum,
                    std::uint16_t* out);

// The chroma of `pairs` horizontal pairs of pixels, of one row (`bottom`
// null) or of two: the 2 × 2 (or 1 × 2) sums in the order top left, bottom
// left, top right, bottom right, averaged, then the differences from their
// luma over `cbDivisor` and `crDivisor`, around `half`, clamped and rounded.
struct ChromaRows {
  const float* top[3];
  const float* bottom[3];  // all null for a lone row
  float maximum, half, cbDivisor, crDivisor;
  std::uint16_t* cb;
  std::uint16_t* cr;
};
std::size_t chromaRow(const ChromaRows& rows, std::size_t pairs);

}  // namespace pelora::proxyplanes
