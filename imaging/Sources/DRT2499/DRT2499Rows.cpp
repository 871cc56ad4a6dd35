// Highway versions of the 2499 kernels over planar rows. This file is
// compiled once per SIMD target (foreach_target.h includes it again for each).
//
// Each kernel runs as a few passes over the row, which stays in the L1 cache:
// float passes for the arithmetic between the transcendental steps, double
// passes for the encoding, decoding and powers (which the per-pixel functions
// also evaluate in double or need double to stay within the encoding's
// round-trip bound), and for the hue curves a pass that picks each pixel's
// segment of the curve by comparisons. Arithmetic is written in the
// per-pixel functions' order of operations, unfused, so most results agree
// bit for bit and the rest to a few units in the last place.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "DRT2499/DRT2499Rows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "DRT2499/DRT2499Rows.h"
#include "DRT2499/LUTColorSpaceMaths.h"
#include "ImageEngine/FastLog2Exp2-inl.h"
#include "ImageEngine/RowOperations.h"

HWY_BEFORE_NAMESPACE();
namespace pelora::drt2499 {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DD = hn::ScalableTag<double>;
using VD = hn::Vec<DD>;
using DHalf = hn::Rebind<float, DD>;  // the floats of one double vector

constexpr double kLn2 = std::numbers::ln2;
constexpr double kInvLn2 = 1.0 / std::numbers::ln2;

// ------------------------------------------------------------ double passes

template <class Op>
HWY_INLINE void DoublePass(float* HWY_RESTRICT values, size_t count, Op op) {
  const DD dd;
  const DHalf dh;
  const size_t N = hn::Lanes(dd);
  for (size_t i = 0; i < count; i += N) {
    const VD x = hn::PromoteTo(dd, hn::LoadU(dh, values + i));
    hn::StoreU(hn::DemoteTo(dh, op(dd, x)), dh, values + i);
  }
}

// log2 x for positive, finite double lanes, to about 1e-9 (ample for float
// results, cheaper than a full double logarithm): x = 2^e·m with m in
// [√½, √2), and ln m = 2·atanh(s), s = (m − 1)/(m + 1), |s| ≤ 0.1716, by its
// series to s⁹ (the next term is under 7e-10).
HWY_INLINE VD Log2D(DD dd, VD x) {
  const hn::RebindToSigned<DD> di;
  const auto bits = hn::BitCast(di, x);
  const auto offset = hn::Sub(bits, hn::Set(di, std::int64_t{0x3FE6A09E667F3BCD}));  // bits of √½
  const auto e = hn::ShiftRight<52>(offset);
  const VD m = hn::BitCast(dd, hn::Sub(bits, hn::ShiftLeft<52>(e)));
  const VD one = hn::Set(dd, 1.0);
  const VD s = hn::Div(hn::Sub(m, one), hn::Add(m, one));
  const VD z = hn::Mul(s, s);
  VD series = hn::Set(dd, 2.0 / 9);
  for (const double c : {2.0 / 7, 2.0 / 5, 2.0 / 3, 2.0}) series = hn::MulAdd(series, z, hn::Set(dd, c));
  return hn::MulAdd(hn::Mul(s, series), hn::Set(dd, kInvLn2), hn::ConvertTo(dd, e));
}

// 2^t for double lanes t in [−1022, 1023] (callers clamp), to about 1e-8
// of the result: t = n + f with n whole and |f| ≤ ½, so x = f·ln 2 lies in
// ±0.347 and e^x is its Taylor polynomial to x⁷ (the rest is under 6e-9),
// then scaled by 2^n.
HWY_INLINE VD Exp2D(DD dd, VD t) {
  const hn::RebindToSigned<DD> di;
  const VD n = hn::Round(t);
  const VD x = hn::Mul(hn::Sub(t, n), hn::Set(dd, kLn2));
  VD power = hn::Set(dd, 1.0 / 5040);
  for (const double c : {1.0 / 720, 1.0 / 120, 1.0 / 24, 1.0 / 6, 0.5, 1.0, 1.0}) power = hn::MulAdd(power, x, hn::Set(dd, c));
  const auto exponent = hn::Add(hn::ConvertTo(di, n), hn::Set(di, std::int64_t{1023}));
  return hn::Mul(power, hn::BitCast(dd, hn::ShiftLeft<52>(exponent)));
}

// Targets without a fused multiply-add (whose float lanes could not hold
// the bounds below) encode and decode in double lanes:
// encode(x) = x·M for x ≤ LIN_CUT, else (log2(x + A) + B)·C.
HWY_INLINE VD EncodeD(DD dd, VD x) {
  const VD linear = hn::Mul(x, hn::Set(dd, double{kM}));  // exact: rounds to the float product
  // The log lanes of x ≤ LIN_CUT are not used: keep them positive.
  const VD shifted = hn::Max(hn::Add(x, hn::Set(dd, double{kA})), hn::Set(dd, double{kA}));
  const VD logs = hn::Mul(hn::Add(Log2D(dd, shifted), hn::Set(dd, double{kB})), hn::Set(dd, double{kC}));
  const VD high = hn::IfThenElse(hn::Or(hn::IsInf(x), hn::IsNaN(x)), x, logs);
  return hn::IfThenElse(hn::Le(x, hn::Set(dd, double{kLinCut})), linear, high);
}

// decode(y) = y / M for y ≤ LOG_CUT, else 2^min(y/C − B, 126) − A (fmin:
// NaN gives 126, as the per-pixel function does).
HWY_INLINE VD DecodeD(DD dd, VD y) {
  const VD linear = hn::Div(y, hn::Set(dd, double{kM}));  // innocuous double rounding for a quotient
  const VD t = hn::Sub(hn::Div(y, hn::Set(dd, double{kC})), hn::Set(dd, double{kB}));
  const VD cap = hn::Set(dd, 126.0);
  const VD capped = hn::IfThenElse(hn::IsNaN(t), cap, hn::Min(t, cap));
  // Lanes below the cut (t down to −∞) are not used: keep them in range.
  const VD high = hn::Sub(Exp2D(dd, hn::Max(capped, hn::Set(dd, -64.0))), hn::Set(dd, double{kA}));
  return hn::IfThenElse(hn::Le(y, hn::Set(dd, double{kLogCut})), linear, high);
}

// sign(v)·2^clamp(p·log2|v|, −149, 127); 0 stays as it is, NaN stays NaN.
HWY_INLINE VD SignedPowerD(DD dd, VD v, double p) {
  const VD av = hn::Abs(v);
  // Zero, ∞ and NaN lanes take the log of 1 and are decided below.
  const VD finite = hn::IfThenElse(hn::And(hn::Gt(av, hn::Zero(dd)), hn::IsFinite(av)), av, hn::Set(dd, 1.0));
  const VD lg = hn::IfThenElse(hn::IsInf(av), av, Log2D(dd, finite));
  const VD e = hn::IfThenElse(hn::IsNaN(av), av, hn::Mul(hn::Set(dd, p), lg));
  const VD clamped = hn::Min(hn::Max(e, hn::Set(dd, -149.0)), hn::Set(dd, 127.0));
  const VD magnitude = Exp2D(dd, hn::IfThenElse(hn::IsNaN(clamped), hn::Zero(dd), clamped));
  const VD result = hn::IfThenElse(hn::IsNaN(e), e, hn::CopySign(magnitude, v));
  return hn::IfThenElse(hn::Eq(v, hn::Zero(dd)), v, result);
}

// ------------------------------------------------------------ the encoding in float lanes

using DI = hn::RebindToSigned<DF>;

// 1/C split into two floats: kInvCHigh + kInvCLow is 1/C to about 2⁻⁴⁸.
constexpr double kInvC = 1.0 / double{kC};
constexpr float kInvCHigh = static_cast<float>(kInvC);
constexpr float kInvCLow = static_cast<float>(kInvC - double{kInvCHigh});
// (ln 2)^k / k! for k = 7 down to 0: the Taylor polynomial of 2^f.
constexpr std::array<double, 8> kExp2Taylor = [] {
  std::array<double, 8> c{};
  double term = 1;
  for (int k = 0; k < 8; ++k) {
    c[7 - k] = term;
    term *= kLn2 / (k + 1);
  }
  return c;
}();

// encode(x) = x·M for x ≤ LIN_CUT, else (log2(x + A) + B)·C, in float lanes.
// With u = x + A = 2^e·m, m in [√½, √2): y = C·(e + B) + C·log2 m. The
// whole part C·(e + B) and the small part q = C·log2 m (|q| ≤ 0.037) are
// summed by one fused multiply-add, so y is rounded once; q comes from
// ln m = 2·atanh(s), s = (m − 1)/(m + 1), |s| ≤ 0.1716, by its series to s⁹
// (the rest is under 1e-9 of q). On the linear segment the float product x·M
// is the double product rounded to float: the same bits as before.
// EncodeLogF is the logarithmic segment, for finite x (other lanes give
// values that are not used).
HWY_INLINE VF EncodeLogF(DF d, VF x) {
  const DI di;
  // u = x + A rounded, and what the rounding dropped (exact: the larger
  // addend goes first). The log lanes of x ≤ LIN_CUT (and NaN) are not used:
  // keep them positive.
  const VF a = hn::Set(d, kA);
  const VF big = hn::Max(x, a), small = hn::Min(x, a);
  const VF u = hn::Add(big, small);
  const VF dropped = hn::Sub(small, hn::Sub(u, big));
  const auto bits = hn::BitCast(di, u);
  const auto e = hn::ShiftRight<23>(hn::Sub(bits, hn::Set(di, std::int32_t{0x3F3504F3})));  // bits of √½
  const VF m = hn::BitCast(d, hn::Sub(bits, hn::ShiftLeft<23>(e)));
  const VF one = hn::Set(d, 1.0f);
  const VF s = hn::Div(hn::Sub(m, one), hn::Add(m, one));  // m − 1 is exact
  const VF z = hn::Mul(s, s);
  // The series of C·log2 m = (C/ln 2)·2·(s + s³/3 + …), its coefficients scaled.
  constexpr double kScale = 2 * double{kC} / std::numbers::ln2;
  VF series = hn::Set(d, static_cast<float>(kScale / 9));
  for (const double c : {kScale / 7, kScale / 5, kScale / 3, kScale})
    series = hn::MulAdd(series, z, hn::Set(d, static_cast<float>(c)));
  // log2(u + dropped) = log2 u + dropped/(u·ln 2) to within 1e-15 of it; an
  // approximate reciprocal is ample for so small a term.
  const VF tail = hn::Mul(hn::Mul(dropped, hn::ApproximateReciprocal(u)), hn::Set(d, static_cast<float>(kC / std::numbers::ln2)));
  const VF q = hn::MulAdd(s, series, tail);
  const VF whole = hn::ConvertTo(d, hn::Add(e, hn::Set(di, static_cast<std::int32_t>(kB))));
  return hn::MulAdd(hn::Set(d, kC), whole, q);
}

HWY_INLINE VF EncodeF(DF d, VF x) {
  // Most vectors: every value above the linear segment and finite (NaN
  // fails both comparisons), which need no blends.
  if (HWY_LIKELY(hn::AllTrue(d, hn::And(hn::Gt(x, hn::Set(d, kLinCut)), hn::Le(x, hn::Set(d, FLT_MAX))))))
    return EncodeLogF(d, x);
  const VF linear = hn::Mul(x, hn::Set(d, kM));
  const VF high = hn::IfThenElse(hn::Or(hn::IsInf(x), hn::IsNaN(x)), x, EncodeLogF(d, x));
  return hn::IfThenElse(hn::Le(x, hn::Set(d, kLinCut)), linear, high);
}

// decode(y) = y / M for y ≤ LOG_CUT, else 2^min(y/C − B, 126) − A (NaN
// gives 126, as fmin does), in float lanes. With t = y/C − B = n + f, n whole
// and |f| ≤ ½: K = n + B is y/C rounded, and f = y·(1/C)_high − K by one
// fused multiply-add (so exactly, then rounded once), plus y·(1/C)_low; f
// is thus good to about 3e-8. 2^f is its Taylor polynomial to the 7th power
// (the rest is under 6e-9 of it); 2^n·2^f − A is one fused multiply-add. The
// float quotient y / M is the double quotient rounded to float: the same bits
// as before on the linear segment.
// Codes up to this one decode far below the cap (t ≤ 102).
constexpr float kUncappedCode = 8.0f;

// DecodeF's operations for codes on the logarithmic segment up to
// kUncappedCode, without its holding, cap and linear segment.
HWY_INLINE VF DecodeUncappedF(DF d, VF y) {
  const DI di;
  const VF whole = hn::Round(hn::Mul(y, hn::Set(d, kInvCHigh)));
  const VF f = hn::MulAdd(y, hn::Set(d, kInvCLow), hn::MulSub(y, hn::Set(d, kInvCHigh), whole));
  VF power = hn::Set(d, static_cast<float>(kExp2Taylor[0]));
  for (size_t k = 1; k < kExp2Taylor.size(); ++k) power = hn::MulAdd(power, f, hn::Set(d, static_cast<float>(kExp2Taylor[k])));
  const auto n = hn::Sub(hn::ConvertTo(di, whole), hn::Set(di, static_cast<std::int32_t>(kB)));
  const VF scale = hn::BitCast(d, hn::ShiftLeft<23>(hn::Add(n, hn::Set(di, std::int32_t{127}))));
  return hn::MulAdd(power, scale, hn::Set(d, -kA));
}

HWY_INLINE VF DecodeF(DF d, VF y) {
  const DI di;
  // Most vectors: every code on the logarithmic segment and far below the
  // cap (NaN fails both comparisons).
  if (HWY_LIKELY(hn::AllTrue(d, hn::And(hn::Gt(y, hn::Set(d, kLogCut)), hn::Le(y, hn::Set(d, kUncappedCode))))))
    return DecodeUncappedF(d, y);
  // Lanes below the cut are not used; codes above 10 (t > 129) and NaN all
  // take the cap, so they are held at 10.
  const VF top = hn::Set(d, 10.0f);
  const VF held = hn::IfThenElse(hn::IsNaN(y), top, hn::Min(hn::Max(y, hn::Set(d, kLogCut)), top));
  const VF whole = hn::Round(hn::Mul(held, hn::Set(d, kInvCHigh)));
  const VF f = hn::MulAdd(held, hn::Set(d, kInvCLow), hn::MulSub(held, hn::Set(d, kInvCHigh), whole));
  VF power = hn::Set(d, static_cast<float>(kExp2Taylor[0]));
  for (size_t k = 1; k < kExp2Taylor.size(); ++k) power = hn::MulAdd(power, f, hn::Set(d, static_cast<float>(kExp2Taylor[k])));
  const auto n = hn::Sub(hn::ConvertTo(di, whole), hn::Set(di, static_cast<std::int32_t>(kB)));
  const auto cap = hn::Set(di, std::int32_t{126});
  const VF scale = hn::BitCast(d, hn::ShiftLeft<23>(hn::Add(hn::Min(n, cap), hn::Set(di, std::int32_t{127}))));
  const auto capped = hn::Or(hn::RebindMask(d, hn::Gt(n, cap)),
                             hn::And(hn::RebindMask(d, hn::Eq(n, cap)), hn::Gt(f, hn::Zero(d))));
  const VF high = hn::IfThenElse(capped, hn::Set(d, 0x1p126f), hn::MulAdd(power, scale, hn::Set(d, -kA)));
  // Codes on the linear segment (the deepest shadows) are few: divide only for them.
  const auto low = hn::Le(y, hn::Set(d, kLogCut));
  if (HWY_LIKELY(hn::AllFalse(d, low))) return high;
  return hn::IfThenElse(low, hn::Div(y, hn::Set(d, kM)), high);
}

template <class Op>
HWY_INLINE void FloatValuesPass(float* HWY_RESTRICT values, size_t count, Op op) {
  const DF d;
  const size_t N = hn::Lanes(d);
  for (size_t i = 0; i < count; i += N) hn::StoreU(op(d, hn::LoadU(d, values + i)), d, values + i);
}

void Encode(float* HWY_RESTRICT values, size_t count) {
#if HWY_NATIVE_FMA
  FloatValuesPass(values, count, [](DF d, VF x) { return EncodeF(d, x); });
#else
  DoublePass(values, count, [](DD dd, VD x) { return EncodeD(dd, x); });
#endif
}
void Decode(float* HWY_RESTRICT values, size_t count) {
#if HWY_NATIVE_FMA
  FloatValuesPass(values, count, [](DF d, VF y) { return DecodeF(d, y); });
#else
  DoublePass(values, count, [](DD dd, VD y) { return DecodeD(dd, y); });
#endif
}

void SignedPowerPlanes(const PlanarRow& row, float p) {
  const auto op = [p](DD dd, VD v) { return SignedPowerD(dd, v, p); };
  DoublePass(row.r, row.count, op);
  DoublePass(row.g, row.count, op);
  DoublePass(row.b, row.count, op);
}
void EncodePlanes(const PlanarRow& row) {
  Encode(row.r, row.count);
  Encode(row.g, row.count);
  Encode(row.b, row.count);
}
void DecodePlanes(const PlanarRow& row) {
  Decode(row.r, row.count);
  Decode(row.g, row.count);
  Decode(row.b, row.count);
}

// ------------------------------------------------------------ for 8-bit codes

// The encoding and decoding for rows that end as 8-bit codes, cheaper than
// the ones above and within about 1e-6 of the value after a round trip
// (see DRT2499Rows.h): no division, no compensated steps, shorter
// polynomials. Lanes are decided one by one (a vector with a lane off the
// common path computes every lane's result as the fast path would and
// blends), so a pixel's result does not depend on its neighbours.

// log2 u for positive normal u, to about 1.5e-7.
HWY_INLINE VF Log2ForCodes(DF d, VF u) { return fastmath::HWY_NAMESPACE::Log2Positive(d, u); }

// 2^t for t in [−126, 127], to about 1.6e-7 of it.
HWY_INLINE VF Exp2ForCodes(DF d, VF t) { return fastmath::HWY_NAMESPACE::Exp2InRange(d, t); }

// encode(x) on the logarithmic segment (finite x above LIN_CUT); other
// lanes give values that are not used.
HWY_INLINE VF EncodeLogForCodesF(DF d, VF x) {
  // x + A stays positive and normal in the lanes that are not used too.
  const VF u = hn::Max(hn::Add(x, hn::Set(d, kA)), hn::Set(d, kA));
  return hn::Mul(hn::Add(Log2ForCodes(d, u), hn::Set(d, kB)), hn::Set(d, kC));
}

HWY_INLINE VF EncodeForCodesF(DF d, VF x) {
  const auto logarithmic = hn::And(hn::Gt(x, hn::Set(d, kLinCut)), hn::Le(x, hn::Set(d, FLT_MAX)));
  const VF logs = EncodeLogForCodesF(d, x);
  if (HWY_LIKELY(hn::AllTrue(d, logarithmic))) return logs;
  // The linear segment, NaN and the infinities as the exact encoding gives them.
  return hn::IfThenElse(logarithmic, logs, EncodeF(d, x));
}

HWY_INLINE VF DecodeForCodesF(DF d, VF y) {
  // Codes on the logarithmic segment up to kUncappedCode (t ≤ 102).
  const auto common = hn::And(hn::Gt(y, hn::Set(d, kLogCut)), hn::Le(y, hn::Set(d, kUncappedCode)));
  const VF held = hn::Min(hn::Max(y, hn::Set(d, kLogCut)), hn::Set(d, kUncappedCode));  // NaN: not used
  const VF fast = hn::Sub(Exp2ForCodes(d, hn::MulAdd(held, hn::Set(d, kInvCHigh), hn::Set(d, -kB))), hn::Set(d, kA));
  if (HWY_LIKELY(hn::AllTrue(d, common))) return fast;
  // The linear segment, the cap and NaN as the exact decoding gives them.
  return hn::IfThenElse(common, fast, DecodeF(d, y));
}

void EncodePlanesForCodes(const PlanarRow& row) {
#if HWY_NATIVE_FMA
  for (float* plane : {row.r, row.g, row.b})
    FloatValuesPass(plane, row.count, [](DF d, VF x) { return EncodeForCodesF(d, x); });
#else
  EncodePlanes(row);
#endif
}

void DecodePlanesForCodes(const PlanarRow& row) {
#if HWY_NATIVE_FMA
  for (float* plane : {row.r, row.g, row.b})
    FloatValuesPass(plane, row.count, [](DF d, VF y) { return DecodeForCodesF(d, y); });
#else
  DecodePlanes(row);
#endif
}

// ------------------------------------------------------------ float passes

struct RGBV {
  VF r, g, b;
};

template <class Op>
HWY_INLINE void FloatPass(const PlanarRow& row, Op op) {
  const DF d;
  const size_t N = hn::Lanes(d);
  for (size_t i = 0; i < row.count; i += N) {
    RGBV c{hn::LoadU(d, row.r + i), hn::LoadU(d, row.g + i), hn::LoadU(d, row.b + i)};
    c = op(d, c, i);
    hn::StoreU(c.r, d, row.r + i);
    hn::StoreU(c.g, d, row.g + i);
    hn::StoreU(c.b, d, row.b + i);
  }
}

HWY_INLINE VF S(DF d, float x) { return hn::Set(d, x); }

HWY_INLINE VF Luminance(DF d, const RGBV& c) {
  return hn::Add(hn::Add(hn::Mul(S(d, 0.2126f), c.r), hn::Mul(S(d, 0.7152f), c.g)), hn::Mul(S(d, 0.0722f), c.b));
}
HWY_INLINE RGBV Saturate(DF d, const RGBV& c, VF about, float s) {
  const VF k = S(d, s);
  return {hn::Add(about, hn::Mul(hn::Sub(c.r, about), k)), hn::Add(about, hn::Mul(hn::Sub(c.g, about), k)),
          hn::Add(about, hn::Mul(hn::Sub(c.b, about), k))};
}
HWY_INLINE VF Dot(DF d, const RGB& q, const RGBV& c) {
  return hn::Add(hn::Add(hn::Mul(S(d, q[0]), c.r), hn::Mul(S(d, q[1]), c.g)), hn::Mul(S(d, q[2]), c.b));
}
HWY_INLINE RGBV Apply(DF d, const Matrix3& m, const RGBV& c) {
  return {Dot(d, m.q[0], c), Dot(d, m.q[1], c), Dot(d, m.q[2], c)};
}
// std::clamp(x, 0, 1), NaN kept.
HWY_INLINE VF Clamp01(DF d, VF x) {
  return hn::IfThenElse(hn::IsNaN(x), x, hn::Min(hn::Max(x, hn::Zero(d)), S(d, 1.0f)));
}
HWY_INLINE VF Exp2F(DF d, VF x) { return hn::Exp(d, hn::Mul(x, S(d, std::numbers::ln2_v<float>))); }

HWY_INLINE VF ToneScale(DF d, VF x) {
  const VF ax = hn::Abs(x);
  const VF y = hn::Div(hn::Mul(S(d, kToneP), ax), hn::Add(ax, S(d, kToneK)));
  return hn::CopySign(hn::IfThenElse(hn::IsInf(ax), S(d, kToneP), y), x);
}
HWY_INLINE VF InverseToneScale(DF d, VF y) {
  const VF cap = S(d, kToneP * (1.0f - 0x1p-20f));
  const VF ay0 = hn::Abs(y);
  const VF ay = hn::IfThenElse(hn::IsNaN(ay0), cap, hn::Min(ay0, cap));  // fmin: NaN gives the cap
  return hn::CopySign(hn::Div(hn::Mul(S(d, kToneK), ay), hn::Sub(S(d, kToneP), ay)), y);
}

// The scene stages before the encoding (steps 1–4 of SceneToIntermediate).
void SceneStages(const SceneToIntermediate& f, const PlanarRow& row) {
  if (f.saturationIn != 1 || f.rotates || f.attenuates || f.den != 1) {
    Matrix3 difference;  // H − B, as the per-pixel blend computes it
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) difference.q[i][j] = f.H.q[i][j] - f.B.q[i][j];
    FloatPass(row, [&](DF d, RGBV c, size_t) {
      if (f.saturationIn != 1) c = Saturate(d, c, Luminance(d, c), f.saturationIn);
      if (f.rotates) {
        const VF l = Luminance(d, c);
        const VF y = hn::IfThenElse(hn::IsNaN(l), l, hn::Max(l, hn::Zero(d)));
        const VF w = hn::IfThenElse(hn::IsInf(y), S(d, 1.0f), hn::Div(y, hn::Add(y, S(d, 1.0f))));
        VF q[3][3];
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) q[i][j] = hn::Add(S(d, f.B.q[i][j]), hn::Mul(w, S(d, difference.q[i][j])));
        const auto dot = [&](int i) {
          return hn::Add(hn::Add(hn::Mul(q[i][0], c.r), hn::Mul(q[i][1], c.g)), hn::Mul(q[i][2], c.b));
        };
        c = {dot(0), dot(1), dot(2)};
      }
      if (f.attenuates) c = Apply(d, f.A, c);
      if (f.den != 1) {
        const VF hi = hn::Max(hn::Max(c.r, c.g), c.b), lo = hn::Min(hn::Min(c.r, c.g), c.b);
        const auto usable = hn::And(hn::Gt(hi, hn::Zero(d)), hn::IsFinite(hi));
        const VF s = hn::IfThenElseZero(usable, Clamp01(d, hn::Div(hn::Sub(hi, lo), hi)));
        const VF k = Exp2F(d, hn::Mul(S(d, -(f.den - 1)), s));
        c = {hn::Mul(c.r, k), hn::Mul(c.g, k), hn::Mul(c.b, k)};
      }
      return c;
    });
  }
}

void SceneToIntermediateRow(const SceneToIntermediate& f, const PlanarRow& row) {
  SceneStages(f, row);
  EncodePlanes(row);
}

void SceneToIntermediateForCodesRow(const SceneToIntermediate& f, const PlanarRow& row) {
  SceneStages(f, row);
  EncodePlanesForCodes(row);
}

HWY_INLINE RGBV DisplayStages(DF d, const IntermediateToDisplay& f, RGBV c) {
  if (f.resaturates) c = Apply(d, f.O, c);
  return RGBV{ToneScale(d, c.r), ToneScale(d, c.g), ToneScale(d, c.b)};
}

void IntermediateToDisplayRow(const IntermediateToDisplay& f, const PlanarRow& row) {
  DecodePlanes(row);
  FloatPass(row, [&](DF d, RGBV c, size_t) { return DisplayStages(d, f, c); });
}

void IntermediateToDisplayForCodesRow(const IntermediateToDisplay& f, const PlanarRow& row) {
  DecodePlanesForCodes(row);
  FloatPass(row, [&](DF d, RGBV c, size_t) { return DisplayStages(d, f, c); });
}

// What decode(encode(x)) passes on, without the logarithm and the power: on
// the linear segment the same two float operations (x·M, then ÷ M, which
// double rounding leaves equal to the double quotient), so the same bits;
// above it x itself, capped at 2¹²⁶ as the decoding caps its exponent (NaN
// gives the cap, as there). The pair would only add its round-trip error.
HWY_INLINE VF RoundTrip(DF d, VF x) {
  const VF cap = S(d, 0x1p126f);
  const VF linear = hn::Div(hn::Mul(x, S(d, kM)), S(d, kM));
  const VF high = hn::IfThenElse(hn::IsNaN(x), cap, hn::Min(x, cap));
  return hn::IfThenElse(hn::Le(x, S(d, kLinCut)), linear, high);
}

void SceneToDisplayRow(const SceneToIntermediate& scene, const IntermediateToDisplay& display, const PlanarRow& row) {
  SceneStages(scene, row);
  FloatPass(row, [&](DF d, RGBV c, size_t) {
    return DisplayStages(d, display, RGBV{RoundTrip(d, c.r), RoundTrip(d, c.g), RoundTrip(d, c.b)});
  });
}

void DisplayToIntermediateRow(const DisplayToIntermediate& f, const PlanarRow& row) {
  const float exposure = std::exp2(f.exposure);
  const float red = std::exp2(f.temperature), green = std::exp2(-f.tint), blue = std::exp2(-f.temperature);
  FloatPass(row, [&](DF d, RGBV c, size_t) {
    c = {InverseToneScale(d, c.r), InverseToneScale(d, c.g), InverseToneScale(d, c.b)};
    if (f.exposure != 0) c = {hn::Mul(c.r, S(d, exposure)), hn::Mul(c.g, S(d, exposure)), hn::Mul(c.b, S(d, exposure))};
    if (f.temperature != 0 || f.tint != 0) c = {hn::Mul(c.r, S(d, red)), hn::Mul(c.g, S(d, green)), hn::Mul(c.b, S(d, blue))};
    if (f.offset != 0) c = {hn::Add(c.r, S(d, f.offset)), hn::Add(c.g, S(d, f.offset)), hn::Add(c.b, S(d, f.offset))};
    if (f.weights) c = Apply(d, f.M, c);
    return c;
  });
  EncodePlanes(row);
}

void DisplayGradingRow(const DisplayGrading& f, const PlanarRow& row) {
  if (f.lift != 0 || f.gain != 1) {
    const float span = f.gain - f.lift;
    FloatPass(row, [&](DF d, RGBV c, size_t) {
      const auto g = [&](VF v) { return hn::Add(S(d, f.lift), hn::Mul(v, S(d, span))); };
      return RGBV{g(c.r), g(c.g), g(c.b)};
    });
  }
  if (f.power != 1) SignedPowerPlanes(row, f.power);
  if (f.saturation != 1 || f.offset != 0)
    FloatPass(row, [&](DF d, RGBV c, size_t) {
      if (f.saturation != 1) c = Saturate(d, c, Luminance(d, c), f.saturation);
      if (f.offset != 0) c = {hn::Add(c.r, S(d, f.offset)), hn::Add(c.g, S(d, f.offset)), hn::Add(c.b, S(d, f.offset))};
      return c;
    });
}

void IntermediateGradingRow(const IntermediateGrading& f, const PlanarRow& row) {
  if (f.offset != 0 || f.lift != 0 || f.gain != 1)
    FloatPass(row, [&](DF d, RGBV c, size_t) {
      const auto g = [&](VF v) {
        if (f.offset != 0) v = hn::Add(v, S(d, f.offset));
        if (f.lift != 0 || f.gain != 1)
          v = hn::Add(hn::Mul(v, S(d, f.gain)), hn::Mul(S(d, f.lift), hn::Sub(S(d, 1.0f), v)));
        return v;
      };
      return RGBV{g(c.r), g(c.g), g(c.b)};
    });
  if (f.power != 1) SignedPowerPlanes(row, f.power);
  if (f.contrast != 1 || f.shadow != 0 || f.highlight != 0 || f.saturation != 1) {
    const float highlight = 0.1f * f.highlight;
    FloatPass(row, [&](DF d, RGBV c, size_t) {
      const VF grey = S(d, kMidGreyCode);
      const auto g = [&](VF v) {
        if (f.contrast != 1) v = hn::Add(S(d, f.pivotCode), hn::Mul(hn::Sub(v, S(d, f.pivotCode)), S(d, f.contrast)));
        if (f.shadow != 0) {
          const VF w = hn::Sub(S(d, 1.0f), Clamp01(d, hn::Div(v, grey)));
          v = hn::Add(v, hn::Mul(hn::Mul(S(d, f.shadow), w), w));
        }
        if (f.highlight != 0) {
          const VF w = Clamp01(d, hn::Div(hn::Sub(v, grey), S(d, 1 - kMidGreyCode)));
          v = hn::Add(v, hn::Mul(hn::Mul(S(d, highlight), w), w));
        }
        return v;
      };
      c = {g(c.r), g(c.g), g(c.b)};
      if (f.saturation != 1) c = Saturate(d, c, Luminance(d, c), f.saturation);
      return c;
    });
  }
}

void IntermediateCurvesRow(const IntermediateCurves& f, const PlanarRow& row) {
  const float e = kWhiteCode;
  const bool shifts = f.temperature != 0 || f.tint != 0 || f.temperatureSkew != 0 || f.tintSkew != 0;
  if (f.contrast == 0 && f.white == 1 && f.black == 0 && f.saturation == 1 && !shifts) return;
  const float blackCode = f.black * e, span = f.white - f.black;
  FloatPass(row, [&](DF d, RGBV c, size_t) {
    const auto tone = [&](VF v) {
      if (f.contrast != 0)
        v = hn::Add(S(d, kMidGreyCode), hn::Mul(hn::Sub(v, S(d, kMidGreyCode)), S(d, f.slope)));
      if (f.white != 1 || f.black != 0) v = hn::Add(S(d, blackCode), hn::Mul(v, S(d, span)));
      return v;
    };
    c = {tone(c.r), tone(c.g), tone(c.b)};
    if (f.saturation != 1) c = Saturate(d, c, Luminance(d, c), f.saturation);
    if (shifts) {
      const VF l = Luminance(d, c);
      const VF h = hn::IfThenZeroElse(hn::IsNaN(l), Clamp01(d, hn::Div(l, S(d, e))));
      const VF m = hn::Add(hn::Mul(S(d, f.shadowMix), hn::Sub(S(d, 1.0f), h)), hn::Mul(S(d, f.highMix), h));
      const VF centred = hn::Sub(h, S(d, 0.5f));
      const auto shift = [&](float base, float skew) {
        const VF s = hn::Add(S(d, base), hn::Mul(S(d, skew), centred));
        return hn::Mul(hn::Mul(hn::Mul(s, S(d, 0.5f)), S(d, kC)), m);
      };
      const VF t = shift(f.temperature, f.temperatureSkew), u = shift(f.tint, f.tintSkew);
      c = {hn::Add(c.r, t), hn::Sub(c.g, u), hn::Sub(c.b, t)};
    }
    return c;
  });
}

// ------------------------------------------------------------ hue-versus

constexpr float kSqrt3 = std::numbers::sqrt3_v<float>;

struct OpponentV {
  VF m, a, b;
};
HWY_INLINE OpponentV Opponent(DF d, const RGBV& c) {
  return {hn::Div(hn::Add(hn::Add(c.r, c.g), c.b), S(d, 3.0f)),
          hn::Sub(c.r, hn::Div(hn::Add(c.g, c.b), S(d, 2.0f))), hn::Mul(S(d, kSqrt3 / 2), hn::Sub(c.g, c.b))};
}
HWY_INLINE RGBV FromOpponent(DF d, const OpponentV& o) {
  const VF third = hn::Div(o.a, S(d, 3.0f)), bs = hn::Div(o.b, S(d, kSqrt3));
  return {hn::Add(o.m, hn::Div(hn::Mul(S(d, 2.0f), o.a), S(d, 3.0f))), hn::Add(hn::Sub(o.m, third), bs),
          hn::Sub(hn::Sub(o.m, third), bs)};
}

struct Polar {
  VF chroma, degrees;
  hn::Mask<DF> coloured;  // chroma > 0 and finite: the only pixels the curves move
};
// Chroma √(a² + b²) as hypot computes it (no overflow) and the angle
// atan2(b, a) in degrees 0…360, from an arctangent of min/max.
HWY_INLINE Polar ToPolar(DF d, const OpponentV& o) {
  const VF ax = hn::Abs(o.a), ay = hn::Abs(o.b);
  const VF big = hn::Max(ax, ay), small = hn::Min(ax, ay);
  const VF ratio = hn::Div(small, big);
  const VF chroma = hn::IfThenZeroElse(hn::Eq(big, hn::Zero(d)),
                                       hn::Mul(big, hn::Sqrt(hn::MulAdd(ratio, ratio, S(d, 1.0f)))));
  VF angle = hn::Atan(d, ratio);
  angle = hn::IfThenElse(hn::Gt(ay, ax), hn::Sub(S(d, std::numbers::pi_v<float> / 2), angle), angle);
  angle = hn::IfThenElse(hn::Lt(o.a, hn::Zero(d)), hn::Sub(S(d, std::numbers::pi_v<float>), angle), angle);
  angle = hn::IfThenElse(hn::Lt(o.b, hn::Zero(d)), hn::Neg(angle), angle);
  VF degrees = hn::Mul(angle, S(d, 180.0f / std::numbers::pi_v<float>));
  degrees = hn::IfThenElse(hn::Lt(degrees, hn::Zero(d)), hn::Add(degrees, S(d, 360.0f)), degrees);
  return {chroma, degrees, hn::And(hn::Gt(chroma, hn::Zero(d)), hn::IsFinite(chroma))};
}

constexpr std::array<float, 8> kHueCentres{0, 30, 60, 120, 180, 240, 300, 360};

// hueCurve of DRT2499Maths.h on a vector of angles in 0…360 (lanes outside
// that are left to the caller), or with kStraight the eased curve of
// hueRotation. The segment is picked by comparisons instead of a table walk,
// and the easing is written in the scalar function's order; the compiler may
// still fuse a multiply and an add, so a lane can differ from the scalar
// function by a few units in the last place.
template <bool kStraight>
HWY_INLINE VF HueCurveV(DF d, const std::array<float, 7>& values, const std::array<float, 7>& straight, VF hue) {
  VF from = S(d, values[0]), to = S(d, values[1]), low = S(d, kHueCentres[0]),
     width = S(d, kHueCentres[1] - kHueCentres[0]), lean = S(d, straight[0]);
  for (size_t k = 1; k < 7; ++k) {
    const auto above = hn::Ge(hue, S(d, kHueCentres[k]));
    from = hn::IfThenElse(above, S(d, values[k]), from);
    to = hn::IfThenElse(above, S(d, values[(k + 1) % 7]), to);
    low = hn::IfThenElse(above, S(d, kHueCentres[k]), low);
    width = hn::IfThenElse(above, S(d, kHueCentres[k + 1] - kHueCentres[k]), width);
    if constexpr (kStraight) lean = hn::IfThenElse(above, S(d, straight[k]), lean);
  }
  const VF t = hn::Div(hn::Sub(hue, low), width);
  VF s = hn::Mul(hn::Mul(t, t), hn::Sub(S(d, 3.0f), hn::Mul(S(d, 2.0f), t)));
  if constexpr (kStraight) s = hn::Add(s, hn::Mul(lean, hn::Sub(t, s)));
  return hn::Add(from, hn::Mul(hn::Sub(to, from), s));
}

// In place: each angle becomes the curve's value there (`scalar` folds the
// rare lanes outside 0…360).
template <bool kStraight, typename Scalar>
void CurveValues(const std::array<float, 7>& values, const std::array<float, 7>& straight, Scalar scalar,
                 float* HWY_RESTRICT degrees, size_t count) {
  const DF d;
  const size_t N = hn::Lanes(d);
  size_t i = 0;
  for (; i + N <= count; i += N) {
    const VF hue = hn::LoadU(d, degrees + i);
    const auto inRange = hn::And(hn::Ge(hue, hn::Zero(d)), hn::Lt(hue, S(d, 360.0f)));
    if (hn::AllTrue(d, inRange)) {
      hn::StoreU(HueCurveV<kStraight>(d, values, straight, hue), d, degrees + i);
    } else {
      // NaN or a wrapped angle (rare): the scalar function folds those
      // lanes; the others take the vector's values, as they would beside
      // any neighbours.
      HWY_ALIGN float angles[hn::MaxLanes(d)];
      hn::Store(hue, d, angles);
      hn::StoreU(HueCurveV<kStraight>(d, values, straight, hn::IfThenElseZero(inRange, hue)), d, degrees + i);
      for (size_t j = 0; j < N; ++j)
        if (!(angles[j] >= 0 && angles[j] < 360)) degrees[i + j] = scalar(angles[j]);
    }
  }
  for (; i < count; ++i) degrees[i] = scalar(degrees[i]);
}

void HueCurveValues(const std::array<float, 7>& values, float* HWY_RESTRICT degrees, size_t count) {
  CurveValues<false>(values, {}, [&](float h) { return hueCurve(values, h); }, degrees, count);
}

// The hue of each pixel, into `curve`.
void HuePass(const PlanarRow& row, std::vector<float>& curve) {
  const DF d;
  const size_t N = hn::Lanes(d);
  curve.resize(row.count);
  for (size_t i = 0; i < row.count; i += N) {
    const RGBV c{hn::LoadU(d, row.r + i), hn::LoadU(d, row.g + i), hn::LoadU(d, row.b + i)};
    hn::StoreU(ToPolar(d, Opponent(d, c)).degrees, d, curve.data() + i);
  }
}

// The curve's value at each pixel's hue, into `curve`.
void CurvePass(const PlanarRow& row, const std::array<float, 7>& values, std::vector<float>& curve) {
  HuePass(row, curve);
  HueCurveValues(values, curve.data(), row.count);
}

thread_local std::vector<float> tCurve;

void HuevsLuminanceRow(const HuevsLuminance& f, const PlanarRow& row) {
  CurvePass(row, f.values, tCurve);
  FloatPass(row, [&](DF d, RGBV c, size_t i) {
    const Polar p = ToPolar(d, Opponent(d, c));
    const VF reach = hn::Min(hn::Div(p.chroma, S(d, 0.1f)), S(d, 1.0f));
    const VF shift = hn::Mul(hn::Mul(S(d, 0.1f), hn::LoadU(d, tCurve.data() + i)), reach);
    return RGBV{hn::IfThenElse(p.coloured, hn::Add(c.r, shift), c.r),
                hn::IfThenElse(p.coloured, hn::Add(c.g, shift), c.g),
                hn::IfThenElse(p.coloured, hn::Add(c.b, shift), c.b)};
  });
}

HWY_INLINE RGBV Keep(const Polar& p, const RGBV& changed, const RGBV& c) {
  return {hn::IfThenElse(p.coloured, changed.r, c.r), hn::IfThenElse(p.coloured, changed.g, c.g),
          hn::IfThenElse(p.coloured, changed.b, c.b)};
}

void HuevsSaturationRow(const HuevsSaturation& f, const PlanarRow& row) {
  CurvePass(row, f.values, tCurve);
  FloatPass(row, [&](DF d, RGBV c, size_t i) {
    OpponentV o = Opponent(d, c);
    const Polar p = ToPolar(d, o);
    const VF k = hn::Mul(S(d, f.baseSat), hn::LoadU(d, tCurve.data() + i));
    o.a = hn::Mul(o.a, k);
    o.b = hn::Mul(o.b, k);
    return Keep(p, FromOpponent(d, o), c);
  });
}

void HuevsHueRow(const HuevsHue& f, const PlanarRow& row) {
  if (f.values == std::array<float, 7>{}) return;
  const HueRotationCurve rotation = monotoneHueRotation(f.values);
  HuePass(row, tCurve);
  CurveValues<true>(
      rotation.values, rotation.straight, [&](float h) { return hueRotation(rotation, h); }, tCurve.data(),
      row.count);
  FloatPass(row, [&](DF d, RGBV c, size_t i) {
    OpponentV o = Opponent(d, c);
    const Polar p = ToPolar(d, o);
    const VF angle = hn::Mul(hn::LoadU(d, tCurve.data() + i), S(d, std::numbers::pi_v<float> / 6));
    const VF cs = hn::Cos(d, angle), sn = hn::Sin(d, angle);
    const VF a = hn::Sub(hn::Mul(o.a, cs), hn::Mul(o.b, sn)), b = hn::Add(hn::Mul(o.a, sn), hn::Mul(o.b, cs));
    o.a = a;
    o.b = b;
    return Keep(p, FromOpponent(d, o), c);
  });
}

// ------------------------------------------------------------ looks and white balance

void LookRow(const LookParameters& look, const PlanarRow& row) {
  const float e = kWhiteCode;
  const float keep = 1 - look.blackLift / e;  // as the per-pixel function computes it
  const bool stretches = look.contrast != 1, saturates = look.saturation != 1, tones = look.tones(),
             lifts = look.blackLift != 0;
  if (!stretches && !saturates && !tones && !lifts) return;
  FloatPass(row, [&](DF d, RGBV c, size_t) {
    if (stretches) {
      const VF grey = S(d, kMidGreyCode), contrast = S(d, look.contrast);
      const auto stretch = [&](VF v) { return hn::Add(grey, hn::Mul(hn::Sub(v, grey), contrast)); };
      c = {stretch(c.r), stretch(c.g), stretch(c.b)};
    }
    if (saturates || tones) {
      const VF l = Luminance(d, c);
      if (saturates) c = Saturate(d, c, l, look.saturation);
      if (tones) {
        const VF x = hn::IfThenZeroElse(hn::IsNaN(l), Clamp01(d, hn::Div(l, S(d, e))));
        const VF h = hn::Mul(hn::Mul(x, x), hn::Sub(S(d, 3.0f), hn::Mul(S(d, 2.0f), x)));
        const VF low = hn::Sub(S(d, 1.0f), h);
        const auto tone = [&](VF v, int i) {
          return hn::Add(v, hn::Add(hn::Mul(S(d, look.shadows[i]), low), hn::Mul(S(d, look.highlights[i]), h)));
        };
        c = {tone(c.r, 0), tone(c.g, 1), tone(c.b, 2)};
      }
    }
    if (lifts) {
      const auto lift = [&](VF v) { return hn::Add(S(d, look.blackLift), hn::Mul(v, S(d, keep))); };
      c = {lift(c.r), lift(c.g), lift(c.b)};
    }
    return c;
  });
}

void WhiteBalanceRow(float temperature, float tint, const PlanarRow& row) {
  const float t = 0.5f * kC * temperature, u = 0.5f * kC * tint;
  FloatPass(row, [&](DF d, RGBV c, size_t) {
    return RGBV{hn::Add(c.r, S(d, t)), hn::Sub(c.g, S(d, u)), hn::Sub(c.b, S(d, t))};
  });
}

template <class Op>
HWY_INLINE void PlanesPass(const PlanarRow& row, Op op) {
  for (float* plane : {row.r, row.g, row.b}) FloatValuesPass(plane, row.count, op);
}

// ------------------------------------------------------------ gamut

// gamutClip: std::clamp(v, 0, 1) as it compares (v < 0 gives 0, 1 < v gives
// 1, so −0 stays −0), and NaN becomes 0. Bit for bit the per-pixel result.
void GamutClipRow(const PlanarRow& row) {
  const auto clip = [](DF d, VF v) {
    const VF one = S(d, 1.0f);
    const VF clamped = hn::IfThenElse(hn::Lt(v, hn::Zero(d)), hn::Zero(d), hn::IfThenElse(hn::Lt(one, v), one, v));
    return hn::IfThenZeroElse(hn::IsNaN(v), clamped);
  };
  PlanesPass(row, clip);
}

// a·b as a product of its own: the compiler may not fuse it with the
// operation that takes it (GCC contracts vector multiplies and adds into fused
// multiply-adds on targets that have them), so it rounds as the per-pixel
// function's product does.
HWY_INLINE VF MulUnfused(VF a, VF b) {
  VF product = hn::Mul(a, b);
#if HWY_NATIVE_FMA && HWY_ARCH_X86 && (defined(__GNUC__) || defined(__clang__))
  asm("" : "+v"(product.raw));
#elif HWY_NATIVE_FMA && HWY_ARCH_ARM_A64 && HWY_TARGET == HWY_NEON && (defined(__GNUC__) || defined(__clang__))
  asm("" : "+w"(product.raw));
#endif
  return product;
}

// compressTowardGrey lane by lane. The top channel is picked as std::max
// picks it from the three (the first of the largest, so a NaN red channel is
// the top and leaves the pixel unchanged), and every step is one rounded
// operation of the per-pixel function's, in its order.
HWY_INLINE RGBV CompressTowardGrey(DF d, const RGBV& c) {
  VF top = c.r;
  top = hn::IfThenElse(hn::Lt(top, c.g), c.g, top);
  top = hn::IfThenElse(hn::Lt(top, c.b), c.b, top);
  const auto usable = hn::And(hn::Gt(top, hn::Zero(d)), hn::Not(hn::IsInf(top)));
  const auto compress = [&](VF v) {
    const VF distance = hn::Div(hn::Sub(top, v), top);
    const auto far = hn::And(usable, hn::Gt(distance, S(d, 0.8f)));
    if (HWY_LIKELY(hn::AllFalse(d, far))) return v;
    const VF x = hn::Sub(distance, S(d, 0.8f));
    const VF eased = hn::Add(S(d, 0.8f), hn::Div(hn::Mul(S(d, 0.2f), x), hn::Add(x, S(d, 0.2f))));
    const VF compressed = hn::IfThenElse(hn::IsInf(distance), S(d, 1.0f), eased);
    return hn::IfThenElse(far, hn::Sub(top, MulUnfused(compressed, top)), v);
  };
  return RGBV{compress(c.r), compress(c.g), compress(c.b)};
}

void GamutMapRow(const PlanarRow& row) {
  FloatPass(row, [](DF d, RGBV c, size_t) { return CompressTowardGrey(d, c); });
}

// ------------------------------------------------------------ lookup-table stages

void LUTInputColorSpaceRow(const Matrix3& m, bool gamutMapping, const PlanarRow& row) {
  FloatPass(row, [&](DF d, RGBV c, size_t) {
    c = Apply(d, m, c);
    return gamutMapping ? CompressTowardGrey(d, c) : c;
  });
}

// log10 and log2 of max(x, FLT_MIN), as the per-pixel shapers take them.
HWY_INLINE VF SafeLog10(DF d, VF x) { return hn::Log10(d, hn::Max(x, S(d, FLT_MIN))); }
HWY_INLINE VF SafeLog2(DF d, VF x) { return hn::Log2(d, hn::Max(x, S(d, FLT_MIN))); }

void LUTInputShaperRow(int which, const PlanarRow& row) {
  // a·log10(b·x + c) + d where `log` holds (x compared with the cut), else
  // e·x + f; NaN lanes take the linear segment, as the comparisons send them.
  const auto logAffine = [&](float cut, bool inclusive, float a, float b, float c, float dd, float e, float f) {
    PlanesPass(row, [=](DF d, VF x) {
      const auto log = inclusive ? hn::Ge(x, S(d, cut)) : hn::Gt(x, S(d, cut));
      const VF high = hn::Add(hn::Mul(S(d, a), SafeLog10(d, hn::Add(hn::Mul(S(d, b), x), S(d, c)))), S(d, dd));
      const VF low = hn::Add(hn::Mul(S(d, e), x), S(d, f));
      return hn::IfThenElse(log, high, low);
    });
  };
  switch (static_cast<LUTInputShaper>(which)) {
    case LUTInputShaper::arriLogC3:
      return logAffine(0.010591f, false, 0.247190f, 5.555556f, 0.052272f, 0.385537f, 5.367655f, 0.092809f);
    case LUTInputShaper::arriLogC4: {
      const double a = (262144.0 - 16) / 117.45, b = (1023.0 - 95) / 1023, c = 95.0 / 1023;
      const double s = (7 * std::log(2.0) * std::exp2(7 - 14 * c / b)) / (a * b);
      const double t = (std::exp2(14 * (-c / b) + 6) - 64) / a;
      return PlanesPass(row, [=](DF d, VF x) {
        const VF high = hn::Add(hn::Mul(hn::Div(hn::Sub(SafeLog2(d, hn::Add(hn::Mul(S(d, static_cast<float>(a)), x), S(d, 64.0f))),
                                                        S(d, 6.0f)),
                                                S(d, 14.0f)),
                                        S(d, static_cast<float>(b))),
                                S(d, static_cast<float>(c)));
        const VF low = hn::Div(hn::Sub(x, S(d, static_cast<float>(t))), S(d, static_cast<float>(s)));
        return hn::IfThenElse(hn::Ge(x, S(d, static_cast<float>(t))), high, low);
      });
    }
    case LUTInputShaper::clog2:
      return PlanesPass(row, [](DF d, VF x) {
        const VF level = SafeLog10(d, hn::Add(hn::Div(hn::Mul(S(d, 87.09937546f), hn::Abs(x)), S(d, 0.9f)), S(d, 1.0f)));
        return hn::Add(hn::CopySign(hn::Mul(S(d, 0.24136077f), level), x), S(d, 0.092864125f));
      });
    case LUTInputShaper::davinciIntermediate: return EncodePlanes(row);
    case LUTInputShaper::slog3:
      return PlanesPass(row, [](DF d, VF x) {
        const VF high = hn::Div(hn::Add(S(d, 420.0f), hn::Mul(S(d, 261.5f), SafeLog10(d, hn::Div(hn::Add(x, S(d, 0.01f)), S(d, 0.19f))))),
                                S(d, 1023.0f));
        const VF low = hn::Div(hn::Add(hn::Div(hn::Mul(x, S(d, 171.2102946929f - 95)), S(d, 0.01125f)), S(d, 95.0f)),
                               S(d, 1023.0f));
        return hn::IfThenElse(hn::Ge(x, S(d, 0.01125f)), high, low);
      });
    case LUTInputShaper::flog:
      return logAffine(0.00089f, true, 0.344676f, 0.555556f, 0.009468f, 0.790453f, 8.735631f, 0.092864f);
    case LUTInputShaper::flog2:
      return logAffine(0.000889f, true, 0.245281f, 5.555556f, 0.064829f, 0.384316f, 8.799461f, 0.092864f);
    case LUTInputShaper::panasonicVlog:
      return logAffine(0.01f, true, 0.241514f, 1.0f, 0.00873f, 0.598206f, 5.6f, 0.125f);
    case LUTInputShaper::applelog:
      return PlanesPass(row, [](DF d, VF x) {
        const VF high = hn::Add(hn::Mul(S(d, 0.08550479f), SafeLog2(d, hn::Add(x, S(d, 0.00964052f)))), S(d, 0.69336945f));
        const VF shifted = hn::Add(x, S(d, 0.05641088f));
        const VF toe = hn::Mul(hn::Mul(S(d, 47.28711236f), shifted), shifted);
        const VF low = hn::IfThenElseZero(hn::Ge(x, S(d, -0.05641088f)), toe);
        return hn::IfThenElse(hn::Ge(x, S(d, 0.01f)), high, low);
      });
    case LUTInputShaper::redlog3g10:
      return PlanesPass(row, [](DF d, VF x) {
        const VF y = hn::Add(x, S(d, 0.01f));
        const VF high = hn::Mul(S(d, 0.224282f), SafeLog10(d, hn::Add(hn::Mul(S(d, 155.975327f), y), S(d, 1.0f))));
        return hn::IfThenElse(hn::Lt(y, hn::Zero(d)), hn::Mul(S(d, 15.1927f), y), high);
      });
    case LUTInputShaper::acescct:
      return PlanesPass(row, [](DF d, VF x) {
        const VF low = hn::Add(hn::Mul(S(d, 10.5402377416545f), x), S(d, 0.0729055341958355f));
        const VF high = hn::Div(hn::Add(SafeLog2(d, x), S(d, 9.72f)), S(d, 17.52f));
        return hn::IfThenElse(hn::Le(x, S(d, 0.0078125f)), low, high);
      });
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora::drt2499
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora::drt2499::rows {

HWY_EXPORT(Encode);
HWY_EXPORT(Decode);
HWY_EXPORT(EncodePlanes);
HWY_EXPORT(DecodePlanes);
HWY_EXPORT(SceneToIntermediateRow);
HWY_EXPORT(IntermediateToDisplayRow);
HWY_EXPORT(SceneToIntermediateForCodesRow);
HWY_EXPORT(IntermediateToDisplayForCodesRow);
HWY_EXPORT(SceneToDisplayRow);
HWY_EXPORT(DisplayToIntermediateRow);
HWY_EXPORT(DisplayGradingRow);
HWY_EXPORT(IntermediateGradingRow);
HWY_EXPORT(IntermediateCurvesRow);
HWY_EXPORT(HuevsLuminanceRow);
HWY_EXPORT(HuevsSaturationRow);
HWY_EXPORT(HuevsHueRow);
HWY_EXPORT(HueCurveValues);
HWY_EXPORT(LookRow);
HWY_EXPORT(WhiteBalanceRow);
HWY_EXPORT(GamutClipRow);
HWY_EXPORT(GamutMapRow);
HWY_EXPORT(LUTInputColorSpaceRow);
HWY_EXPORT(LUTInputShaperRow);

void encode(float* values, std::size_t count) { HWY_DYNAMIC_DISPATCH(Encode)(values, count); }
void decode(float* values, std::size_t count) { HWY_DYNAMIC_DISPATCH(Decode)(values, count); }
void linearToIntermediate(const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(EncodePlanes)(row); }
void intermediateToLinear(const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(DecodePlanes)(row); }
void sceneToIntermediate(const SceneToIntermediate& f, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(SceneToIntermediateRow)(f, row);
}
void intermediateToDisplay(const IntermediateToDisplay& f, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(IntermediateToDisplayRow)(f, row);
}
void sceneToIntermediateForEightBitCodes(const SceneToIntermediate& f, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(SceneToIntermediateForCodesRow)(f, row);
}
void intermediateToDisplayForEightBitCodes(const IntermediateToDisplay& f, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(IntermediateToDisplayForCodesRow)(f, row);
}
void sceneToDisplay(const SceneToIntermediate& scene, const IntermediateToDisplay& display, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(SceneToDisplayRow)(scene, display, row);
}
void displayToIntermediate(const DisplayToIntermediate& f, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(DisplayToIntermediateRow)(f, row);
}
void displayGrading(const DisplayGrading& f, const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(DisplayGradingRow)(f, row); }
void intermediateGrading(const IntermediateGrading& f, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(IntermediateGradingRow)(f, row);
}
void intermediateCurves(const IntermediateCurves& f, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(IntermediateCurvesRow)(f, row);
}
void huevsLuminance(const HuevsLuminance& f, const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(HuevsLuminanceRow)(f, row); }
void huevsSaturation(const HuevsSaturation& f, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(HuevsSaturationRow)(f, row);
}
void huevsHue(const HuevsHue& f, const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(HuevsHueRow)(f, row); }
void look(const LookParameters& look, const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(LookRow)(look, row); }
void whiteBalance(float temperature, float tint, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(WhiteBalanceRow)(temperature, tint, row);
}
void gamutClip(const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(GamutClipRow)(row); }
void gamutMap(const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(GamutMapRow)(row); }
void lutInputColorSpace(const Matrix3& m, bool gamutMapping, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(LUTInputColorSpaceRow)(m, gamutMapping, row);
}
void lutInputShaper(LUTInputShaper shaper, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(LUTInputShaperRow)(static_cast<int>(shaper), row);
}
void lutOutputColorSpace(LUTOutputColorSpace space, const PlanarRow& row) {
  const auto planes = [&](TransferFunction curve, float gamma) {
    for (float* plane : {row.r, row.g, row.b}) pelora::rows::decodeTransfer(curve, gamma, plane, row.count);
  };
  switch (space) {
    case LUTOutputColorSpace::displaySRGB:
    case LUTOutputColorSpace::picewiseSRGB: return planes(TransferFunction::sRGB, 1);
    case LUTOutputColorSpace::bt1886: return planes(TransferFunction::gamma, 2.4f);
    case LUTOutputColorSpace::rec709A: return planes(TransferFunction::gamma, 1.961f);
    case LUTOutputColorSpace::appleP3D65:
      planes(TransferFunction::sRGB, 1);
      return pelora::rows::applyMatrix3(row, lut::p3ToRec709Rows());
    case LUTOutputColorSpace::power22P3D65:
      planes(TransferFunction::gamma, 2.2f);
      return pelora::rows::applyMatrix3(row, lut::p3ToRec709Rows());
  }
}
void hueCurve(const std::array<float, 7>& values, float* degrees, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(HueCurveValues)(values, degrees, count);
}

}  // namespace pelora::drt2499::rows
#endif
