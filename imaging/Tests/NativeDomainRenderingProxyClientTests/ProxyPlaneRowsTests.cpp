#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "NativeDomainRenderingProxyClient/ProxyPlaneRows.h"

namespace pelora {
namespace {

// The samples of the formula, per pixel and in its order of operations, as
// the encoder's input had them before the rows were vectorised.
constexpr float kr = 0.299f, kb = 0.114f, kg = 1.0f - kr - kb;
constexpr float kMaximum = 1023.0f, kHalf = 512.0f;

std::uint16_t store(float value) {
  return static_cast<std::uint16_t>(std::min(std::max(value, 0.0f), kMaximum) + 0.5f);
}

struct Rows {
  std::vector<float> top[3], bottom[3];
};

// Code values as a 10-bit render gives them, and now and then a value out
// of range or between codes (an 8- or 16-bit bitmap's), so that clamping and
// rounding are reached.
Rows randomRows(std::size_t width, std::mt19937& random) {
  std::uniform_int_distribution<int> code(0, 1023), rare(0, 15);
  std::uniform_real_distribution<float> any(-40.0f, 1100.0f);
  Rows rows;
  for (auto* planes : {rows.top, rows.bottom})
    for (int c = 0; c < 3; ++c)
      for (std::size_t x = 0; x < width; ++x)
        planes[c].push_back(rare(random) == 0 ? any(random) : static_cast<float>(code(random)));
  return rows;
}

// Every width up to a few vectors, so that every tail and every lane is
// covered whatever the processor's vectors.
TEST(ProxyPlaneRows, LumaAndChromaAreThoseOfTheFormulaToTheBit) {
  std::mt19937 random(7);
  for (std::size_t width = 1; width <= 70; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    const Rows rows = randomRows(width, random);
    std::vector<std::uint16_t> luma(width, 0xFFFF);
    const std::size_t done =
        proxyplanes::lumaRow(rows.top[0].data(), rows.top[1].data(), rows.top[2].data(), width, kMaximum, luma.data());
    ASSERT_LE(done, width);
    for (std::size_t x = 0; x < done; ++x)
      ASSERT_EQ(luma[x], store(kr * rows.top[0][x] + kg * rows.top[1][x] + kb * rows.top[2][x])) << "x " << x;
    for (const bool pair : {true, false}) {
      SCOPED_TRACE(pair ? "two rows" : "one row");
      const std::size_t pairs = width / 2;
      std::vector<std::uint16_t> cb(pairs + 1, 0xFFFF), cr(pairs + 1, 0xFFFF);
      const proxyplanes::ChromaRows chroma{
          .top = {rows.top[0].data(), rows.top[1].data(), rows.top[2].data()},
          .bottom = {pair ? rows.bottom[0].data() : nullptr, pair ? rows.bottom[1].data() : nullptr,
                     pair ? rows.bottom[2].data() : nullptr},
          .maximum = kMaximum,
          .half = kHalf,
          .cbDivisor = 2.0f * (1.0f - kb),
          .crDivisor = 2.0f * (1.0f - kr),
          .cb = cb.data(),
          .cr = cr.data()};
      const std::size_t chromaDone = proxyplanes::chromaRow(chroma, pairs);
      ASSERT_LE(chromaDone, pairs);
      for (std::size_t i = 0; i < chromaDone; ++i) {
        const std::size_t x = 2 * i;
        float mean[3];
        for (int c = 0; c < 3; ++c) {
          float s = 0.0f + rows.top[c][x];
          if (pair) s += rows.bottom[c][x];
          s += rows.top[c][x + 1];
          if (pair) s += rows.bottom[c][x + 1];
          mean[c] = s / (pair ? 4.0f : 2.0f);
        }
        const float y = kr * mean[0] + kg * mean[1] + kb * mean[2];
        ASSERT_EQ(cb[i], store(kHalf + (mean[2] - y) / (2.0f * (1.0f - kb)))) << "pair " << i;
        ASSERT_EQ(cr[i], store(kHalf + (mean[0] - y) / (2.0f * (1.0f - kr)))) << "pair " << i;
      }
      // Nothing written past what it answers.
      for (std::size_t i = chromaDone; i < cb.size(); ++i) ASSERT_EQ(cb[i], 0xFFFF);
    }
    for (std::size_t x = done; x < width; ++x) ASSERT_EQ(luma[x], 0xFFFF);
  }
}

TEST(ProxyPlaneRows, PackedPixelsAreSplitIntoTheirComponents) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (std::size_t width = 1; width <= 40; ++width) {
    std::vector<std::uint32_t> pixels(width);
    for (auto& pixel : pixels) pixel = bits(random);  // the top two bits set too: they are no component
    std::vector<float> red(width, -1.0f), green(width, -1.0f), blue(width, -1.0f);
    const float scale = 255.0f / 1023.0f;
    const std::size_t done =
        proxyplanes::unpackRGB10(pixels.data(), width, scale, red.data(), green.data(), blue.data());
    ASSERT_LE(done, width);
    for (std::size_t x = 0; x < done; ++x) {
      ASSERT_EQ(red[x], static_cast<float>(pixels[x] & 0x3FF) * scale);
      ASSERT_EQ(green[x], static_cast<float>((pixels[x] >> 10) & 0x3FF) * scale);
      ASSERT_EQ(blue[x], static_cast<float>((pixels[x] >> 20) & 0x3FF) * scale);
    }
    for (std::size_t x = done; x < width; ++x) ASSERT_EQ(red[x], -1.0f);
  }
}

}  // namespace
}  // namespace pelora
