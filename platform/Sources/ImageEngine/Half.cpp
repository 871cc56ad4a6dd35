#include "ImageEngine/Half.h"

#include <cstring>

namespace pelora {

namespace {
std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
float floatOf(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
}  // namespace

// The rounding is done by the floating-point unit itself: adding a power of
// two that lines the half's last mantissa bit up with the float's last bit
// rounds to nearest even, for normal and subnormal results alike.
std::uint16_t floatToHalfBits(float value) {
  const std::uint32_t w = bitsOf(value);
  const std::uint32_t sign = (w >> 16) & 0x8000u;
  const std::uint32_t magnitude = w & 0x7FFFFFFFu;
  if (magnitude > 0x7F800000u) {
    // NaN: keep the top ten payload bits; a payload that lives only in the
    // dropped bits becomes a quiet NaN so it stays a NaN.
    std::uint32_t payload = (magnitude >> 13) & 0x3FFu;
    if (payload == 0) payload = 0x200u;
    return static_cast<std::uint16_t>(sign | 0x7C00u | payload);
  }
  const float scaleToInfinity = 0x1.0p+112f;
  const float scaleToZero = 0x1.0p-110f;
  float base = (floatOf(magnitude) * scaleToInfinity) * scaleToZero;
  std::uint32_t bias = (magnitude << 1) & 0xFF000000u;
  if (bias < 0x71000000u) bias = 0x71000000u;
  base = floatOf((bias >> 1) + 0x07800000u) + base;
  const std::uint32_t bits = bitsOf(base);
  const std::uint32_t exponentBits = (bits >> 13) & 0x00007C00u;
  const std::uint32_t mantissaBits = bits & 0x00000FFFu;
  return static_cast<std::uint16_t>(sign | (exponentBits + mantissaBits));
}

float halfBitsToFloat(std::uint16_t half) {
  const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
  const std::uint32_t exponent = (half >> 10) & 0x1Fu;
  const std::uint32_t mantissa = half & 0x3FFu;
  if (exponent == 0x1F) return floatOf(sign | 0x7F800000u | (mantissa << 13));
  if (exponent != 0) return floatOf(sign | ((exponent + 112) << 23) | (mantissa << 13));
  // Zero and subnormals: mantissa × 2^-24 is exact in float.
  const float magnitude = static_cast<float>(mantissa) * 0x1.0p-24f;
  return floatOf(sign | bitsOf(magnitude));
}

}  // namespace pelora
