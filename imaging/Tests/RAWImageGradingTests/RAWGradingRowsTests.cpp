#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "RAWImageGrading/RAWGradingRows.h"

namespace pelora {
namespace {

using raw_grading::RowSettings;

// The grading of one pixel written plainly in scalar single precision, step
// by step as the kernels' maths reads.
void referencePixel(const RowSettings& s, float& r, float& g, float& b) {
  float* p[3] = {&r, &g, &b};
  if (s.mode == 2) {
    bool clipped[3];
    float v[3];
    float level = 0, levelOfAll = 0;
    bool anyUnclipped = false;
    for (int c = 0; c < 3; ++c) {
      clipped[c] = *p[c] >= 1.0f;
      v[c] = s.gains[c] * *p[c];
      const float q = v[c] / s.balance[c];
      levelOfAll = c == 0 ? q : std::max(levelOfAll, q);
      if (!clipped[c]) {
        level = anyUnclipped ? std::max(level, q) : q;
        anyUnclipped = true;
      }
    }
    if (!anyUnclipped) level = levelOfAll;
    for (int c = 0; c < 3; ++c) *p[c] = clipped[c] ? std::max(v[c], level * s.balance[c]) : v[c];
  } else if (s.applyGains) {
    for (int c = 0; c < 3; ++c) *p[c] *= s.gains[c];
  }
  if (s.mode == 1)
    for (float* x : p) *x = std::min(*x, s.white);
  if (s.applyMatrix) {
    const float x = r, y = g, z = b;
    const auto& m = s.matrix;
    r = m[0] * x + m[1] * y + m[2] * z;
    g = m[3] * x + m[4] * y + m[5] * z;
    b = m[6] * x + m[7] * y + m[8] * z;
  }
  if (s.exposes)
    for (float* x : p) *x *= s.exposureGain;
  if (s.saturates) {
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    for (float* x : p) *x = y + s.saturation * (*x - y);
  }
}

bool sameValue(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

RowSettings libRAWSettings(int mode, std::array<float, 3> gains, std::array<float, 3> balance) {
  RowSettings s;
  s.mode = mode;
  s.gains = gains;
  s.applyGains = gains != std::array<float, 3>{1, 1, 1};
  s.white = std::min({gains[0], gains[1], gains[2]});
  s.balance = balance;
  return s;
}

// Settings a photo meets: each highlight mode with real gains, a camera
// matrix, exposure and saturation, and neutral steps.
std::vector<std::pair<std::string, RowSettings>> settingsTable() {
  std::vector<std::pair<std::string, RowSettings>> table;
  const std::array<float, 9> camera{1.72f, -0.61f, -0.11f, -0.18f, 1.43f, -0.25f, 0.03f, -0.47f, 1.44f};
  for (int mode : {0, 1, 2}) {
    RowSettings plain = libRAWSettings(mode, {1, 1, 1}, {1, 1, 1});
    table.emplace_back("neutral gains, mode " + std::to_string(mode), plain);
    RowSettings graded = libRAWSettings(mode, {2.1f, 1, 1.6f}, {1.4f, 1, 0.7f});
    table.emplace_back("gains, mode " + std::to_string(mode), graded);
    graded.applyMatrix = true;
    graded.matrix = camera;
    graded.exposes = true;
    graded.exposureGain = 0.37f;
    graded.saturates = true;
    graded.saturation = 1.3f;
    table.emplace_back("every step, mode " + std::to_string(mode), graded);
  }
  RowSettings balanceOnly;  // the system decoder's kernel: a matrix and the tail
  balanceOnly.applyMatrix = true;
  balanceOnly.matrix = {1.05f, -0.03f, 0.01f, 0.02f, 0.98f, 0.0f, -0.01f, 0.04f, 1.21f};
  balanceOnly.saturates = true;
  balanceOnly.saturation = 0;
  table.emplace_back("matrix and grey", balanceOnly);
  return table;
}

// Camera values around the clip level and at the extremes: zeros of both
// signs, a subnormal, negatives, just below, at and above raw white, large
// and overflowing values, infinity and NaN.
std::vector<float> interestingValues() {
  const float inf = std::numeric_limits<float>::infinity();
  return {0.0f, -0.0f, 1e-40f, -0.05f, 0.18f, 0.5f, std::nextafter(1.0f, 0.0f), 1.0f,
          std::nextafter(1.0f, 2.0f), 3.5f, 1e30f, 3e38f, -inf, inf, std::numeric_limits<float>::quiet_NaN()};
}

struct Planes {
  std::vector<float> r, g, b;
};

// Every triple of the values (clipped and unclipped channels mixed within a
// vector), then a run with nothing clipped (whole vectors without repair).
Planes samplePlanes() {
  Planes planes;
  const auto values = interestingValues();
  for (float x : values)
    for (float y : values)
      for (float z : values) {
        planes.r.push_back(x);
        planes.g.push_back(y);
        planes.b.push_back(z);
      }
  for (int i = 0; i < 96; ++i) {
    planes.r.push_back(0.01f * static_cast<float>(i % 97));
    planes.g.push_back(0.9f - 0.009f * static_cast<float>(i));
    planes.b.push_back(-0.2f + 0.011f * static_cast<float>(i));
  }
  return planes;
}

TEST(RAWGradingRows, EveryTargetGivesTheScalarMathsBitForBit) {
  const Planes input = samplePlanes();
  const auto targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  for (const std::int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    for (const auto& [name, settings] : settingsTable()) {
      // Counts that end inside a vector as well as the whole sample.
      for (const std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{37}, input.r.size()}) {
        Planes graded = input;
        raw_grading::gradeRows(settings, graded.r.data(), graded.g.data(), graded.b.data(), count);
        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < input.r.size(); ++i) {
          float r = input.r[i], g = input.g[i], b = input.b[i];
          if (i < count) referencePixel(settings, r, g, b);  // pixels past the count stay as they were
          if (sameValue(r, graded.r[i]) && sameValue(g, graded.g[i]) && sameValue(b, graded.b[i])) continue;
          if (++mismatches <= 3)
            ADD_FAILURE() << hwy::TargetName(target) << ", " << name << ", count " << count << ", pixel " << i
                          << " (" << input.r[i] << ", " << input.g[i] << ", " << input.b[i] << "): expected (" << r
                          << ", " << g << ", " << b << "), got (" << graded.r[i] << ", " << graded.g[i] << ", "
                          << graded.b[i] << ")";
        }
        EXPECT_EQ(mismatches, 0u) << hwy::TargetName(target) << ", " << name << ", count " << count;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(RAWGradingRows, FixClipRepairsAgainstTheBalance) {
  // Independent of the reference: H = (2, 1, 0.5), gains (2, 1, 1.5).
  RowSettings s = libRAWSettings(2, {2, 1, 1.5f}, {2, 1, 0.5f});
  std::vector<float> r{1, 1, 0.2f, 4}, g{0.8f, 1, 0.3f, 1}, b{0.4f, 1, 0.1f, 1};
  raw_grading::gradeRows(s, r.data(), g.data(), b.data(), r.size());
  // Red clipped: L = max(0.8 / 1, 0.6 / 0.5) = 1.2, red = max(2, 1.2 · 2).
  EXPECT_FLOAT_EQ(r[0], 2.4f);
  EXPECT_FLOAT_EQ(g[0], 0.8f);
  EXPECT_FLOAT_EQ(b[0], 0.6f);
  // All clipped: the white of balance H at the level of the brightest
  // channel, L = max(2 / 2, 1 / 1, 1.5 / 0.5) = 3, and for (4, 1, 1)
  // L = max(8 / 2, 1, 3) = 4.
  EXPECT_EQ(r[1], 6.0f);
  EXPECT_EQ(g[1], 3.0f);
  EXPECT_EQ(b[1], 1.5f);
  EXPECT_EQ(r[3], 8.0f);
  EXPECT_EQ(g[3], 4.0f);
  EXPECT_EQ(b[3], 2.0f);
  EXPECT_FLOAT_EQ(r[2], 0.4f);
  EXPECT_FLOAT_EQ(b[2], 0.15f);
}

TEST(RAWGradingRows, FixClipNeverMakesAFullyClippedCoreDarkerThanItsRim) {
  // A highlight brightens from unclipped through partly clipped to fully
  // clipped: the fully clipped pixel must be at least as bright, channel by
  // channel, as any pixel whose camera values are all at or below the clip
  // level, or blown highlights get a dark core inside a brighter rim.
  const std::vector<float> levels{0, 0.3f, 0.9f, std::nextafter(1.0f, 0.0f), 1};
  const std::array<float, 3> balances[] = {{1, 1, 1}, {2, 1, 0.5f}, {2, 1, 2}, {0.7f, 1, 1.4f}};
  const std::array<float, 3> gainsTable[] = {{1, 1, 1}, {2, 1, 1.5f}, {2.1f, 1, 1.6f}, {1.2f, 1, 3}};
  for (const auto& gains : gainsTable) {
    for (const auto& balance : balances) {
      const RowSettings s = libRAWSettings(2, gains, balance);
      std::vector<float> r{1}, g{1}, b{1};
      for (float x : levels)
        for (float y : levels)
          for (float z : levels) r.push_back(x), g.push_back(y), b.push_back(z);
      raw_grading::gradeRows(s, r.data(), g.data(), b.data(), r.size());
      for (std::size_t i = 1; i < r.size(); ++i) {
        ASSERT_GE(r[0], r[i]) << "gains " << gains[0] << "/" << gains[2] << ", H " << balance[0] << "/" << balance[2];
        ASSERT_GE(g[0], g[i]) << "gains " << gains[0] << "/" << gains[2] << ", H " << balance[0] << "/" << balance[2];
        ASSERT_GE(b[0], b[i]) << "gains " << gains[0] << "/" << gains[2] << ", H " << balance[0] << "/" << balance[2];
      }
    }
  }
}

}  // namespace
}  // namespace pelora
