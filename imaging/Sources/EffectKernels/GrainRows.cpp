/*
 * Adds the grain texture to one planar row, a vector of pixels at a time. A pixel's luminance
 * picks a midtone weight from the envelope table, and that weight, times the gains and alpha,
 * scales the texture value added to the colour. The row function is built once for each SIMD
 * target by including the source again, while composite() is built once and forwards to the
 * variant chosen at run time.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "EffectKernels/GrainRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include "EffectKernels/GrainRows.h"

HWY_BEFORE_NAMESPACE();
namespace pelora::grainrows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void CompositeRow(const Composite& c, const PlanarRow& x, const PlanarRow& n, const PlanarRow& out) {
  const hn::ScalableTag<float> d;
  const hn::RebindToSigned<decltype(d)> di;
  using V = hn::Vec<decltype(d)>;
  const size_t N = hn::Lanes(d);
  const V g0 = hn::Set(d, c.gains[0]), g1 = hn::Set(d, c.gains[1]), g2 = hn::Set(d, c.gains[2]);
  const V colour = hn::Set(d, c.colorGrain), steps = hn::Set(d, static_cast<float>(c.steps));
  const V one = hn::Set(d, 1.0f);
  // Whole vectors are read and written, so the rows' storage must extend past count: with count 10
  // and 8 lanes, the second pass touches elements 8 to 15.
  for (size_t i = 0; i < out.count; i += N) {
    const V alpha = hn::LoadU(d, x.a + i);
    V r = hn::LoadU(d, x.r + i), g = hn::LoadU(d, x.g + i), b = hn::LoadU(d, x.b + i);
    const auto covered = hn::Gt(alpha, hn::Zero(d));
    // One division of the weighted sum undoes the premultiplication. Where alpha is 0 the quotient
    // is NaN or infinite, and the mask below replaces it.
    V Y = hn::Div(hn::Add(hn::Add(hn::Mul(hn::Set(d, 0.2126f), r), hn::Mul(hn::Set(d, 0.7152f), g)),
                          hn::Mul(hn::Set(d, 0.0722f), b)),
                  alpha);
    // Y > 0 ? min(Y, 1) : 0, NaN reading as 0 (and clear pixels too).
    Y = hn::IfThenElseZero(hn::And(covered, hn::Gt(Y, hn::Zero(d))), hn::IfThenElse(hn::Lt(Y, one), Y, one));
    // Y = 0.3 with 4096 steps gives t = 1228.8, so entries 1228 and 1229 are blended with f = 0.8.
    // Y = 1 gives index 4096 and reads entry 4097, which is why the table repeats its last value.
    const V t = hn::Mul(Y, steps);
    const auto index = hn::ConvertTo(di, t);  // t ≥ 0: truncation is the floor
    const V f = hn::Sub(t, hn::ConvertTo(d, index));
    const V low = hn::GatherIndex(d, c.envelope, index);
    const V high = hn::GatherIndex(d, c.envelope + 1, index);
    // The factor alpha premultiplies the grain, matching the colour it is added to.
    const V m = hn::Mul(hn::Add(low, hn::Mul(hn::Sub(high, low), f)), alpha);
    const V mono = hn::LoadU(d, n.g + i);
    const V dr = hn::Add(mono, hn::Mul(colour, hn::Sub(hn::LoadU(d, n.r + i), mono)));
    const V db = hn::Add(mono, hn::Mul(colour, hn::Sub(hn::LoadU(d, n.b + i), mono)));
    r = hn::IfThenElse(covered, hn::Add(r, hn::Mul(hn::Mul(g0, m), dr)), r);
    g = hn::IfThenElse(covered, hn::Add(g, hn::Mul(hn::Mul(g1, m), mono)), g);
    b = hn::IfThenElse(covered, hn::Add(b, hn::Mul(hn::Mul(g2, m), db)), b);
    hn::StoreU(r, d, out.r + i);
    hn::StoreU(g, d, out.g + i);
    hn::StoreU(b, d, out.b + i);
    hn::StoreU(alpha, d, out.a + i);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora::grainrows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora::grainrows {

HWY_EXPORT(CompositeRow);

void composite(const Composite& c, const PlanarRow& x, const PlanarRow& n, const PlanarRow& out) {
  HWY_DYNAMIC_DISPATCH(CompositeRow)(c, x, n, out);
}

}  // namespace pelora::grainrows
#endif
