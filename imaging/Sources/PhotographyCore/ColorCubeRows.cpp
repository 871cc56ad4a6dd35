// SIMD rows of the colour cube's trilinear lookup (ColorCube.h), compiled
// once per SIMD target and without contraction: every lane runs the scalar
// lookup's very operations, so a row gets its bits exactly.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "PhotographyCore/ColorCubeRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The cell and fraction of a block of values along one axis of n samples,
// as the scalar lookup finds them: t = x·(n − 1), NaN as 0, clamped to
// 0…n − 1 unless extrapolating a finite t; the cell the integer part of t
// (0 for t ≤ 0), at most n − 2; the fraction t less the cell.
template <class D>
HWY_INLINE void Locate(D d, hn::Vec<D> x, int n, bool extrapolate, hn::Vec<hn::RebindToSigned<D>>& cell,
                       hn::Vec<D>& fraction) {
  const hn::RebindToSigned<D> di;
  const auto last = hn::Set(d, static_cast<float>(n - 1));
  const auto zero = hn::Zero(d);
  auto t = hn::Mul(x, last);
  t = hn::IfThenElse(hn::IsNaN(t), zero, t);
  const auto clamped = hn::IfThenElse(hn::Lt(t, zero), zero, hn::IfThenElse(hn::Gt(t, last), last, t));
  if (extrapolate) {
    t = hn::IfThenElse(hn::Le(hn::Abs(t), hn::Set(d, 3.0e38f)), t, clamped);
  } else {
    t = clamped;
  }
  const auto below = hn::IfThenElse(hn::Lt(t, last), t, last);
  auto i0 = hn::IfThenZeroElse(hn::RebindMask(di, hn::Le(t, zero)), hn::ConvertTo(di, below));
  i0 = hn::Min(i0, hn::Set(di, n - 2));
  cell = i0;
  fraction = hn::Sub(t, hn::ConvertTo(d, i0));
}

// The four channels of one pixel from the eight corners of its cell (at p),
// in one vector of four (or, on the scalar target, one channel at a time).
template <class D4>
HWY_INLINE void Interpolate(D4 d4, const float* p, int sg, int sb, float fr, float fg, float fb, float* out) {
  const auto wr = hn::Set(d4, fr), wg = hn::Set(d4, fg), wb = hn::Set(d4, fb);
  const auto lerp = [](auto low, auto high, auto w) { return hn::Add(low, hn::Mul(hn::Sub(high, low), w)); };
  const auto c00 = lerp(hn::LoadU(d4, p), hn::LoadU(d4, p + 4), wr);
  const auto c10 = lerp(hn::LoadU(d4, p + sg), hn::LoadU(d4, p + sg + 4), wr);
  const auto c01 = lerp(hn::LoadU(d4, p + sb), hn::LoadU(d4, p + sb + 4), wr);
  const auto c11 = lerp(hn::LoadU(d4, p + sb + sg), hn::LoadU(d4, p + sb + sg + 4), wr);
  const auto c0 = lerp(c00, c10, wg);
  const auto c1 = lerp(c01, c11, wg);
  hn::StoreU(lerp(c0, c1, wb), d4, out);
}

#if HWY_TARGET != HWY_SCALAR && HWY_MAX_BYTES >= 32
// Interpolate for two pixels (cells at a and b, their fractions at f·[0]
// and f·[1]), the first in the lower half of each vector and the second in
// the upper: the same operations on the same values, lane for lane.
HWY_INLINE void InterpolatePair(const float* HWY_RESTRICT entries, int32_t a, int32_t b, int sg, int sb,
                                const float* fr, const float* fg, const float* fb, float* out) {
  const hn::Full256<float> d8;
  const hn::Full128<float> d4;
  const auto both = [&](int offset) {
    return hn::Combine(d8, hn::LoadU(d4, entries + b + offset), hn::LoadU(d4, entries + a + offset));
  };
  const auto weights = [&](const float* f) { return hn::Combine(d8, hn::Set(d4, f[1]), hn::Set(d4, f[0])); };
  const auto wr = weights(fr), wg = weights(fg), wb = weights(fb);
  const auto lerp = [](auto low, auto high, auto w) { return hn::Add(low, hn::Mul(hn::Sub(high, low), w)); };
  const auto c00 = lerp(both(0), both(4), wr);
  const auto c10 = lerp(both(sg), both(sg + 4), wr);
  const auto c01 = lerp(both(sb), both(sb + 4), wr);
  const auto c11 = lerp(both(sb + sg), both(sb + sg + 4), wr);
  hn::StoreU(lerp(lerp(c00, c10, wg), lerp(c01, c11, wg), wb), d8, out);
}
#endif

// Each pixel of the row looked up in the cube of dimension n (entries: n³
// pixels of four floats, red index fastest): red, green and blue replaced,
// alpha multiplied by the table's unless `opaque`.
void CubeRow(const float* HWY_RESTRICT entries, int n, bool extrapolate, bool opaque, float* HWY_RESTRICT r,
             float* HWY_RESTRICT g, float* HWY_RESTRICT b, float* HWY_RESTRICT a, size_t count) {
  const hn::ScalableTag<float> d;
  const hn::RebindToSigned<decltype(d)> di;
  const size_t N = hn::Lanes(d);
  const int sg = 4 * n, sb = sg * n;
  HWY_ALIGN int32_t cells[hn::MaxLanes(d)];
  HWY_ALIGN float fr[hn::MaxLanes(d)], fg[hn::MaxLanes(d)], fb[hn::MaxLanes(d)];
  HWY_ALIGN float out[4 * hn::MaxLanes(d)];
  for (size_t i = 0; i < count; i += N) {
    const size_t block = std::min(N, count - i);
    const bool full = block == N;
    HWY_ALIGN float xr[hn::MaxLanes(d)] = {}, xg[hn::MaxLanes(d)] = {}, xb[hn::MaxLanes(d)] = {};
    if (!full) {
      std::copy(r + i, r + i + block, xr);
      std::copy(g + i, g + i + block, xg);
      std::copy(b + i, b + i + block, xb);
    }
    hn::Vec<decltype(di)> cr, cg, cb;
    hn::Vec<decltype(d)> vr, vg, vb;
    Locate(d, full ? hn::LoadU(d, r + i) : hn::Load(d, xr), n, extrapolate, cr, vr);
    Locate(d, full ? hn::LoadU(d, g + i) : hn::Load(d, xg), n, extrapolate, cg, vg);
    Locate(d, full ? hn::LoadU(d, b + i) : hn::Load(d, xb), n, extrapolate, cb, vb);
    hn::Store(hn::Add(hn::Add(hn::Mul(cr, hn::Set(di, 4)), hn::Mul(cg, hn::Set(di, sg))), hn::Mul(cb, hn::Set(di, sb))),
              di, cells);
    hn::Store(vr, d, fr);
    hn::Store(vg, d, fg);
    hn::Store(vb, d, fb);
#if HWY_TARGET == HWY_SCALAR
    for (size_t k = 0; k < block; ++k) {
      const hn::CappedTag<float, 1> d1;
      for (int c = 0; c < 4; ++c) Interpolate(d1, entries + cells[k] + c, sg, sb, fr[k], fg[k], fb[k], out + 4 * k + c);
    }
#elif HWY_MAX_BYTES >= 32
    // Two pixels at once, one in each half of a vector of eight.
    size_t k = 0;
    for (; k + 2 <= block; k += 2) InterpolatePair(entries, cells[k], cells[k + 1], sg, sb, fr + k, fg + k, fb + k, out + 4 * k);
    if (k < block) Interpolate(hn::Full128<float>(), entries + cells[k], sg, sb, fr[k], fg[k], fb[k], out + 4 * k);
#else
    for (size_t k = 0; k < block; ++k)
      Interpolate(hn::Full128<float>(), entries + cells[k], sg, sb, fr[k], fg[k], fb[k], out + 4 * k);
#endif
#if HWY_TARGET != HWY_SCALAR
    if (full) {
      // The interpolated pixels back into the planes, a vector each.
      hn::Vec<decltype(d)> outR, outG, outB, outA;
      hn::LoadInterleaved4(d, out, outR, outG, outB, outA);
      hn::StoreU(outR, d, r + i);
      hn::StoreU(outG, d, g + i);
      hn::StoreU(outB, d, b + i);
      if (!opaque) hn::StoreU(hn::Mul(hn::LoadU(d, a + i), outA), d, a + i);
      continue;
    }
#endif
    for (size_t k = 0; k < block; ++k) {
      r[i + k] = out[4 * k];
      g[i + k] = out[4 * k + 1];
      b[i + k] = out[4 * k + 2];
      if (!opaque) a[i + k] *= out[4 * k + 3];
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "PhotographyCore/ColorCube.h"

namespace pelora {
HWY_EXPORT(CubeRow);

void colorCubeRow(const ColorCube& cube, bool extrapolate, bool opaque, const ColourRow& row) {
  HWY_DYNAMIC_DISPATCH(CubeRow)(cube.entries.data(), cube.dimension, extrapolate, opaque, row.r, row.g, row.b, row.a,
                                row.count);
}
}  // namespace pelora
#endif
