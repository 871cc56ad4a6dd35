// The vectorised row functions against the per-pixel functions they stand in
// for: within a stated tolerance over a wide spread of colours, and exactly
// the identity where the settings are neutral.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <hwy/targets.h>

#include "DRT2499/DRT2499Filters.h"
#include "DRT2499/DRT2499Rows.h"
#include "DRT2499/LUTColorSpaceMaths.h"

namespace pelora {
namespace {

using namespace drt2499;

// Allowed difference: 8e-6 of the largest of 1, the expected value and the
// pixel's input channels. The vector transcendental steps are good to about
// 1e-7, but float rounding compounds over a kernel's few dozen operations;
// the per-pixel power rounds its exponent p·log2|v| to float (up to about
// 3e-6 of the result for values near 10⁶, where the double lanes are exact);
// and where a stage subtracts large channels (saturation about luminance, a
// matrix with negative terms) rounding at the inputs' size remains in a small
// result.
constexpr float kTolerance = 8e-6f;

// Rows as the engine hands them over: every plane 64-byte aligned.
template <class T>
struct Aligned64 {
  using value_type = T;
  Aligned64() = default;
  template <class U>
  Aligned64(const Aligned64<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{64})); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{64}); }
  bool operator==(const Aligned64&) const = default;
};

struct Planes {
  explicit Planes(const std::vector<RGB>& colours)
      : count((colours.size() + kRowPadding - 1) / kRowPadding * kRowPadding), data(4 * count, 0.0f) {
    for (std::size_t i = 0; i < colours.size(); ++i)
      for (int c = 0; c < 3; ++c) data[c * count + i] = colours[i][c];
    for (std::size_t i = 0; i < count; ++i) data[3 * count + i] = 1;
  }
  PlanarRow row() { return {data.data(), data.data() + count, data.data() + 2 * count, data.data() + 3 * count, count}; }
  RGB at(std::size_t i) const { return {data[i], data[count + i], data[2 * count + i]}; }
  std::size_t count;
  std::vector<float, Aligned64<float>> data;
};

// Colours spread over `lo`…`hi` per channel, with greys, zeros and, for
// scene values, magnitudes from 1e-6 to 1e6 of both signs.
std::vector<RGB> spread(float lo, float hi, bool sceneMagnitudes) {
  std::mt19937 random(2499);
  std::uniform_real_distribution<float> uniform(lo, hi), exponent(-6, 6);
  std::vector<RGB> colours;
  for (int i = 0; i < 4000; ++i) colours.push_back({uniform(random), uniform(random), uniform(random)});
  for (int i = 0; i < 200; ++i) {
    const float v = uniform(random);
    colours.push_back({v, v, v});
  }
  colours.push_back({0, 0, 0});
  colours.push_back({lo, hi, 0});
  if (sceneMagnitudes)
    for (int i = 0; i < 1000; ++i) {
      RGB c;
      for (float& v : c) v = (random() % 4 == 0 ? -1.0f : 1.0f) * std::pow(10.0f, exponent(random));
      colours.push_back(c);
    }
  return colours;
}

struct Case {
  std::string name;
  std::function<RGB(RGB)> pixel;
  std::function<void(const PlanarRow&)> rows;
  float lo, hi;
  bool sceneMagnitudes;
};

std::vector<Case> cases() {
  const Matrix3 H = hueRotationMatrix(0.05f, 0.05f, 0.23f), B = hueRotationMatrix(0, 0.3f, -0.02f);
  const Matrix3 A = desaturationMatrix(0, 0.04408f, 0, true), O = desaturationMatrix(0.258f, 0.652f, 0.185f, false);
  const SceneToIntermediate scene(1.3f, 1.2f, H, B, A);
  const IntermediateToDisplay display(O);
  const DisplayToIntermediate entry(0.4f, 0.2f, -0.1f, 0.01f, desaturationMatrix(0.258f, 0.652f, 0.185f, true));
  const DisplayGrading displayGrading{0.02f, 1.3f, 0.95f, 1.1f, -0.01f};
  const IntermediateGrading grading(0.01f, 1.1f, 1.05f, 1.2f, 0.5f, 1.1f, 0.02f, 0.005f, 0.2f);
  const IntermediateCurves curves(0.9f, 0.2f, 0.95f, 0.02f, 0.1f, -0.2f, 0.1f, 0.3f, 1, 0.5f);
  const HuevsLuminance luminance{{0.2f, -0.4f, 0.1f, -0.1f, 0.3f, 0.5f, -0.2f}};
  const HuevsSaturation saturation{1.2f, {1.1f, 0.8f, 1.3f, 1, 0.5f, 1.6f, 0.9f}};
  const HuevsHue hue{{0.2f, -0.3f, 0.5f, 0, -0.6f, 0.4f, 1}};
  const HuevsHue steepHue{{1, -1, 1, -0.2f, 1, -1, 0.5f}};  // spans that must be straightened or pooled
  std::vector<Case> all{
      {"encode", &linearToIntermediate, &rows::linearToIntermediate, -0.01f, 1000, true},
      {"decode", &intermediateToLinear, &rows::intermediateToLinear, -0.2f, 1.6f, false},
      {"scene", scene, [=](const PlanarRow& r) { rows::sceneToIntermediate(scene, r); }, -0.1f, 20, true},
      {"display", display, [=](const PlanarRow& r) { rows::intermediateToDisplay(display, r); }, -0.2f, 1.6f, false},
      {"entry", entry, [=](const PlanarRow& r) { rows::displayToIntermediate(entry, r); }, -0.2f, 1.09f, false},
      {"displayGrading", displayGrading, [=](const PlanarRow& r) { rows::displayGrading(displayGrading, r); }, -0.2f,
       1.2f, true},
      {"grading", grading, [=](const PlanarRow& r) { rows::intermediateGrading(grading, r); }, -0.2f, 1.6f, false},
      {"curves", curves, [=](const PlanarRow& r) { rows::intermediateCurves(curves, r); }, -0.2f, 1.6f, false},
      {"huevsLuminance", luminance, [=](const PlanarRow& r) { rows::huevsLuminance(luminance, r); }, -0.2f, 1.6f,
       false},
      {"huevsSaturation", saturation, [=](const PlanarRow& r) { rows::huevsSaturation(saturation, r); }, -0.2f, 1.6f,
       false},
      {"huevsHue", hue, [=](const PlanarRow& r) { rows::huevsHue(hue, r); }, -0.2f, 1.6f, false},
      {"huevsHueSteep", steepHue, [=](const PlanarRow& r) { rows::huevsHue(steepHue, r); }, -0.2f, 1.6f, false},
      {"gamutClip", &gamutClip, &rows::gamutClip, -0.5f, 4, true},
      {"gamutMap", &gamutMap, &rows::gamutMap, -0.5f, 4, true},
      {"whiteBalance", [](RGB c) { return whiteBalance(0.3f, -0.7f, c); },
       [](const PlanarRow& r) { rows::whiteBalance(0.3f, -0.7f, r); }, -0.2f, 1.6f, false},
  };
  // The twelve looks, and one with every step at once.
  for (int i = 0; i < 12; ++i) {
    const auto look = static_cast<DRT2499IntermediateSplitToneInput>(i);
    const LookParameters p = lookParameters(look);
    all.push_back({std::string(kernelName(look)), [p](RGB c) { return applyLook(p, c); },
                   [p](const PlanarRow& r) { rows::look(p, r); }, -0.2f, 1.6f, false});
  }
  // The lookup-table formation's stages.
  for (int i = 0; i < 11; ++i)
    for (bool mapping : {false, true}) {
      const auto space = static_cast<LUTInputColorSpace>(i);
      const Matrix3& m = lut::inputMatrix(space);
      all.push_back({std::string(kernelName(space)) + (mapping ? " mapped" : ""),
                     [&m, mapping](RGB c) { return lut::inputColorSpace(m, mapping, c); },
                     [&m, mapping](const PlanarRow& r) { rows::lutInputColorSpace(m, mapping, r); }, -0.5f, 4, true});
    }
  for (int i = 0; i < 11; ++i) {
    const auto shaper = static_cast<LUTInputShaper>(i);
    all.push_back({std::string(kernelName(shaper)),
                   [shaper](RGB c) { return RGB{lut::shape(shaper, c[0]), lut::shape(shaper, c[1]), lut::shape(shaper, c[2])}; },
                   [shaper](const PlanarRow& r) { rows::lutInputShaper(shaper, r); }, -0.1f, 20, true});
  }
  for (int i = 0; i < 6; ++i) {
    const auto space = static_cast<LUTOutputColorSpace>(i);
    all.push_back({std::string(kernelName(space)), [space](RGB c) { return lut::outputColorSpace(space, c); },
                   [space](const PlanarRow& r) { rows::lutOutputColorSpace(space, r); }, -0.2f, 1.2f, false});
  }
  const LookParameters strong{1.6f, 1.4f, {-0.03f, 0.02f, 0.05f}, {0.04f, -0.01f, -0.05f}, 0.05f};
  all.push_back({"strong look", [strong](RGB c) { return applyLook(strong, c); },
                 [strong](const PlanarRow& r) { rows::look(strong, r); }, -0.5f, 4, true});
  return all;
}

TEST(DRT2499Rows, MatchThePerPixelFunctionsWithinTolerance) {
  for (const Case& c : cases()) {
    const auto colours = spread(c.lo, c.hi, c.sceneMagnitudes);
    Planes planes(colours);
    c.rows(planes.row());
    float worst = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const RGB expected = c.pixel(colours[i]), got = planes.at(i);
      for (int k = 0; k < 3; ++k) {
        if (std::isnan(expected[k])) {
          EXPECT_TRUE(std::isnan(got[k])) << c.name << " at " << i;
          continue;
        }
        const float scale = std::max({1.0f, std::fabs(expected[k]), std::fabs(colours[i][0]),
                                      std::fabs(colours[i][1]), std::fabs(colours[i][2])});
        const float error = std::fabs(got[k] - expected[k]) / scale;
        worst = std::max(worst, error);
        ASSERT_LE(error, kTolerance) << c.name << " colour " << colours[i][0] << ", " << colours[i][1] << ", "
                                     << colours[i][2] << " channel " << k << ": " << got[k] << " against "
                                     << expected[k];
      }
    }
    RecordProperty(c.name, std::to_string(worst));
  }
}

// A pixel's result does not depend on where it falls in a row or on the
// row's length: every row function gives the same bits for the colours
// moved along by a few places, and for them cut into rows of one vector.
TEST(DRT2499Rows, PixelsComeOutAlikeWhereverTheyFallInARow) {
  for (const Case& c : cases()) {
    const auto colours = spread(c.lo, c.hi, c.sceneMagnitudes);
    Planes whole(colours);
    c.rows(whole.row());
    constexpr std::size_t kShift = 5;
    std::vector<RGB> moved(kShift, RGB{0.3f, 0.2f, 0.1f});
    moved.insert(moved.end(), colours.begin(), colours.end());
    Planes shifted(moved);
    c.rows(shifted.row());
    for (std::size_t start = 0; start < colours.size(); start += kRowPadding) {
      const std::size_t end = std::min(colours.size(), start + kRowPadding);
      Planes piece(std::vector<RGB>(colours.begin() + static_cast<std::ptrdiff_t>(start),
                                    colours.begin() + static_cast<std::ptrdiff_t>(end)));
      c.rows(piece.row());
      for (std::size_t i = start; i < end; ++i)
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(shifted.at(i + kShift)[k]), std::bit_cast<std::uint32_t>(whole.at(i)[k]))
              << c.name << " moved, colour " << i << " channel " << k;
          ASSERT_EQ(std::bit_cast<std::uint32_t>(piece.at(i - start)[k]), std::bit_cast<std::uint32_t>(whole.at(i)[k]))
              << c.name << " cut, colour " << i << " channel " << k;
        }
    }
  }
}

TEST(DRT2499Rows, EncodingKeepsItsPublishedPointsAndRoundTrip) {
  std::vector<float> values;
  for (double x = -0.01; x <= 1000; x = x < 0.001 ? x + 0.0005 : x * 1.01) values.push_back(static_cast<float>(x));
  values.push_back(0.18f);
  values.push_back(1.0f);
  const std::size_t used = values.size();
  while (values.size() % kRowPadding) values.push_back(0);
  std::vector<float> coded = values;
  rows::encode(coded.data(), coded.size());
  std::vector<float> decoded = coded;
  rows::decode(decoded.data(), decoded.size());
  for (std::size_t i = 0; i < used; ++i) {
    if (i > 0 && values[i] > values[i - 1]) {
      EXPECT_GT(coded[i], coded[i - 1]) << values[i];
    }
    EXPECT_NEAR(decoded[i], values[i], std::max(std::fabs(values[i]) * 1e-6, 1e-9)) << values[i];
  }
  float points[kRowPadding] = {0.18f, 1.0f};
  rows::encode(points, kRowPadding);
  EXPECT_NEAR(points[0], 0.336043f, 1e-6);
  EXPECT_NEAR(points[1], 0.513837f, 1e-6);
}

// The float-lane encoding and decoding against the exact maths (double
// logarithm and power) on every vector target, at their stated bounds: the
// encoding within 2⁻²² of the code (and a unit in the last place from 0.125
// up), the decoding within 2⁻²³ of x + A; the linear segments, NaN, the
// infinities and the decoding's cap exactly as the float operations give them.
TEST(DRT2499Rows, EncodingAndDecodingHoldTheirBoundsAgainstTheExactMaths) {
  const auto ulp = [](double v) {
    const float f = static_cast<float>(std::fabs(v));
    return double{std::nextafter(f, INFINITY)} - f;
  };
  const auto padded = [](std::vector<float> v) {
    while (v.size() % kRowPadding) v.push_back(1);
    return v;
  };
  std::vector<float> xs, ys;  // every 1009th float from the cut to the largest; every 61st code to 12
  for (std::uint32_t b = std::bit_cast<std::uint32_t>(kLinCut); b <= std::bit_cast<std::uint32_t>(FLT_MAX); b += 1009)
    xs.push_back(std::bit_cast<float>(b));
  for (std::uint32_t b = std::bit_cast<std::uint32_t>(kLogCut); b <= std::bit_cast<std::uint32_t>(12.0f); b += 61)
    ys.push_back(std::bit_cast<float>(b));
  const std::vector<float> linearXs{-INFINITY, -1e30f, -2.0f, -0.0f, 0.0f, 1e-40f, 0.001f, kLinCut};
  const std::vector<float> linearYs{-INFINITY, -1e30f, -0.5f, -0.0f, 0.0f, 1e-40f, 0.01f, kLogCut};
  xs = padded(xs), ys = padded(ys);
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    const std::string name = hwy::TargetName(target);
    std::vector<float> coded = xs;
    rows::encode(coded.data(), coded.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
      if (xs[i] <= kLinCut) continue;
      const double exact = (std::log2(double{xs[i]} + kA) + kB) * kC, error = std::fabs(coded[i] - exact);
      ASSERT_LE(error, std::ldexp(exact, -22)) << name << ": encode(" << xs[i] << ") = " << coded[i];
      if (exact >= 0.125) {
        ASSERT_LE(error, ulp(exact)) << name << ": encode(" << xs[i] << ") = " << coded[i];
      }
    }
    std::vector<float> decoded = ys;
    rows::decode(decoded.data(), decoded.size());
    for (std::size_t i = 0; i < ys.size(); ++i) {
      if (ys[i] <= kLogCut) continue;
      const double power = std::exp2(std::fmin(double{ys[i]} / kC - kB, 126.0));
      ASSERT_LE(std::fabs(decoded[i] - (power - kA)), std::ldexp(power, -23))
          << name << ": decode(" << ys[i] << ") = " << decoded[i];
    }
    // Highway's scalar target narrows double ±∞ to ±FLT_MAX, so its double
    // lanes cannot give the infinities back; every SIMD target must.
    const bool infinities = target != HWY_SCALAR;
    std::vector<float> special = padded(linearXs);
    rows::encode(special.data(), special.size());
    for (std::size_t i = infinities ? 0 : 1; i < linearXs.size(); ++i)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(special[i]), std::bit_cast<std::uint32_t>(linearXs[i] * kM))
          << name << ": encode(" << linearXs[i] << ")";
    special = padded(linearYs);
    rows::decode(special.data(), special.size());
    for (std::size_t i = infinities ? 0 : 1; i < linearYs.size(); ++i)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(special[i]), std::bit_cast<std::uint32_t>(linearYs[i] / kM))
          << name << ": decode(" << linearYs[i] << ")";
    special = padded({std::nanf(""), INFINITY});
    rows::encode(special.data(), special.size());
    EXPECT_TRUE(std::isnan(special[0])) << name;
    if (infinities) {
      EXPECT_EQ(special[1], INFINITY) << name;
    }
    // The cap: 2^126 for NaN, +∞ and every code from C·133 up.
    const float capCodes[] = {std::nanf(""), INFINITY, 1e30f, 12.0f, 10.0f, 9.75f};
    special = padded({std::begin(capCodes), std::end(capCodes)});
    rows::decode(special.data(), special.size());
    for (std::size_t i = 0; i < std::size(capCodes); ++i)
      EXPECT_EQ(special[i], 0x1p126f) << name << ": decode(" << capCodes[i] << ")";
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The vector curve may fuse a multiply and an add where the scalar one rounds
// twice, so it is held to 2⁻²¹ of the curve's largest value (at least 1): a
// few units in the last place.
TEST(DRT2499Rows, HueCurveMatchesThePerPixelCurve) {
  std::vector<float> angles;
  for (int i = 0; i < 36000; ++i) angles.push_back(static_cast<float>(i) * 0.01f);
  for (float c : {0.0f, 30.0f, 60.0f, 120.0f, 180.0f, 240.0f, 300.0f, 360.0f})
    for (float v : {std::nextafter(c, -1.0f), c, std::nextafter(c, 400.0f)}) angles.push_back(v);
  // Angles the scalar function folds: NaN, ±∞, negative and past a turn.
  for (float v : {std::nanf(""), INFINITY, -INFINITY, -30.0f, -0.0f, 725.0f, 359.99997f, 1e-30f}) angles.push_back(v);
  angles.push_back(17.0f);  // an odd count, so the tail runs too
  const std::vector<std::array<float, 7>> curves{
      {0.2f, 0, 0, 0, 0, 0, 0}, {1, 1.2f, 0.8f, 1.5f, 0.3f, 2, 1}, {-0.3f, 0.1f, -1, 0.7f, 0, 0.25f, 0.9f}};
  for (const auto& values : curves) {
    std::vector<float> out = angles;
    rows::hueCurve(values, out.data(), out.size());
    float scale = 1;
    for (float v : values) scale = std::max(scale, std::fabs(v));
    for (std::size_t i = 0; i < angles.size(); ++i) {
      const float expected = hueCurve(values, angles[i]);
      if (std::isnan(expected)) {  // ±∞ has no angle
        ASSERT_TRUE(std::isnan(out[i])) << angles[i];
        continue;
      }
      ASSERT_LE(std::fabs(out[i] - expected), std::ldexp(scale, -21))
          << "angle " << angles[i] << ": " << out[i] << " instead of " << expected;
    }
  }
}

// Hue-versus-hue keeps the order of hues: walking the input hue once round the
// circle, the output hue never steps back and ends exactly one turn on, in
// the per-pixel function and in the rows on every vector target (which agree).
// The table pulls neighbours towards each other as hard as the range allows.
TEST(DRT2499Rows, HueVersusHueKeepsTheOrderOfHues) {
  const std::vector<std::array<float, 7>> settings{
      {0.4f, -0.4f, 0, 0, 0, 0, 0},  // red and skin pulled together: folded 10°, 15°, 20° back
      {1, -1, 0, 0, 0, 0, 0},        {0, 1, -1, 0, 0, 0, 0},  {1, 0, -1, 0, 0, 0, 0},
      {1, -0.5f, -1, 0, 0, 0, 0},    {0, 0, 1, -1, 0, 0, 0},  {0, 0, 0, 0, 1, -1, 0},
      {-1, 0, 0, 0, 0, 0, 1},        {1, -1, 1, -1, 1, -1, 1}, {-1, 1, -1, 1, -1, 1, -1},
      {1, 0, 0, 0, 0, 0, 0},         {0, -1, 0, 0, 0, 0, 0},  {1, 1, 1, 1, 1, 1, 1},
      {0.7f, -0.7f, 0.7f, -1, 0.3f, -0.9f, 0.6f}};
  constexpr int kSteps = 7200;  // 0.05° apart
  std::vector<RGB> colours;
  for (int i = 0; i < kSteps; ++i) {
    const double theta = i * (2 * std::numbers::pi / kSteps), a = 0.2 * std::cos(theta), b = 0.2 * std::sin(theta);
    colours.push_back({static_cast<float>(0.5 + 2 * a / 3), static_cast<float>(0.5 - a / 3 + b / std::sqrt(3.0)),
                       static_cast<float>(0.5 - a / 3 - b / std::sqrt(3.0))});
  }
  auto hueOf = [](const RGB& c) {
    const double a = c[0] - (double{c[1]} + c[2]) / 2, b = std::sqrt(3.0) / 2 * (double{c[1]} - c[2]);
    return std::atan2(b, a) * 180 / std::numbers::pi;
  };
  // Steps back by no more than float rounding of the measured hue; a fold
  // steps back by about 0.008° here even at the gentlest probe.
  auto checkOrder = [&](const std::vector<RGB>& out, const std::string& what) {
    double turned = 0, worst = 0;
    for (int i = 0; i < kSteps; ++i) {
      const double step = std::remainder(hueOf(out[(i + 1) % kSteps]) - hueOf(out[i]), 360.0);
      worst = std::min(worst, step);
      turned += step;
    }
    EXPECT_GE(worst, -1e-3) << what << ": the output hue steps back";
    EXPECT_NEAR(turned, 360, 1e-3) << what;
  };
  const auto targets = hwy::SupportedAndGeneratedTargets();
  for (const auto& values : settings) {
    std::string name = "settings";
    for (float v : values) name += " " + std::to_string(v);
    const HuevsHue hue{values};
    std::vector<RGB> scalar;
    for (const RGB& c : colours) scalar.push_back(hue(c));
    checkOrder(scalar, name + ", per pixel");
    for (const std::int64_t target : targets) {
      hwy::SetSupportedTargetsForTest(target);
      Planes planes(colours);
      rows::huevsHue(hue, planes.row());
      for (int i = 0; i < kSteps; ++i)
        for (int k = 0; k < 3; ++k)
          ASSERT_LE(std::fabs(planes.at(i)[k] - scalar[i][k]), kTolerance)
              << name << ", " << hwy::TargetName(target) << ", pixel " << i << " channel " << k;
    }
    hwy::SetSupportedTargetsForTest(0);
  }
}

// A single non-zero centre turns its own hue by 30° per unit, as the plain
// curve does; only steeper neighbours are eased.
TEST(DRT2499Rows, HueVersusHueTurnsALoneCentreByItsValue) {
  const float centres[] = {0, 30, 60, 120, 180, 240, 300};
  for (std::size_t k = 0; k < 7; ++k)
    for (float v : {-1.0f, -0.5f, 0.3f, 1.0f}) {
      std::array<float, 7> values{};
      values[k] = v;
      EXPECT_FLOAT_EQ(hueRotation(monotoneHueRotation(values), centres[k]), v) << "centre " << k << " at " << v;
      const HueRotationCurve curve = monotoneHueRotation(values);
      EXPECT_EQ(curve.values, values) << "centre " << k << " at " << v;
    }
}

// The joined scene-to-display row against the entry and exit rows run one
// after the other. With a neutral scene record the entry's stages pass
// values through, so values on the encoding's linear segment must come out
// bit for bit; everything else within 2e-6 of the largest of 1 and the
// input channels (the round trip's error as the exit's matrix and tone scale
// leave it); NaN as the pair gives it (the decoding's cap).
TEST(DRT2499Rows, SceneToDisplaySkipsOnlyTheRoundTrip) {
  const IntermediateToDisplay display(desaturationMatrix(0.258f, 0.652f, 0.185f, false));
  const SceneToIntermediate neutral(1, 1, {}, {}, {});
  const SceneToIntermediate graded(1.3f, 1.2f, hueRotationMatrix(0.05f, 0.05f, 0.23f),
                                   hueRotationMatrix(0, 0.3f, -0.02f), desaturationMatrix(0, 0.04408f, 0, true));
  std::vector<RGB> linear;  // every channel on the linear segment
  for (float v = -0.02f; v <= kLinCut; v += 1.3e-6f) linear.push_back({v, v * 0.5f, std::nextafter(v, 1.0f)});
  linear.push_back({kLinCut, std::nextafter(kLinCut, 0.0f), -1e30f});
  std::vector<RGB> rest = spread(-0.1f, 20, true);
  for (float v : {std::nanf(""), INFINITY, -INFINITY, 1e38f, 0x1p126f, 0x1p125f, 3e38f, -3e38f})
    rest.push_back({v, 0.5f, v});
  const struct {
    const SceneToIntermediate* scene;
    const std::vector<RGB>* colours;
    bool exact;
  } cases[] = {{&neutral, &linear, true}, {&neutral, &rest, false}, {&graded, &rest, false}};
  float worst = 0;
  for (const auto& c : cases) {
    Planes joined(*c.colours), pair(*c.colours);
    rows::sceneToDisplay(*c.scene, display, joined.row());
    rows::sceneToIntermediate(*c.scene, pair.row());
    rows::intermediateToDisplay(display, pair.row());
    for (std::size_t i = 0; i < c.colours->size(); ++i) {
      const RGB got = joined.at(i), expected = pair.at(i);
      for (int k = 0; k < 3; ++k) {
        if (c.exact || std::isnan(expected[k])) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(expected[k]))
              << "colour " << i << " channel " << k << ": " << got[k] << " against " << expected[k];
        } else {
          const RGB& in = (*c.colours)[i];
          const float scale = std::max({1.0f, std::fabs(in[0]), std::fabs(in[1]), std::fabs(in[2])});
          worst = std::max(worst, std::fabs(got[k] - expected[k]) / scale);
          ASSERT_LE(std::fabs(got[k] - expected[k]), 2e-6f * scale)
              << "colour " << in[0] << ", " << in[1] << ", " << in[2] << " channel " << k << ": " << got[k]
              << " against " << expected[k];
        }
      }
    }
  }
  RecordProperty("worst", std::to_string(worst));
}

// The gamut stages give the per-pixel functions' bits, also for the colours
// where a vector minimum, maximum or fused step would not: NaN in each
// channel, the infinities, −0, channels equal to the top one, tops at 0 or
// below, distances just either side of 0.8 and an overflowing one.
TEST(DRT2499Rows, GamutStagesGiveThePerPixelBits) {
  const float inf = INFINITY, nan = NAN;
  std::vector<RGB> colours = spread(-0.5f, 4, true);
  const std::vector<RGB> edges{
      {nan, 0.5f, 0.2f}, {0.5f, nan, 0.2f}, {0.5f, 0.2f, nan}, {nan, nan, nan}, {inf, 0.5f, 0.2f},
      {0.5f, -inf, 0.2f}, {-inf, -inf, -inf}, {-0.0f, 0.5f, 0.0f}, {-0.0f, -0.0f, -0.0f}, {0.0f, 0.0f, 0.0f},
      {1.0f, 1.0f, 0.0f}, {-0.3f, -0.1f, -0.2f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.2f, 0.19999999f},
      {1.0f, 0.2000001f, 0.0f}, {1e-38f, -FLT_MAX, 0.0f}, {FLT_MAX, -FLT_MAX, 1.0f}, {1.0f, 1.0000001f, 0.9999999f},
      {2.0f, -0.0f, 3e-39f}, {0.7f, 0.0f, nan}};
  colours.insert(colours.end(), edges.begin(), edges.end());
  const struct {
    const char* name;
    RGB (*pixel)(RGB);
    void (*rows)(const PlanarRow&);
  } stages[] = {{"clipper", &gamutClip, &rows::gamutClip}, {"mapper", &gamutMap, &rows::gamutMap}};
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const auto& stage : stages) {
      Planes planes(colours);
      stage.rows(planes.row());
      for (std::size_t i = 0; i < colours.size(); ++i) {
        const RGB expected = stage.pixel(colours[i]), got = planes.at(i);
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(expected[k]))
              << stage.name << " on " << hwy::TargetName(target) << ", colour " << colours[i][0] << ", "
              << colours[i][1] << ", " << colours[i][2] << " channel " << k << ": " << got[k] << " against "
              << expected[k];
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(DRT2499Rows, NeutralSettingsLeaveEveryBit) {
  const auto colours = spread(-0.5f, 2, true);
  const std::function<void(const PlanarRow&)> neutral[] = {
      [](const PlanarRow& r) { rows::displayGrading(DisplayGrading{}, r); },
      [](const PlanarRow& r) { rows::intermediateGrading(IntermediateGrading(0, 1, 1, 1, 0.7f, 1, 0, 0, 0), r); },
      [](const PlanarRow& r) { rows::intermediateCurves(IntermediateCurves(1, 0, 1, 0, 0, 0, 0, 0, 1, 1), r); },
      [](const PlanarRow& r) { rows::huevsHue(HuevsHue{}, r); },
      [](const PlanarRow& r) { rows::look(LookParameters{}, r); },
      [](const PlanarRow& r) {  // the per-pixel look too
        for (std::size_t i = 0; i < r.count; ++i) {
          const RGB c = applyLook(LookParameters{}, {r.r[i], r.g[i], r.b[i]});
          r.r[i] = c[0], r.g[i] = c[1], r.b[i] = c[2];
        }
      },
      [](const PlanarRow& r) {  // the per-pixel form too
        for (std::size_t i = 0; i < r.count; ++i) {
          const RGB c = HuevsHue{}({r.r[i], r.g[i], r.b[i]});
          r.r[i] = c[0], r.g[i] = c[1], r.b[i] = c[2];
        }
      },
  };
  for (std::size_t s = 0; s < std::size(neutral); ++s) {
    Planes planes(colours);
    const auto before = planes.data;
    neutral[s](planes.row());
    EXPECT_EQ(std::memcmp(before.data(), planes.data.data(), before.size() * sizeof(float)), 0) << "stage " << s;
  }
  // The neutral scene record is the encoding, bit for bit.
  Planes scene(colours), encoded(colours);
  rows::sceneToIntermediate(SceneToIntermediate(1, 1, {}, {}, {}), scene.row());
  rows::linearToIntermediate(encoded.row());
  EXPECT_EQ(scene.data, encoded.data);
}

}  // namespace
}  // namespace pelora
