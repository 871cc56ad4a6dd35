// Compiled once per SIMD target (foreach_target.h includes it again for
// each), without contraction: see ToolRows.h.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "EffectKernels/ToolRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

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
  const auto mix = [](V xv, V g, V s) { return hn::Add(xv, hn::Mul(s, hn::Sub(g, xv))); };
  for (size_t i = 0; i < out.count; i += N) {
    hn::StoreU(mix(hn::LoadU(d, x.r + i), hn::LoadU(d, glow.r + i), s0), d, out.r + i);
    hn::StoreU(mix(hn::LoadU(d, x.g + i), hn::LoadU(d, glow.g + i), s1), d, out.g + i);
    hn::StoreU(mix(hn::LoadU(d, x.b + i), hn::LoadU(d, glow.b + i), s2), d, out.b + i);
    hn::StoreU(hn::LoadU(d, x.a + i), d, out.a + i);
  }
}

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
  const auto one = [&](V xv, V bv) {
    const V delta = hn::Sub(xv, bv);
    const V m = hn::Abs(delta);
    const V denominator = hn::Add(m, o);
    // Lanes where m + o is not above 0 (NaN included) keep x; their
    // quotient is not used.
    const V sharpened = hn::Add(xv, hn::Div(hn::Mul(hn::Mul(p, delta), m), denominator));
    return hn::IfThenElse(hn::Gt(denominator, zero), sharpened, xv);
  };
  for (size_t i = 0; i < out.count; i += N) {
    hn::StoreU(one(hn::LoadU(d, x.r + i), hn::LoadU(d, blurred.r + i)), d, out.r + i);
    hn::StoreU(one(hn::LoadU(d, x.g + i), hn::LoadU(d, blurred.g + i)), d, out.g + i);
    hn::StoreU(one(hn::LoadU(d, x.b + i), hn::LoadU(d, blurred.b + i)), d, out.b + i);
    hn::StoreU(hn::LoadU(d, x.a + i), d, out.a + i);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora::toolrows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora::toolrows {

HWY_EXPORT(DiffusionRow);
HWY_EXPORT(HalationRow);
HWY_EXPORT(SharpenRow);

void diffusion(const float strengths[3], const PlanarRow& x, const PlanarRow& glow, const PlanarRow& out) {
  HWY_DYNAMIC_DISPATCH(DiffusionRow)(strengths, x, glow, out);
}
void halation(const float strengths[3], bool clip, const PlanarRow& x, const PlanarRow& glow, const PlanarRow& out) {
  HWY_DYNAMIC_DISPATCH(HalationRow)(strengths, clip, x, glow, out);
}
void sharpen(float power, float threshold, const PlanarRow& blurred, const PlanarRow& x, const PlanarRow& out) {
  HWY_DYNAMIC_DISPATCH(SharpenRow)(power, threshold, blurred, x, out);
}

}  // namespace pelora::toolrows
#endif
