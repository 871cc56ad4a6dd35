// log2 and 2^x over float vectors, cheap enough for per-pixel transfer
// curves and close to the float32 floor. Included inside a file compiled
// once per SIMD target (after foreach_target.h), so it is written in the
// per-target form: the guard toggles with each target's pass.
#if defined(PELORA_IMAGEENGINE_FASTLOG2EXP2_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef PELORA_IMAGEENGINE_FASTLOG2EXP2_INL_H_
#undef PELORA_IMAGEENGINE_FASTLOG2EXP2_INL_H_
#else
#define PELORA_IMAGEENGINE_FASTLOG2EXP2_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pelora::fastmath {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// log2 of a positive normal float, with no compares or blends. Subtracting
// the bits of √½ before splitting exponent from mantissa puts the mantissa m
// in [√½, √2) at once:
//   log2(x) = e + log2(m),  log2(1 + t) ≈ t · P(t),  t = m − 1 ∈ [−0.293, 0.415)
// with P of degree 7 fitted on that interval (Estrin's scheme; absolute error
// about 1.5e-7, the float32 floor: a lower degree breaks the round trip of
// extended values).
template <class D>
HWY_INLINE hn::Vec<D> Log2Positive(D d, hn::Vec<D> x) {
  const hn::RebindToSigned<D> di;
  const auto shifted = hn::Sub(hn::BitCast(di, x), hn::Set(di, 0x3F3504F3));
  const auto exponent = hn::ShiftRight<23>(shifted);  // arithmetic: negative below √½
  const auto m = hn::BitCast(d, hn::Add(hn::And(shifted, hn::Set(di, 0x007FFFFF)), hn::Set(di, 0x3F3504F3)));
  const auto t = hn::Sub(m, hn::Set(d, 1.0f));
  // A shallow dependency chain keeps the FMA units busy.
  const auto t2 = hn::Mul(t, t);
  const auto t4 = hn::Mul(t2, t2);
  const auto p01 = hn::MulAdd(hn::Set(d, -0.7213529313629742f), t, hn::Set(d, 1.4426949948930465f));
  const auto p23 = hn::MulAdd(hn::Set(d, -0.36022518246098945f), t, hn::Set(d, 0.48091670800022f));
  const auto p45 = hn::MulAdd(hn::Set(d, -0.24927182207491366f), t, hn::Set(d, 0.2872888823739746f));
  const auto p67 = hn::MulAdd(hn::Set(d, -0.1427597343599198f), t, hn::Set(d, 0.23265257882113624f));
  const auto p03 = hn::MulAdd(p23, t2, p01);
  const auto p47 = hn::MulAdd(p67, t2, p45);
  return hn::MulAdd(t, hn::MulAdd(p47, t4, p03), hn::ConvertTo(d, exponent));
}

// 2^y for y already in [−126, 128]: 2^n · (1 + f · Q(f)) with n = round(y),
// f = y − n ∈ [−½, ½] and Q of degree 4 (relative error about 1.6e-7).
// Adding 1.5·2²³ rounds y to an integer in the low mantissa bits, which shift
// straight into the exponent field. At n = 128 only f ≤ 0 occurs, so q ≤ 1
// and the sum is at most the bits of ∞.
template <class D>
HWY_INLINE hn::Vec<D> Exp2InRange(D d, hn::Vec<D> y) {
  const hn::RebindToSigned<D> di;
  const auto magic = hn::Set(d, 12582912.0f);
  const auto shifted = hn::Add(y, magic);
  const auto f = hn::Sub(y, hn::Sub(shifted, magic));
  const auto f2 = hn::Mul(f, f);
  const auto q01 = hn::MulAdd(hn::Set(d, 0.6931471805599453f), f, hn::Set(d, 1.0f));
  const auto q23 = hn::MulAdd(hn::Set(d, 0.05550381013796457f), f, hn::Set(d, 0.2402234903802036f));
  const auto q45 = hn::MulAdd(hn::Set(d, 0.0013381302537320797f), f, hn::Set(d, 0.009666368515385448f));
  const auto q = hn::MulAdd(hn::MulAdd(q45, f2, q23), f2, q01);
  return hn::BitCast(d, hn::Add(hn::BitCast(di, q), hn::ShiftLeft<23>(hn::BitCast(di, shifted))));
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora::fastmath
HWY_AFTER_NAMESPACE();

#endif
