// The grading pass on SIMD vectors; the maths and the equality with the
// scalar form are described in RAWGradingRows.h.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "RAWImageGrading/RAWGradingRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include <cstring>

#include "RAWImageGrading/RAWGradingRows.h"

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

// std::max(a, b) and std::min(a, b): `a` on ties and when either is NaN.
HWY_INLINE VF MaxOf(VF a, VF b) { return hn::IfThenElse(hn::Lt(a, b), b, a); }
HWY_INLINE VF MinOf(VF a, VF b) { return hn::IfThenElse(hn::Lt(b, a), b, a); }

// The settings as vectors, made once per call.
struct Constants {
  VF gain[3], balance[3], matrix[9];
  VF one, white, exposure, saturation, lumaR, lumaG, lumaB;

  Constants(DF d, const raw_grading::RowSettings& s) {
    for (int c = 0; c < 3; ++c) {
      gain[c] = hn::Set(d, s.gains[c]);
      balance[c] = hn::Set(d, s.balance[c]);
    }
    for (int i = 0; i < 9; ++i) matrix[i] = hn::Set(d, s.matrix[i]);
    one = hn::Set(d, 1.0f);
    white = hn::Set(d, s.white);
    exposure = hn::Set(d, s.exposureGain);
    saturation = hn::Set(d, s.saturation);
    lumaR = hn::Set(d, 0.2126f);
    lumaG = hn::Set(d, 0.7152f);
    lumaB = hn::Set(d, 0.0722f);
  }
};

// fixClip on one vector of camera values (v in, balanced values out).
HWY_INLINE void FixClip(DF d, const Constants& k, bool applyGains, VF v[3]) {
  const auto c0 = hn::Ge(v[0], k.one), c1 = hn::Ge(v[1], k.one), c2 = hn::Ge(v[2], k.one);
  if (hn::AllFalse(d, hn::Or(hn::Or(c0, c1), c2))) {
    if (applyGains)
      for (int c = 0; c < 3; ++c) v[c] = hn::Mul(k.gain[c], v[c]);
    return;
  }
  const hn::Mask<DF> clipped[3] = {c0, c1, c2};
  VF b[3], q[3];
  for (int c = 0; c < 3; ++c) {
    b[c] = hn::Mul(k.gain[c], v[c]);
    q[c] = hn::Div(b[c], k.balance[c]);
  }
  // L = max over the unclipped channels of b_c / H_c, in channel order, and
  // the same over every channel for pixels with none unclipped.
  auto anyUnclipped = hn::Not(clipped[0]);
  VF level = hn::IfThenElseZero(anyUnclipped, q[0]);
  VF levelOfAll = q[0];
  for (int c = 1; c < 3; ++c) {
    const auto unclipped = hn::Not(clipped[c]);
    level = hn::IfThenElse(unclipped, hn::IfThenElse(anyUnclipped, MaxOf(level, q[c]), q[c]), level);
    anyUnclipped = hn::Or(anyUnclipped, unclipped);
    levelOfAll = MaxOf(levelOfAll, q[c]);
  }
  level = hn::IfThenElse(anyUnclipped, level, levelOfAll);
  for (int c = 0; c < 3; ++c)
    v[c] = hn::IfThenElse(clipped[c], MaxOf(b[c], hn::Mul(level, k.balance[c])), b[c]);
}

HWY_INLINE void GradeVector(DF d, const raw_grading::RowSettings& s, const Constants& k, VF v[3]) {
  if (s.mode == 2) {
    FixClip(d, k, s.applyGains, v);
  } else if (s.applyGains) {
    for (int c = 0; c < 3; ++c) v[c] = hn::Mul(v[c], k.gain[c]);
  }
  if (s.mode == 1)
    for (int c = 0; c < 3; ++c) v[c] = MinOf(v[c], k.white);
  if (s.applyMatrix) {
    const VF r = v[0], g = v[1], b = v[2];
    for (int row = 0; row < 3; ++row) {
      const VF* m = &k.matrix[row * 3];
      v[row] = hn::Add(hn::Add(hn::Mul(m[0], r), hn::Mul(m[1], g)), hn::Mul(m[2], b));
    }
  }
  if (s.exposes)
    for (int c = 0; c < 3; ++c) v[c] = hn::Mul(v[c], k.exposure);
  if (s.saturates) {
    const VF y = hn::Add(hn::Add(hn::Mul(k.lumaR, v[0]), hn::Mul(k.lumaG, v[1])), hn::Mul(k.lumaB, v[2]));
    for (int c = 0; c < 3; ++c) v[c] = hn::Add(y, hn::Mul(k.saturation, hn::Sub(v[c], y)));
  }
}

void GradeRows(const raw_grading::RowSettings& settings, float* HWY_RESTRICT r, float* HWY_RESTRICT g,
               float* HWY_RESTRICT b, size_t count) {
  const DF d;
  const size_t N = hn::Lanes(d);
  const Constants k(d, settings);
  float* planes[3] = {r, g, b};
  size_t i = 0;
  for (; i + N <= count; i += N) {
    VF v[3];
    for (int c = 0; c < 3; ++c) v[c] = hn::LoadU(d, planes[c] + i);
    GradeVector(d, settings, k, v);
    for (int c = 0; c < 3; ++c) hn::StoreU(v[c], d, planes[c] + i);
  }
  if (i == count) return;
  // The last partial vector, through copies so nothing past the row is read
  // or written.
  const size_t rest = count - i;
  HWY_ALIGN float lanes[3][hn::MaxLanes(d)] = {};
  VF v[3];
  for (int c = 0; c < 3; ++c) {
    std::memcpy(lanes[c], planes[c] + i, rest * sizeof(float));
    v[c] = hn::Load(d, lanes[c]);
  }
  GradeVector(d, settings, k, v);
  for (int c = 0; c < 3; ++c) {
    hn::Store(v[c], d, lanes[c]);
    std::memcpy(planes[c] + i, lanes[c], rest * sizeof(float));
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora {
HWY_EXPORT(GradeRows);

namespace raw_grading {
void gradeRows(const RowSettings& settings, float* r, float* g, float* b, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(GradeRows)(settings, r, g, b, count);
}
}  // namespace raw_grading
}  // namespace pelora
#endif
