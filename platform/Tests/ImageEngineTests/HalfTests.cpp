#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ImageEngine/Half.h"

namespace pelora {
namespace {

TEST(Half, EveryCodeRoundTripsThroughFloat) {
  std::vector<std::uint16_t> codes(65536);
  for (std::uint32_t i = 0; i < 65536; ++i) codes[i] = static_cast<std::uint16_t>(i);
  std::vector<float> floats(codes.size());
  std::vector<std::uint16_t> back(codes.size());
  convertHalvesToFloats(codes.data(), floats.data(), codes.size());
  convertFloatsToHalves(floats.data(), back.data(), codes.size());
  for (std::uint32_t i = 0; i < 65536; ++i) {
    const std::uint16_t code = static_cast<std::uint16_t>(i);
    ASSERT_EQ(floatToHalfBits(halfBitsToFloat(code)), code) << "scalar, code " << i;
    ASSERT_EQ(back[i], code) << "SIMD, code " << i;
    const float scalar = halfBitsToFloat(code);
    ASSERT_EQ(std::memcmp(&scalar, &floats[i], sizeof(float)), 0) << "widening differs for code " << i;
  }
}

TEST(Half, NarrowingRoundsToNearestEven) {
  struct Case {
    float value;
    std::uint16_t bits;
  };
  const Case cases[] = {
      {1.0f, 0x3C00},
      {1.0f + 0x1.0p-11f, 0x3C00},        // tie between 1 and the next half: to even (1)
      {1.0f + 3 * 0x1.0p-11f, 0x3C02},    // tie between 0x3C01 and 0x3C02: to even
      {1.0f + 0x1.8p-11f, 0x3C01},        // above the tie
      {65504.0f, 0x7BFF},                 // largest half
      {65519.99f, 0x7BFF},                // just below the tie with infinity
      {65520.0f, 0x7C00},                 // the tie rounds to even: infinity
      {0x1.0p-24f, 0x0001},               // smallest subnormal
      {0x1.0p-25f, 0x0000},               // tie with zero: to even (zero)
      {0x1.8p-25f, 0x0001},
      {-2.0f, 0xC000},
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-0.0f, 0x8000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(floatToHalfBits(c.value), c.bits) << c.value;
    std::uint16_t vector[32];
    float input[32];
    for (float& v : input) v = c.value;
    convertFloatsToHalves(input, vector, 32);
    EXPECT_EQ(vector[0], c.bits) << c.value;
    EXPECT_EQ(vector[31], c.bits) << c.value;
  }
  EXPECT_TRUE(std::isnan(halfBitsToFloat(floatToHalfBits(std::numeric_limits<float>::quiet_NaN()))));
}

}  // namespace
}  // namespace pelora
