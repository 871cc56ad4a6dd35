#include "ImageEngine/ICCShaper.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ImageEngine/ColorMath.h"
#include "ImageEngine/RowOperations.h"

namespace pelora::engine {

namespace {

// Table steps over 0…1: a multiple of 255, so that every 8-bit code (the
// source of nearly every profiled image) falls on an entry, which holds
// lcms2's own value of the curve there.
constexpr std::size_t kSteps = 255 * 16;

// A matrix this close to the identity is the identity: a profile of the
// working space itself, which must pass values through unchanged (lcms2's
// own result differs from them by the rounding of the profile's colorants
// to 16 fraction bits, up to 2.5e-5 in an entry).
constexpr double kIdentity = 5e-5;

// Planes of floats in one 64-byte aligned block, padded as rows are.
struct Planes {
  explicit Planes(std::size_t pixels)
      : count((pixels + kRowPadding - 1) / kRowPadding * kRowPadding),
        block(static_cast<float*>(std::aligned_alloc(64, 4 * count * sizeof(float)))) {
    std::fill(block, block + 4 * count, 0.0f);
  }
  ~Planes() { std::free(block); }
  Planes(const Planes&) = delete;
  Planes& operator=(const Planes&) = delete;
  PlanarRow row() const { return {block, block + count, block + 2 * count, block + 3 * count, count}; }
  std::size_t count;
  float* block;
};

// Runs the lcms2 transform over `in` (grey: its r plane) into `out`.
void transform(cmsHTRANSFORM transform, const Planes& in, const Planes& out, bool gray) {
  const auto stride = static_cast<cmsUInt32Number>(in.count * sizeof(float));
  cmsDoTransformLineStride(transform, in.block, out.block, static_cast<cmsUInt32Number>(in.count), 1, 0, 0,
                           gray ? 0 : stride, stride);
}

}  // namespace

ICCShaper::~ICCShaper() {
  for (Curve& curve : curves_)
    if (curve.toneCurve != nullptr) cmsFreeToneCurve(static_cast<cmsToneCurve*>(curve.toneCurve));
}

std::unique_ptr<const ICCShaper> ICCShaper::make(void* profileHandle, void* transformHandle, bool gray) {
  auto* profile = static_cast<cmsHPROFILE>(profileHandle);
  auto* lcmsTransform = static_cast<cmsHTRANSFORM>(transformHandle);
  if (profile == nullptr || lcmsTransform == nullptr) return nullptr;
  // A profile with lookup tables for the intent is converted through them,
  // not through its matrix and curves.
  if (!cmsIsMatrixShaper(profile) || cmsIsCLUT(profile, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_INPUT)) {
    return nullptr;
  }
  std::unique_ptr<ICCShaper> shaper(new ICCShaper());
  shaper->gray_ = gray;
  const cmsTagSignature tags[3] = {gray ? cmsSigGrayTRCTag : cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  const int channels = gray ? 1 : 3;
  for (int c = 0; c < channels; ++c) {
    const auto* tone = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tags[c]));
    if (tone == nullptr) return nullptr;
    Curve& curve = shaper->curves_[static_cast<std::size_t>(c)];
    curve.toneCurve = cmsDupToneCurve(tone);
    if (curve.toneCurve == nullptr) return nullptr;
    if (cmsIsToneCurveLinear(tone)) continue;
    curve.table.resize(kSteps + 2);
    for (std::size_t i = 0; i <= kSteps; ++i) {
      curve.table[i] = cmsEvalToneCurveFloat(tone, static_cast<cmsFloat32Number>(static_cast<double>(i) / kSteps));
    }
    curve.table[kSteps + 1] = curve.table[kSteps];
  }
  auto curveAt = [&](int c, float x) {
    return cmsEvalToneCurveFloat(static_cast<const cmsToneCurve*>(shaper->curves_[static_cast<std::size_t>(c)].toneCurve), x);
  };

  // The matrix, from what the transform makes of the unit vectors: with the
  // curves' values X there (a column per vector) and the results Y, M = Y X⁻¹.
  // For grey, the colour of the curve's value 1.
  {
    Planes in(4), out(4);
    const PlanarRow i = in.row(), o = out.row();
    if (gray) {
      i.r[0] = 0, i.r[1] = 1;
    } else {
      for (int k = 0; k < 3; ++k) (k == 0 ? i.r : k == 1 ? i.g : i.b)[k + 1] = 1;
    }
    transform(lcmsTransform, in, out, gray);
    if (gray) {
      const double scale = curveAt(0, 1) - curveAt(0, 0);
      if (!(std::fabs(scale) > 1e-6)) return nullptr;
      shaper->matrix_ = {static_cast<float>((o.r[1] - o.r[0]) / scale), 0, 0,
                         static_cast<float>((o.g[1] - o.g[0]) / scale), 0, 0,
                         static_cast<float>((o.b[1] - o.b[0]) / scale), 0, 0};
      shaper->identity_ = std::fabs(shaper->matrix_[0] - 1) < kIdentity &&
                          std::fabs(shaper->matrix_[3] - 1) < kIdentity && std::fabs(shaper->matrix_[6] - 1) < kIdentity;
    } else {
      Matrix3 x{}, y{};
      for (int row = 0; row < 3; ++row) {
        const float* plane = row == 0 ? o.r : row == 1 ? o.g : o.b;
        for (int column = 0; column < 3; ++column) {
          x[3 * row + column] = curveAt(row, row == column ? 1.0f : 0.0f);
          y[3 * row + column] = plane[column + 1];
        }
      }
      const Matrix3 xInverse = inverse(x);
      if (!std::all_of(xInverse.begin(), xInverse.end(), [](double v) { return std::isfinite(v); })) return nullptr;
      const Matrix3 m = multiply(y, xInverse);
      bool identity = true;
      for (int k = 0; k < 9; ++k) {
        shaper->matrix_[k] = static_cast<float>(m[k]);
        identity = identity && std::fabs(m[k] - (k % 4 == 0 ? 1 : 0)) < kIdentity;
      }
      shaper->identity_ = identity;
    }
  }

  // The tables stand in for the transform only where they agree with it.
  constexpr int kLattice = 17;
  const std::size_t pixels = gray ? 256 : kLattice * kLattice * kLattice;
  Planes in(pixels), expected(pixels), ours(pixels);
  const PlanarRow i = in.row();
  for (std::size_t p = 0; p < pixels; ++p) {
    if (gray) {
      i.r[p] = static_cast<float>(p) / 255;
    } else {
      i.r[p] = static_cast<float>(p % kLattice) / (kLattice - 1);
      i.g[p] = static_cast<float>(p / kLattice % kLattice) / (kLattice - 1);
      i.b[p] = static_cast<float>(p / (kLattice * kLattice)) / (kLattice - 1);
    }
  }
  transform(lcmsTransform, in, expected, gray);
  std::memcpy(ours.block, in.block, 4 * in.count * sizeof(float));
  shaper->apply(ours.row());
  const PlanarRow e = expected.row(), a = ours.row();
  for (std::size_t p = 0; p < pixels; ++p) {
    for (const auto& [x, y] : {std::pair{e.r[p], a.r[p]}, std::pair{e.g[p], a.g[p]}, std::pair{e.b[p], a.b[p]}}) {
      if (!(std::fabs(x - y) <= kICCShaperTolerance)) return nullptr;
    }
  }
  return shaper;
}

void ICCShaper::applyCurve(const Curve& curve, float* values, std::size_t count) const {
  if (curve.table.empty()) return;
  const float* table = curve.table.data();
  const auto* tone = static_cast<const cmsToneCurve*>(curve.toneCurve);
  for (std::size_t k = 0; k < count; ++k) {
    const float x = values[k];
    if (x >= 0.0f && x <= 1.0f) {
      const float position = x * static_cast<float>(kSteps);
      const auto index = static_cast<std::size_t>(position);
      const float fraction = position - static_cast<float>(index);
      values[k] = table[index] + fraction * (table[index + 1] - table[index]);
    } else {
      // Beyond the table (and NaN): the curve itself, as lcms2 evaluates it.
      values[k] = cmsEvalToneCurveFloat(tone, x);
    }
  }
}

void ICCShaper::apply(const PlanarRow& row) const {
  if (gray_) {
    applyCurve(curves_[0], row.r, row.count);
    if (identity_) {
      std::copy(row.r, row.r + row.count, row.g);
      std::copy(row.r, row.r + row.count, row.b);
      return;
    }
    const float mr = matrix_[0], mg = matrix_[3], mb = matrix_[6];
    for (std::size_t k = 0; k < row.count; ++k) {
      const float v = row.r[k];
      row.r[k] = mr * v;
      row.g[k] = mg * v;
      row.b[k] = mb * v;
    }
    return;
  }
  applyCurve(curves_[0], row.r, row.count);
  applyCurve(curves_[1], row.g, row.count);
  applyCurve(curves_[2], row.b, row.count);
  if (!identity_) rows::applyMatrix3(row, matrix_);
}

}  // namespace pelora::engine
