// Compiled once per SIMD target (foreach_target.h includes it again for
// each), without contraction: see ToolRows.h.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "EffectKernels/ToolRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include <cstdint>
#include <cstring>

#include "EffectKernels/ToolRows.h"

HWY_BEFORE_NAMESPACE();
namespace pelora::toolrows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

// Rows are padded to whole vectors (kRowPadding).
void DiffusionRow(const float* strengths, const PlanarRow& x, const PlanarRow& glow, const PlanarRow& out) {
  const D d;
  const size_t N = hn::Lanes(d);
  const V s0 = hn::Set(d, strengths[0]), s1 = hn::Set(d, strengths[1]), s2 = hn::Set(d, strengths[2]);
  // Strength 0 keeps the image, 1 gives the glow, and values between blend them linearly: x = 0.2,
  // g = 0.6 and s = 0.25 give 0.3.
  const auto mix = [](V xv, V g, V s) { return hn::Add(xv, hn::Mul(s, hn::Sub(g, xv))); };
  for (size_t i = 0; i < out.count; i += N) {
    hn::StoreU(mix(hn::LoadU(d, x.r + i), hn::LoadU(d, glow.r + i), s0), d, out.r + i);
    hn::StoreU(mix(hn::LoadU(d, x.g + i), hn::LoadU(d, glow.g + i), s1), d, out.g + i);
    hn::StoreU(mix(hn::LoadU(d, x.b + i), hn::LoadU(d, glow.b + i), s2), d, out.b + i);
    hn::StoreU(hn::LoadU(d, x.a + i), d, out.a + i);
  }
}

// Unlike DiffusionRow, this adds one shared amount to the three channels: the luminance of glow
// minus image, tinted by the strengths. A difference of 0.2 with strengths 1, 0.5 and 0 adds 0.2,
// 0.1 and 0. With clip set, pixels brighter than their glow are not darkened.
void HalationRow(const float* strengths, bool clip, const PlanarRow& x, const PlanarRow& glow, const PlanarRow& out) {
  const D d;
  const size_t N = hn::Lanes(d);
  const V s0 = hn::Set(d, strengths[0]), s1 = hn::Set(d, strengths[1]), s2 = hn::Set(d, strengths[2]);
  const V wr = hn::Set(d, 0.2126f), wg = hn::Set(d, 0.7152f), wb = hn::Set(d, 0.0722f), zero = hn::Zero(d);
  for (size_t i = 0; i < out.count; i += N) {
    const V r = hn::LoadU(d, x.r + i), g = hn::LoadU(d, x.g + i), b = hn::LoadU(d, x.b + i);
    V delta = hn::Add(hn::Add(hn::Mul(wr, hn::Sub(hn::LoadU(d, glow.r + i), r)),
                              hn::Mul(wg, hn::Sub(hn::LoadU(d, glow.g + i), g))),
                      hn::Mul(wb, hn::Sub(hn::LoadU(d, glow.b + i), b)));
    // max(d, 0) as the loop takes it: NaN stays NaN.
    if (clip) delta = hn::IfThenElse(hn::Lt(delta, zero), zero, delta);
    hn::StoreU(hn::Add(r, hn::Mul(s0, delta)), d, out.r + i);
    hn::StoreU(hn::Add(g, hn::Mul(s1, delta)), d, out.g + i);
    hn::StoreU(hn::Add(b, hn::Mul(s2, delta)), d, out.b + i);
    hn::StoreU(hn::LoadU(d, x.a + i), d, out.a + i);
  }
}

void SharpenRow(float power, float threshold, const PlanarRow& blurred, const PlanarRow& x, const PlanarRow& out) {
  const D d;
  const size_t N = hn::Lanes(d);
  const V p = hn::Set(d, power), o = hn::Set(d, threshold), zero = hn::Zero(d);
  // With p = 1 and o = 0.05, a difference of 0.1 adds 0.1 · 0.1 / 0.15 ≈ 0.067, while one of 0.01
  // adds only about 0.0017. Taking the absolute value of one factor keeps the sign of the
  // difference.
  const auto one = [&](V xv, V bv) {
    const V delta = hn::Sub(xv, bv);
    const V m = hn::Abs(delta);
    const V denominator = hn::Add(m, o);
    // Lanes where m + o is not above 0 (NaN included) keep x; their
    // quotient is not used.
    const V sharpened = hn::Add(xv, hn::Div(hn::Mul(hn::Mul(p, delta), m), denominator));
    // Flat areas with o = 0 land here: 0 / 0 is NaN in the unused quotient, and the pixel keeps
    // its value.
    return hn::IfThenElse(hn::Gt(denominator, zero), sharpened, xv);
  };
  for (size_t i = 0; i < out.count; i += N) {
    hn::StoreU(one(hn::LoadU(d, x.r + i), hn::LoadU(d, blurred.r + i)), d, out.r + i);
    hn::StoreU(one(hn::LoadU(d, x.g + i), hn::LoadU(d, blurred.g + i)), d, out.g + i);
    hn::StoreU(one(hn::LoadU(d, x.b + i), hn::LoadU(d, blurred.b + i)), d, out.b + i);
    hn::StoreU(hn::LoadU(d, x.a + i), d, out.a + i);
  }
}

// Gives the vignette weight of count pixels starting at column x, in a row whose vertical offset
// dy is already in the shape's units. Each pixel centre is rotated into the shape's axes, turned
// into a signed distance from a rounded box, and that distance is looked up in a table with linear
// interpolation. k must not overlap the table, and exactly count floats are written to it.
void VignetteWeights(const VignetteCircle& c, double dy, std::int64_t x, size_t count, float* HWY_RESTRICT k) {
#if HWY_TARGET == HWY_SCALAR
  const hn::ScalableTag<double> dd;
#else
  // Doubles as wide as the floats of a vector of four.
  const hn::CappedTag<double, 4> dd;
#endif
  // Floats and 32-bit integers with as many lanes as the doubles, so that a table index and its
  // weight stay paired with their pixel.
  const hn::Rebind<float, decltype(dd)> df;
  const hn::Rebind<int32_t, decltype(dd)> di;
  using VD = hn::Vec<decltype(dd)>;
  const size_t N = hn::Lanes(dd);
  const VD zero = hn::Zero(dd);
  const VD centre = hn::Set(dd, c.centreX), unit = hn::Set(dd, c.inverseUnit), half = hn::Set(dd, 0.5);
  const VD cosR = hn::Set(dd, c.cosR), sinR = hn::Set(dd, c.sinR);
  // dy is constant along the row, so its share of the rotation is computed once.
  const VD sinDy = hn::Mul(sinR, hn::Set(dd, dy)), cosDy = hn::Mul(cosR, hn::Set(dd, dy));
  const VD cornerX = hn::Set(dd, c.cornerX), cornerY = hn::Set(dd, c.cornerY);
  const VD weightX = hn::Set(dd, c.weightX), weightY = hn::Set(dd, c.weightY), rho = hn::Set(dd, c.rho);
  const VD low = hn::Set(dd, c.low), scale = hn::Set(dd, c.scale), steps = hn::Set(dd, static_cast<double>(c.steps));
  HWY_ALIGN double offsets[hn::MaxLanes(dd)];
  for (size_t lane = 0; lane < N; ++lane) offsets[lane] = static_cast<double>(lane);
  const VD lanes = hn::Load(dd, offsets);
  HWY_ALIGN float last[hn::MaxLanes(df)];
  for (size_t i = 0; i < count; i += N) {
    // Positions are formed in double from the 64-bit column, so neighbouring pixels stay distinct
    // at columns where a float could no longer separate them.
    const VD px = hn::Add(hn::Set(dd, static_cast<double>(x + static_cast<std::int64_t>(i))), lanes);
    const VD dx = hn::Mul(hn::Sub(hn::Add(px, half), centre), unit);
    // The absolute values fold the four quadrants into one, so a single corner describes the whole
    // shape.
    const VD ux = hn::Abs(hn::Sub(hn::Mul(cosR, dx), sinDy));
    const VD uy = hn::Abs(hn::Add(hn::Mul(sinR, dx), cosDy));
    const VD qx = hn::Sub(ux, cornerX), qy = hn::Sub(uy, cornerY);
    // std::max(q, 0), std::max(qx, qy) and std::min(m, 0) as the kernel
    // takes them: NaN stays NaN.
    const VD ox = hn::IfThenElse(hn::Lt(qx, zero), zero, qx);
    const VD oy = hn::IfThenElse(hn::Lt(qy, zero), zero, qy);
    const VD larger = hn::IfThenElse(hn::Lt(qx, qy), qy, qx);
    const VD inner = hn::IfThenElse(hn::Lt(zero, larger), zero, larger);
    // Beyond the corner point the root measures the weighted distance to it; otherwise an excess
    // below 0 counts as 0. With both weights 1, qx = 0.3 and qy = 0.4 give 0.5, and rho = 0.2
    // leaves a distance of 0.3. Inside the box the root is 0 and inner supplies the negative part.
    const VD root = hn::Sqrt(hn::Add(hn::Mul(hn::Mul(ox, ox), weightX), hn::Mul(hn::Mul(oy, oy), weightY)));
    const VD distance = hn::Sub(hn::Add(inner, root), rho);
    VD t = hn::Mul(hn::Sub(distance, low), scale);
    // Keeps t within 0 to steps before it becomes an index; NaN fails the first comparison and
    // reads as 0. At t = steps the second gather reads values[steps + 1], so the table needs steps
    // + 2 entries.
    t = hn::IfThenElse(hn::Gt(t, zero), hn::IfThenElse(hn::Lt(t, steps), t, steps), zero);
    const auto index = hn::DemoteTo(di, t);  // t ≥ 0: truncation is the floor
    const auto f = hn::DemoteTo(df, hn::Sub(t, hn::PromoteTo(dd, index)));
    const auto v0 = hn::GatherIndex(df, c.values, index);
    const auto v1 = hn::GatherIndex(df, c.values + 1, index);
    const auto weight = hn::Add(v0, hn::Mul(hn::Sub(v1, v0), f));
    // Only the last pass can be partial. It goes through the aligned buffer because k has no room
    // promised beyond count.
    if (i + N <= count) {
      hn::StoreU(weight, df, k + i);
    } else {
      hn::Store(weight, df, last);
      std::memcpy(k + i, last, (count - i) * sizeof(float));
    }
  }
}

// The nearest half float of |v| ≤ 1 as a float: below 2⁻¹⁴ steps of 2⁻²⁴,
// above the significand cut to 10 bits, rounding to even.
template <class DF>
HWY_INLINE hn::Vec<DF> RoundedToHalf(DF d, hn::Vec<DF> v) {
  const hn::RebindToUnsigned<DF> du;
  const auto scale = hn::Set(d, 16777216.0f);
  // Multiplying by 2²⁴ makes one step of a small half float equal to 1, so Round, which takes ties
  // to the even integer, picks the nearest step.
  const auto small = hn::Div(hn::Round(hn::Mul(v, scale)), scale);
  auto bits = hn::BitCast(du, v);
  // The 13 dropped bits carry into the kept ones when they exceed half, or equal half with the
  // last kept bit odd. 1 + 2⁻¹¹ is a tie on an even bit and becomes 1; 1 + 3 · 2⁻¹¹ is a tie on an
  // odd bit and becomes 1 + 2⁻⁹. A carry out of the significand moves on into the exponent, which
  // is the right result.
  bits = hn::Add(bits, hn::Add(hn::Set(du, 0x0fffu), hn::And(hn::ShiftRight<13>(bits), hn::Set(du, 1u))));
  const auto normal = hn::BitCast(d, hn::And(bits, hn::Set(du, ~0x1fffu)));
  // Both roundings are computed for each lane and the magnitude chooses: 2⁻¹⁴ is the smallest
  // normal half float.
  return hn::IfThenElse(hn::Lt(hn::Abs(v), hn::Set(d, 6.103515625e-05f)), small, normal);
}

// Interpolates one row of noise between two lattice rows, low and high. Each holds three channel
// planes, stride floats apart. For pixel i, cells[i] is the lattice column to its left and
// eased[i] the weight of the column to its right; sy is the weight of the high row.
void GrainRow(const float* low, const float* high, size_t stride, const int32_t* cells, const float* eased, float sy,
              float* HWY_RESTRICT rgba, size_t count) {
  const D d;
  const hn::RebindToSigned<D> di;
  const size_t N = hn::Lanes(d);
  const V ySpan = hn::Set(d, sy), one = hn::Set(d, 1.0f);
  // The last pixels fill a vector from copies of their columns, written out
  // in part.
  HWY_ALIGN int32_t tailCells[hn::MaxLanes(d)] = {};
  // The zeros matter in tailCells: unused lanes then gather columns 0 and 1, which lie inside the
  // lattice row, and their results are dropped.
  HWY_ALIGN float tailEased[hn::MaxLanes(d)] = {};
  HWY_ALIGN float tail[4 * hn::MaxLanes(d)];
  for (size_t i = 0; i < count; i += N) {
    const bool whole = i + N <= count;
    if (!whole) {
      std::memcpy(tailCells, cells + i, (count - i) * sizeof(int32_t));
      std::memcpy(tailEased, eased + i, (count - i) * sizeof(float));
    }
    const auto n = whole ? hn::LoadU(di, cells + i) : hn::Load(di, tailCells);
    const V sx = whole ? hn::LoadU(d, eased + i) : hn::Load(d, tailEased);
    V channels[3];
    for (size_t c = 0; c < 3; ++c) {
      const float* l = low + c * stride;
      const float* h = high + c * stride;
      // Column n + 1 is read too, so each plane must reach one value past the largest cell index.
      const V l0 = hn::GatherIndex(d, l, n), l1 = hn::GatherIndex(d, l + 1, n);
      const V h0 = hn::GatherIndex(d, h, n), h1 = hn::GatherIndex(d, h + 1, n);
      // Corners 0.2 and 0.6 with sx = 0.25 give a bottom of 0.3; with a top of 0.5 and sy = 0.5
      // the channel is 0.4. Weights from 0 to 1 keep the blend within the range of its corners,
      // which RoundedToHalf relies on for its |v| ≤ 1.
      const V bottom = hn::Add(l0, hn::Mul(hn::Sub(l1, l0), sx));
      const V top = hn::Add(h0, hn::Mul(hn::Sub(h1, h0), sx));
      channels[c] = RoundedToHalf(d, hn::Add(bottom, hn::Mul(hn::Sub(top, bottom), ySpan)));
    }
    if (whole) {
      hn::StoreInterleaved4(channels[0], channels[1], channels[2], one, d, rgba + 4 * i);
    } else {
      hn::StoreInterleaved4(channels[0], channels[1], channels[2], one, d, tail);
      // Four floats per pixel: with count 10 and 8 lanes, the last pass copies 2 pixels, or 8
      // floats.
      std::memcpy(rgba + 4 * i, tail, 4 * (count - i) * sizeof(float));
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora::toolrows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora::toolrows {

// Each export builds the table of one function's per-target variants that HWY_DYNAMIC_DISPATCH
// selects from, so a new row function needs its own line here.
HWY_EXPORT(DiffusionRow);
HWY_EXPORT(HalationRow);
HWY_EXPORT(SharpenRow);
HWY_EXPORT(VignetteWeights);
HWY_EXPORT(GrainRow);

void diffusion(const float strengths[3], const PlanarRow& x, const PlanarRow& glow, const PlanarRow& out) {
  HWY_DYNAMIC_DISPATCH(DiffusionRow)(strengths, x, glow, out);
}
void halation(const float strengths[3], bool clip, const PlanarRow& x, const PlanarRow& glow, const PlanarRow& out) {
  HWY_DYNAMIC_DISPATCH(HalationRow)(strengths, clip, x, glow, out);
}
void sharpen(float power, float threshold, const PlanarRow& blurred, const PlanarRow& x, const PlanarRow& out) {
  HWY_DYNAMIC_DISPATCH(SharpenRow)(power, threshold, blurred, x, out);
}
void vignetteWeights(const VignetteCircle& c, double dy, std::int64_t x, std::size_t count, float* k) {
  HWY_DYNAMIC_DISPATCH(VignetteWeights)(c, dy, x, count, k);
}
// Output is interleaved RGBA rather than planes: exactly 4 · count floats are written, so rgba
// needs no padding, but it must not overlap the inputs.
void grainRow(const float* low, const float* high, std::size_t stride, const std::int32_t* cells, const float* eased,
              float sy, float* rgba, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(GrainRow)(low, high, stride, cells, eased, sy, rgba, count);
}

}  // namespace pelora::toolrows
#endif
