/*
 * Runs the row functions of toolrows on each SIMD target that Highway reports and compares their
 * output, bit for bit, with scalar formulas written out in the tests. Planes supplies seeded
 * inputs and output buffers, and expectBits does the comparison for the composites. The target is
 * forced through process-wide state, so a test that sets it has to reset it with 0 at its end. The
 * last test works one level up: it renders whole pictures with different thread counts and regions
 * and compares the bytes.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "EffectKernels/Glow.h"
#include "EffectKernels/Sharpen.h"
#include "EffectKernels/ToolRows.h"
#include "EffectKernels/Vignette.h"
#include "ToolTestSupport.h"

namespace pelora {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Planes of `count` pixels (a padded row), random over −0.5…2 with NaN, the
// infinities, −0 and huge values among them.
struct Planes {
  // The seed fixes the contents, so two Planes with different seeds differ in their random values
  // but hold the same special at the same index.
  explicit Planes(std::uint32_t seed) : values(4 * kCount) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 2);
    const float special[] = {kNaN, kInf, -kInf, -0.0f, 0, 1e30f, -1e30f, 1e-40f};
    // Indices 3, 10, 17 and so on take the eight specials in turn: 3 is NaN, 10 is +∞, 24 is −0.
    // As 1040 leaves 4 when divided by 7, the specials of neighbouring planes fall on different
    // pixels: 3, 10… in plane 0 but 6, 13… in plane 1.
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = i % 7 == 3 ? special[(i / 7) % std::size(special)] : value(random);
  }
  static constexpr std::size_t kCount = 1040;
  // The pointers lead into `values`, so a row is usable only while its Planes lives and the vector
  // keeps its storage.
  PlanarRow row() { return {values.data(), values.data() + kCount, values.data() + 2 * kCount, values.data() + 3 * kCount, kCount}; }
  float at(int plane, std::size_t i) const { return values[plane * kCount + i]; }
  std::vector<float> values;
};

// Each value of `out` against `expected(plane, i)`, bit for bit.
template <class Expected>
void expectBits(const Planes& out, Expected expected, const std::string& what) {
  // Comparing bits lets a NaN match the same NaN and tells −0 from 0, which comparing floats would
  // not. ASSERT_EQ returns from this helper alone, so after a mismatch the calling test goes on to
  // its next check.
  for (int plane = 0; plane < 4; ++plane)
    for (std::size_t i = 0; i < Planes::kCount; ++i)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(out.at(plane, i)), std::bit_cast<std::uint32_t>(expected(plane, i)))
          << what << ", plane " << plane << ", pixel " << i << ": " << out.at(plane, i) << " for " << expected(plane, i);
}

// The composites' vector rows against their per-pixel formulas, on every
// SIMD target: the same bits, for a table of settings (zero strengths and
// threshold among them), specials included.
TEST(ToolRows, CompositesGiveThePerPixelFormulasBitsOnEveryTarget) {
  Planes x(1), other(2);
  struct Setting {
    float s[3];
    bool clip;
    float power, threshold;
  };
  const Setting settings[] = {{{0.376f, 0.4f, 0.504f}, true, 0.8f, 0.05f},
                              {{0, 0, 0}, false, 2.5f, 0},
                              {{1, 0.28f, 0.17f}, false, 0.1f, 1e-6f},
                              {{-0.5f, 2, 1e-3f}, true, 0, 0.5f}};
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    // Restricts dispatch to this one target, so the toolrows calls below run its code until the
    // next call changes it.
    hwy::SetSupportedTargetsForTest(target);
    const std::string name = hwy::TargetName(target);
    for (const Setting& c : settings) {
      // Filled with values of its own seed rather than zeros, so a pixel that a row function
      // leaves unwritten shows up as a mismatch.
      Planes out(3);
      toolrows::diffusion(c.s, x.row(), other.row(), out.row());
      expectBits(out, [&](int p, std::size_t i) {
        // Plane 3 is copied from x, never blended. Strength 0 is no shortcut to x: where both
        // inputs hold ∞ the difference is NaN, and NaN must come out.
        return p == 3 ? x.at(3, i) : x.at(p, i) + c.s[p] * (other.at(p, i) - x.at(p, i));
      }, name + " diffusion");

      toolrows::halation(c.s, c.clip, x.row(), other.row(), out.row());
      expectBits(out, [&](int p, std::size_t i) {
        // One weighted difference serves all three colour planes, so a special in one of them
        // reaches the others. If only green differs, by 1, d is 0.7152 and the first setting adds
        // 0.376 · 0.7152 ≈ 0.269 to red.
        float d = 0.2126f * (other.at(0, i) - x.at(0, i)) + 0.7152f * (other.at(1, i) - x.at(1, i)) +
                  0.0722f * (other.at(2, i) - x.at(2, i));
        // The order of the arguments matters: std::max returns its first when the comparison is
        // false, so a NaN d stays NaN instead of becoming 0.
        if (c.clip) d = std::max(d, 0.0f);
        return p == 3 ? x.at(3, i) : x.at(p, i) + c.s[p] * d;
      }, name + " halation");

      // Here `other` goes before x, the reverse of the two calls above; the formula below sharpens
      // x by its difference from `other`.
      toolrows::sharpen(c.power, c.threshold, other.row(), x.row(), out.row());
      expectBits(out, [&](int p, std::size_t i) {
        const float xv = x.at(p, i), d = xv - other.at(p, i), m = std::abs(d);
        if (p == 3) return xv;
        // The threshold damps small differences: with power 0.8 and threshold 0.05, d = 0.05 adds
        // 0.8 · 0.05 · 0.05 / 0.1 = 0.02 instead of 0.04. The condition avoids 0/0 when d and the
        // threshold are both 0, and since a NaN m fails it too, ∞ against ∞ gives back ∞.
        return m + c.threshold > 0 ? xv + c.power * d * m / (m + c.threshold) : xv;
      }, name + " sharpen");
    }
  }
  // Lifts the restriction; otherwise later tests in the same process would stay on the last
  // target.
  hwy::SetSupportedTargetsForTest(0);
}

// The circular vignette's weights on vectors against the kernel's formula
// for one pixel, on every SIMD target: the same bits, for a table of shapes
// (turned, squeezed, its corner inside and beyond the picture), rows above,
// through and below the centre, pixels left of the picture's edge among them.
TEST(ToolRows, VignetteWeightsGiveTheKernelsBitsOnEveryTarget) {
  constexpr int kSteps = 1024;
  // Two entries more than steps: a position clamped to kSteps reads entries 1024 and 1025 to
  // interpolate. The last repeats the one before it, so the table ends flat.
  std::vector<float> values(kSteps + 2);
  std::mt19937 random(4);
  std::uniform_real_distribution<float> value(0, 1);
  for (float& v : values) v = value(random);
  values[kSteps + 1] = values[kSteps];
  const auto kernel = [&](const toolrows::VignetteCircle& c, double dy, std::int64_t x) {
    // Pixels are measured at their centres: with centreX 503.5, pixel 503 has dx = 0.
    const double dx = (static_cast<double>(x) + 0.5 - c.centreX) * c.inverseUnit;
    const double ux = std::abs(c.cosR * dx - c.sinR * dy), uy = std::abs(c.sinR * dx + c.cosR * dy);
    const double qx = ux - c.cornerX, qy = uy - c.cornerY;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    // Inside the corner point the larger (negative) component counts, outside it the weighted
    // length. At the centre of the first shape qx = −0.1 and qy = −0.05, so d = −0.05 − 0.12 =
    // −0.17, which lies about 181.2 steps into the table.
    const double d = std::min(std::max(qx, qy), 0.0) + std::sqrt(ox * ox * c.weightX + oy * oy * c.weightY) - c.rho;
    double t = (d - c.low) * c.scale;
    // Clamped before the cast, since converting a double beyond int's range is undefined. The
    // second shape has d = −0.5 at its centre, below `low`, and so takes entry 0.
    t = t > 0 ? (t < kSteps ? t : kSteps) : 0;
    const auto i = static_cast<int>(t);
    const auto f = static_cast<float>(t - i);
    return values[i] + (values[i + 1] - values[i]) * f;
  };
  struct Shape {
    double rotation, weightX, cornerX, cornerY, rho;
  };
  const Shape shapes[] = {{0, 1, 0.1, 0.05, 0.12}, {0.3, 1 / 2.5, 0.4, 0.2, 0.3}, {-1.2, 1, -0.2, 0.9, 0}};
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const Shape& shape : shapes) {
      toolrows::VignetteCircle c;
      c.centreX = 503.5;
      c.inverseUnit = 1 / 700.0;
      c.cosR = std::cos(-shape.rotation);
      c.sinR = std::sin(-shape.rotation);
      c.cornerX = shape.cornerX;
      c.cornerY = shape.cornerY;
      c.weightX = shape.weightX;
      c.rho = shape.rho;
      c.values = values.data();
      // The table covers distances from −0.4 to 0.9: d = 0.25 lands on 0.65 / 1.3 · 1024 = step
      // 512.
      c.low = -0.4;
      c.scale = kSteps / 1.3;
      c.steps = kSteps;
      for (const double dy : {-0.6, -0.001, 0.0, 0.37, 0.9}) {
        // An odd count leaves pixels over after the last full vector, so the end of the row is
        // tested too.
        constexpr std::int64_t kFrom = -5, kCount = 1011;
        std::vector<float> k(kCount);
        toolrows::vignetteWeights(c, dy, kFrom, k.size(), k.data());
        for (std::int64_t i = 0; i < kCount; ++i)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(k[i]), std::bit_cast<std::uint32_t>(kernel(c, dy, kFrom + i)))
              << hwy::TargetName(target) << ", rotation " << shape.rotation << ", dy " << dy << ", x " << kFrom + i;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The grain generator's vector rows against the per-pixel blend and
// rounding to half floats, on every SIMD target: the same bits, for rows of
// a length no vector width divides, eased fractions and row weights at 0, 1
// and between, values that round up, down, to even, and below 2⁻¹⁴.
TEST(ToolRows, GrainRowsGiveThePerPixelBitsOnEveryTarget) {
  const auto roundedToHalf = [](float value) {
    // Below 2⁻¹⁴ half floats are evenly spaced by 2⁻²⁴, so the value is rounded as a multiple of
    // that; nearbyint takes ties to even in the default rounding mode.
    if (std::abs(value) < 6.103515625e-05f) return std::nearbyint(value * 16777216.0f) / 16777216.0f;
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // A half float keeps 10 of the 23 mantissa bits. Adding 0x0fff plus the lowest kept bit
    // carries for a remainder above 0x1000, and for exactly 0x1000 only when the kept bit is odd:
    // 0x1000 + 0x0fff stays below 0x2000, 0x1000 + 0x1000 reaches it.
    bits += 0x0fffu + ((bits >> 13) & 1u);
    return std::bit_cast<float>(bits & ~0x1fffu);
  };
  std::mt19937 random(12);
  std::uniform_real_distribution<float> lattice(-1, 1), fraction(0, 1);
  constexpr std::size_t kCells = 300, kCount = 257;
  std::vector<float> low(3 * kCells), high(3 * kCells);
  for (std::size_t i = 0; i < low.size(); ++i) {
    low[i] = i % 11 == 0 ? 3e-5f * lattice(random) : lattice(random);
    // A tie by construction: 0.125 plus half a half-float step, whose even neighbour is 0.125.
    high[i] = i % 13 == 0 ? std::ldexp(1.0f + 0x1000 / 8388608.0f, -3) : lattice(random);
  }
  std::vector<std::int32_t> cells(kCount);
  std::vector<float> eased(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    // Cells rise by one but skip one every six pixels (5 is followed by 7). The last pixel gets
    // 256 · 7 / 6 = 298, so its right neighbour, 299, is still inside the plane of 300.
    cells[i] = static_cast<std::int32_t>((i * 7) / 6);
    eased[i] = i % 9 == 0 ? 0.0f : i % 9 == 1 ? 1.0f : fraction(random);
  }
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const float sy : {0.0f, 0.37f, 1.0f}) {
      // Four floats beyond the row, filled with −7, which no blend of values within ±1 can give.
      std::vector<float> rgba(4 * kCount + 4, -7.0f);
      toolrows::grainRow(low.data(), high.data(), kCells, cells.data(), eased.data(), sy, rgba.data(), kCount);
      for (std::size_t i = 0; i < kCount; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
          // The lattice is stored plane by plane, kCells apart, while the output interleaves four
          // channels per pixel.
          const float* l = low.data() + c * kCells + cells[i];
          const float* h = high.data() + c * kCells + cells[i];
          const float bottom = l[0] + (l[1] - l[0]) * eased[i];
          const float top = h[0] + (h[1] - h[0]) * eased[i];
          // Blended along the row first, then between the two rows, and rounded once at the end;
          // another order could change the last bits.
          const float expected = roundedToHalf(bottom + (top - bottom) * sy);
          ASSERT_EQ(std::bit_cast<std::uint32_t>(rgba[4 * i + c]), std::bit_cast<std::uint32_t>(expected))
              << hwy::TargetName(target) << ", sy " << sy << ", pixel " << i << " channel " << c;
        }
        ASSERT_EQ(rgba[4 * i + 3], 1.0f);
      }
      EXPECT_EQ(rgba[4 * kCount], -7.0f) << "written past the row";
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The tools over a picture: one thread and six, and a part rendered on its
// own, give the same bits; the tools' off settings give the input itself.
TEST(ToolRows, ToolsGiveTheSameBitsWhateverTheThreadsAndTiles) {
  Bitmap bitmap(PixelFormat::rgbaf, 700, 450);
  std::mt19937 random(9);
  std::uniform_real_distribution<float> value(0, 1.5f);
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      for (int c = 0; c < 3; ++c) row[4 * x + c] = value(random);
      row[4 * x + 3] = 1;
    }
  }
  const ImagePtr photo = Image::make(std::move(bitmap), nullptr);
  struct Tool {
    const char* name;
    ImagePtr image;
  };
  const Tool tools[] = {
      {"diffusion", DiffusionInput{.amount = 0.7, .radius = 1.3}.apply(photo)},
      {"halation", HalationInput{.amount = 0.9, .size = 2, .clipNegative = false}.apply(photo)},
      {"sharpen", SharpenInput{.amount = 0.2, .size = 0.4, .power = 1.5, .offset = 0.3}.apply(photo)},
      {"vignette", VignetteInput{.mode = VignetteCircular{0.3}, .cropRotation = 0.2, .exposure = -1.1, .size = 0.5,
                                 .softness = 0.7, .temperature = 0.2}
                       .apply(photo)},
  };
  const Rect whole = photo->extent(), part{137, 61, 251, 190};
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    const auto one = testing::renderPixels(tool.image, whole, 1);
    const auto six = testing::renderPixels(tool.image, whole, 6);
    // Checked first because memcmp below reads as many bytes from `six` as `one` holds.
    ASSERT_EQ(one.size(), six.size());
    EXPECT_EQ(std::memcmp(one.data(), six.data(), one.size() * sizeof(PixelF)), 0);
    const auto piece = testing::renderPixels(tool.image, part, 6);
    for (int row = 0; row < static_cast<int>(part.height); ++row) {
      // Rect's y runs upward but pixels come top row first, so the part's first row is row 450 −
      // 251 = 199 of the whole picture, starting at pixel 199 · 700 + 137.
      const std::size_t from = static_cast<std::size_t>(whole.maxY() - part.maxY() + row) * 700 + 137;
      ASSERT_EQ(std::memcmp(&piece[static_cast<std::size_t>(row) * 251], &one[from], 251 * sizeof(PixelF)), 0) << "row " << row;
    }
  }
  EXPECT_EQ(DiffusionInput{.amount = 0}.apply(photo), photo);
  EXPECT_EQ(HalationInput{.amount = 0}.apply(photo), photo);
  EXPECT_EQ(SharpenInput{.power = 0}.apply(photo), photo);
  // For the vignette the unchanged input comes from applyIfNeeded; the other three return it from
  // apply.
  EXPECT_EQ(VignetteInput{}.applyIfNeeded(photo), photo);
}

}  // namespace
}  // namespace pelora
