// IEEE 754 binary16 ("half") floats: exact widening to float, and narrowing
// with round-to-nearest-even, gradual underflow, overflow to infinity and
// NaN payloads kept (every one of the 65,536 codes survives a round trip).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelora {

struct Half {
  std::uint16_t bits = 0;
  bool operator==(const Half&) const = default;
};

std::uint16_t floatToHalfBits(float value);
float halfBitsToFloat(std::uint16_t bits);

inline Half toHalf(float value) { return Half{floatToHalfBits(value)}; }
inline float toFloat(Half half) { return halfBitsToFloat(half.bits); }

// Converts `count` values with the widest SIMD unit of the machine; the
// results equal the scalar conversions above bit for bit.
void convertFloatsToHalves(const float* source, std::uint16_t* destination, std::size_t count);
void convertHalvesToFloats(const std::uint16_t* source, float* destination, std::size_t count);

}  // namespace pelora
