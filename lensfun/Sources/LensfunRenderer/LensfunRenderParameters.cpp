/*
 * Turns the calibrations of one lens into the numbers a correction of one shot takes. The path for
 * each kind of correction is the same: pick a calibration set by crop factor, gather its
 * calibrations of that type, blend their coefficients in a scaled space and undo the scaling at
 * the shot's focal length. Distortion and TCA share a spline over focal length and differ only in
 * the scale rule passed in, while vignetting weights by distance over three shot settings. The
 * shot builder then maps model texts to enums, derives the zoom from the distortion coefficients
 * and lets the constructor fix the list lengths.
 */
#include "LensfunRenderer/LensfunRenderParameters.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

namespace pelora {

namespace {

// E{} is the enumerator with value 0, `none` in the three enums used here, so an unknown text
// turns that correction off instead of failing.
template <class E>
E modelNamed(std::string_view name) {
  for (const auto& [value, text] : peloraEnumTexts(E{}))
    if (text == name) return value;
  return E{};
}

// Takes the list by value so that the constructor can move its argument in. An empty list, which
// applying() passes for a switched-off correction, becomes all zeros.
std::vector<float> normalised(std::vector<float> list, std::size_t count) {
  list.resize(count, 0.0f);
  return list;
}

// The qualifying set with the smallest image/set crop ratio in [0.5, 2]
// holding a calibration of `type`; the earlier set wins a tie.
const LensfunCalibrationSet* chooseSet(const Lens& lens, float cropFactor, LensfunCalibrationType type) {
  const LensfunCalibrationSet* chosen = nullptr;
  float best = 1000000.0f;
  for (const auto& set : lens.calibrationSets) {
    // For a shot at crop 1.6, sets at crop 1.0, 1.5 and 2.0 give ratios 1.6, 1.07 and 0.8, and the
    // 2.0 set wins: the smallest ratio counts, not the one nearest 1.
    const float ratio = cropFactor / set.cropFactor;
    // Written as a negated test so that a NaN ratio is skipped too.
    if (!(ratio >= 0.5f && ratio <= 2.0f && ratio < best)) continue;
    // A returned set is thereby known to hold a calibration of the type, which is why the callers
    // may use list.front() unchecked.
    if (std::none_of(set.calibrations.begin(), set.calibrations.end(),
                     [&](const LensfunCalibration& c) { return c.type == type; }))
      continue;
    best = ratio;
    chosen = &set;
  }
  return chosen;
}

// A neighbour of the target focal length; distance is signed, below zero for shorter focal
// lengths. Null data marks an empty slot.
struct SplinePoint {
  const LensfunCalibration* data = nullptr;
  float distance = 0;
};

// The five scale values for coefficient i, rewritten by the model's rule.
using ScaleRule = void (*)(std::string_view model, std::size_t i, std::array<float, 5>& s);

// Outside acm the values stay the focal lengths themselves. For acm the first three coefficients
// get f / f^p with p = 2, 4, 6, that is 1/f, 1/f³ and 1/f⁵, and the later ones get f / f = 1.
void distortionScale(std::string_view model, std::size_t i, std::array<float, 5>& s) {
  if (model != "acm") return;
  const float p = i < 3 ? static_cast<float>(2 * i + 2) : 1.0f;
  for (auto& v : s) v = v / std::pow(v, p);
}

// For linear and poly3 the first two coefficients are blended unscaled and the rest by focal
// length. For acm the entries come in red/blue pairs that share a power: i = 4 and 5 both give p =
// 4, so 1/f³, and entries outside 2 to 7 get 1.
void tcaScale(std::string_view model, std::size_t i, std::array<float, 5>& s) {
  if (model == "linear" || model == "poly3") {
    if (i < 2) s.fill(1.0f);
    return;
  }
  if (model != "acm") return;
  const float p = i >= 2 && i <= 7 ? static_cast<float>(i & ~std::size_t{1}) : 1.0f;
  for (auto& v : s) v = v / std::pow(v, p);
}

LensfunInterpolation interpolateSpline(const Lens& lens, float cropFactor, float focalLength,
                                       LensfunCalibrationType type, ScaleRule rule) {
  const auto* set = chooseSet(lens, cropFactor, type);
  if (!set) return std::nullopt;
  std::vector<const LensfunCalibration*> list;
  for (const auto& c : set->calibrations)
    if (c.type == type) list.push_back(&c);
  // An exact focal length returns its coefficients untouched. This runs before the model filter
  // below, so the match may carry another model than the first calibration's.
  for (const auto* c : list)
    if (c->focalLength == focalLength) return std::pair{c->model, c->coefficients};

  const std::string& model = list.front()->model;
  // Ordered by focal length: second nearest below, nearest below, nearest above, second nearest
  // above. The ±FLT_MAX distances let the first real candidate on each side replace the empty
  // slot.
  std::array<SplinePoint, 4> slot{{{nullptr, -FLT_MAX}, {nullptr, -FLT_MAX}, {nullptr, FLT_MAX}, {nullptr, FLT_MAX}}};
  for (const auto* c : list) {
    if (c->model != model) continue;
    const float d = c->focalLength - focalLength;
    if (d < 0) {
      if (d > slot[1].distance) {
        // The old nearest moves outward before it is overwritten; the other order would lose it.
        slot[0] = slot[1];
        slot[1] = {c, d};
      } else if (d > slot[0].distance) {
        slot[0] = {c, d};
      }
    } else {
      if (d < slot[2].distance) {
        slot[3] = slot[2];
        slot[2] = {c, d};
      } else if (d < slot[3].distance) {
        slot[3] = {c, d};
      }
    }
  }
  // The target has neighbours on one side only, so there is nothing to blend and the nearest is
  // used as it is. With neither, as for a NaN focal length, there is no result.
  if (!slot[1].data || !slot[2].data) {
    const auto* only = slot[1].data ? slot[1].data : slot[2].data;
    if (!only) return std::nullopt;
    return std::pair{only->model, only->coefficients};
  }
  const float d1 = slot[1].distance, d2 = slot[2].distance;
  // For a target of 35 between 24 and 70, d1 = -11 and d2 = 35, so t = 11 / 46 ≈ 0.24.
  const float t = d2 - d1 == 0 ? 0.0f : -d1 / (d2 - d1);
  const float t2 = t * t, t3 = t2 * t;
  const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
  const auto& c1 = slot[1].data->coefficients;
  const auto& c2 = slot[2].data->coefficients;
  const std::size_t n = std::max(c1.size(), c2.size());
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto at = [&](const SplinePoint& p, std::size_t i, float missing) {
    return p.data && i < p.data->coefficients.size() ? p.data->coefficients[i] : missing;
  };
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float y1 = at(slot[1], i, 0), y2 = at(slot[2], i, 0);
    // Infinity marks an absent outer neighbour or one whose list is too short, which selects the
    // one-sided tangent below. An absent inner coefficient counts as 0 instead.
    const float y0 = at(slot[0], i, inf), y3 = at(slot[3], i, inf);
    std::array<float, 5> s{slot[0].data ? slot[0].data->focalLength : nan, slot[1].data->focalLength,
                           slot[2].data->focalLength, slot[3].data ? slot[3].data->focalLength : nan, focalLength};
    rule(model, i, s);
    const float y1s = y1 * s[1], y2s = y2 * s[2];
    const float y0s = y0 == inf ? inf : y0 * s[0];
    const float y3s = y3 == inf ? inf : y3 * s[3];
    const float m1 = y0s == inf ? y2s - y1s : (y2s - y0s) * 0.5f;
    const float m2 = y3s == inf ? y2s - y1s : (y3s - y1s) * 0.5f;
    // With only 20 and 40 calibrated as 0.1 and 0.2 under a focal length scale, a target of 30 has
    // y1s = 2, y2s = 8, both tangents 6 and t = 0.5. The sum is 1 + 0.75 + 4 - 0.75 = 5, and 5 /
    // 30 ≈ 0.167.
    out[i] = (h00 * y1s + h10 * m1 + h01 * y2s + h11 * m2) / s[4];
  }
  return std::pair{model, std::move(out)};
}

}  // namespace

DistortionModel distortionModelNamed(std::string_view name) { return modelNamed<DistortionModel>(name); }
TCAModel tcaModelNamed(std::string_view name) { return modelNamed<TCAModel>(name); }
VignettingModel vignettingModelNamed(std::string_view name) { return modelNamed<VignettingModel>(name); }

// For 6000 × 4000 the corner is (1.5, 1) with r² = 3.25. Under poly3 with k = 0.02 it stretches by
// 1 - 0.02 + 0.065 = 1.045, more than any edge midpoint, giving about 1.050. With k = -0.02 no
// point moves outward, so the maximum stays 1 and the result is 1.005.
float CoordinateSystem::scalingFactor(DistortionModel model, const std::vector<float>& k) const {
  if (model == DistortionModel::none || k.empty()) return 1.0f;
  const float half = std::min(imageWidth, imageHeight) * 0.5f;
  const float ex = imageWidth * 0.5f / half, ey = imageHeight * 0.5f / half;
  const std::array<std::array<float, 2>, 8> points{
      {{ex, ey}, {ex, -ey}, {-ex, ey}, {-ex, -ey}, {ex, 0}, {-ex, 0}, {0, ey}, {0, -ey}}};
  float maximum = 1.0f;
  for (const auto& [x, y] : points) {
    const float r2 = x * x + y * y, r = std::sqrt(r2);
    if (r < 0.001f) continue;
    float mx = x, my = y;
    switch (model) {
      case DistortionModel::poly3: {
        const float f = 1 - k[0] + k[0] * r2;
        mx = x * f, my = y * f;
        break;
      }
      case DistortionModel::poly5:
        // The lists from forShot arrive here before padding, so the length is checked; a list that
        // is too short leaves the point unmoved.
        if (k.size() >= 2) {
          const float f = 1 + k[0] * r2 + k[1] * r2 * r2;
          mx = x * f, my = y * f;
        }
        break;
      case DistortionModel::ptlens:
        if (k.size() >= 3) {
          const float f = k[0] * r2 * r + k[1] * r2 + k[2] * r + 1 - k[0] - k[1] - k[2];
          mx = x * f, my = y * f;
        }
        break;
      case DistortionModel::acm:
        if (k.size() >= 5) {
          const float radial = 1 + k[0] * r2 + k[1] * r2 * r2 + k[2] * r2 * r2 * r2 + 2 * (k[3] * y + k[4] * x);
          mx = x * radial + k[4] * r2;
          my = y * radial + k[3] * r2;
        }
        break;
      case DistortionModel::none:
        break;
    }
    const float mapped = std::sqrt(mx * mx + my * my);
    if (mapped > 0.001f && mapped / r >= maximum) maximum = mapped / r;
  }
  return maximum * 1.005f;
}

LensfunRenderParameters::LensfunRenderParameters(DistortionModel distortionModel, std::vector<float> distortionCoeffs,
                                                 TCAModel tcaModel, std::vector<float> tcaCoeffs,
                                                 VignettingModel vignettingModel, std::vector<float> vignettingCoeffs,
                                                 float scalingFactor)
    : distortionModel(distortionModel),
      distortionCoeffs(normalised(std::move(distortionCoeffs), kDistortionCount)),
      tcaModel(tcaModel),
      tcaCoeffs(normalised(std::move(tcaCoeffs), kTCACount)),
      vignettingModel(vignettingModel),
      vignettingCoeffs(normalised(std::move(vignettingCoeffs), kVignettingCount)),
      scalingFactor(scalingFactor) {}

LensfunRenderParameters LensfunRenderParameters::forShot(const Lens& lens, std::int64_t imageWidth,
                                                         std::int64_t imageHeight, float cropFactor, float focalLength,
                                                         float aperture, float focusDistance) {
  const CoordinateSystem coordinates(static_cast<float>(imageWidth), static_cast<float>(imageHeight), cropFactor);
  DistortionModel dModel = DistortionModel::none;
  std::vector<float> dCoeffs;
  if (auto d = interpolateDistortion(lens, cropFactor, focalLength)) {
    dModel = distortionModelNamed(d->first);
    dCoeffs = std::move(d->second);
  }
  TCAModel tModel = TCAModel::none;
  std::vector<float> tCoeffs;
  if (auto t = interpolateTCA(lens, cropFactor, focalLength)) {
    tModel = tcaModelNamed(t->first);
    tCoeffs = std::move(t->second);
  }
  VignettingModel vModel = VignettingModel::none;
  std::vector<float> vCoeffs;
  if (auto v = interpolateVignetting(lens, cropFactor, focalLength, aperture, focusDistance)) {
    vModel = vignettingModelNamed(v->first);
    vCoeffs = std::move(v->second);
  }
  // Must be computed before the return below, which moves dCoeffs away.
  const float scale = coordinates.scalingFactor(dModel, dCoeffs);
  return {dModel, std::move(dCoeffs), tModel, std::move(tCoeffs), vModel, std::move(vCoeffs), scale};
}

// The empty lists pass through the constructor and come out as zeros of full length. Without
// distortion the zoom must be 1, because it was derived from the distortion alone.
LensfunRenderParameters LensfunRenderParameters::applying(const LensfunRenderOptions& o) const {
  return {o.enableDistortion ? distortionModel : DistortionModel::none,
          o.enableDistortion ? distortionCoeffs : std::vector<float>{},
          o.enableTCA ? tcaModel : TCAModel::none,
          o.enableTCA ? tcaCoeffs : std::vector<float>{},
          o.enableVignetting ? vignettingModel : VignettingModel::none,
          o.enableVignetting ? vignettingCoeffs : std::vector<float>{},
          o.enableDistortion && o.enableAutoScaling ? scalingFactor : 1.0f};
}

LensfunInterpolation interpolateDistortion(const Lens& lens, float cropFactor, float focalLength) {
  return interpolateSpline(lens, cropFactor, focalLength, LensfunCalibrationType::distortion, &distortionScale);
}

LensfunInterpolation interpolateTCA(const Lens& lens, float cropFactor, float focalLength) {
  return interpolateSpline(lens, cropFactor, focalLength, LensfunCalibrationType::tca, &tcaScale);
}

LensfunInterpolation interpolateVignetting(const Lens& lens, float cropFactor, float focalLength, float aperture,
                                           float focusDistance) {
  const auto* set = chooseSet(lens, cropFactor, LensfunCalibrationType::vignetting);
  if (!set) return std::nullopt;
  std::vector<const LensfunCalibration*> list;
  for (const auto& c : set->calibrations)
    if (c.type == LensfunCalibrationType::vignetting) list.push_back(&c);
  const std::string& model = list.front()->model;
  const int mode = model == "pa" ? 1 : model == "acm" ? 2 : 0;
  // Weights for blending the j-th coefficient: 1/f² , 1/f⁴, 1/f⁶ for acm, none for pa, and the
  // focal length for other models. The same function undoes the scaling at the target.
  auto scale = [mode](std::size_t j, float f) {
    if (mode == 2) return 1.0f / std::pow(f, static_cast<float>(2 * j + 2));
    if (mode == 1) return 1.0f;
    return f;
  };
  std::vector<float> sum;
  float totalWeight = 0, smallest = FLT_MAX;
  for (const auto* c : list) {
    if (c->model != model) continue;
    // A calibration that names no aperture or focus distance takes the shot's own, so that axis
    // adds nothing to its distance.
    const float a = c->aperture.value_or(aperture);
    const float f = c->focusDistance.value_or(focusDistance);
    const float x = c->focalLength / 100.0f, y = focalLength / 100.0f, m = std::max(x, y);
    // Relative to the longer focal length, so the division by 100 cancels: 24 against 30 gives
    // 0.06 / 0.30 = 0.2.
    const float df = m > 0 ? (y - x) / m : 0.0f;
    const float da = 4.0f / aperture - 4.0f / a;
    const float dd = 0.1f / focusDistance - 0.1f / f;
    const float distance = std::sqrt(dd * dd + da * da + df * df);
    // Practically the same settings: use the calibration directly, before the power below can grow
    // huge or divide by zero.
    if (distance < 0.0001f) return std::pair{c->model, c->coefficients};
    smallest = std::min(smallest, distance);
    // Twice the distance weighs 2^3.5 ≈ 11.3 times less.
    const float w = std::abs(1.0f / std::pow(distance, 3.5f));
    // The sum grows to the longest list. A shorter one counts as zero in the extra entries, since
    // its weight still enters the total.
    if (sum.size() < c->coefficients.size()) sum.resize(c->coefficients.size(), 0.0f);
    for (std::size_t j = 0; j < c->coefficients.size(); ++j) sum[j] += w * c->coefficients[j] * scale(j, c->focalLength);
    totalWeight += w;
  }
  if (smallest > 1) return std::nullopt;
  // The negated comparison also rejects a NaN total weight.
  if (!(totalWeight > 0) || !(smallest < FLT_MAX)) return std::nullopt;
  for (std::size_t j = 0; j < sum.size(); ++j) sum[j] = sum[j] / totalWeight / scale(j, focalLength);
  return std::pair{model, std::move(sum)};
}

}  // namespace pelora
