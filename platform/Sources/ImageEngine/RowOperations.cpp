// Highway implementations of the row building blocks. This file is compiled
// once per SIMD target (foreach_target.h includes it again for each).
#undef HWY_TARGET_INCLUDE
// The path must name this very file as the include path finds it, since foreach_target.h includes
// whatever is named here to compile the code below again for the next target.
#define HWY_TARGET_INCLUDE "ImageEngine/RowOperations.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include "ImageEngine/ColorMath.h"
#include "ImageEngine/FastLog2Exp2-inl.h"
#include "ImageEngine/RowOperations.h"

// Functions between this and HWY_AFTER_NAMESPACE are compiled with the current target's
// instruction set enabled, so code that uses hn:: vectors has to stay between the two.
HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;

// log2 of a positive normal float (the hot path of every transfer curve).
HWY_INLINE VF Log2Positive(DF d, VF x) { return fastmath::HWY_NAMESPACE::Log2Positive(d, x); }

// 2^y, y clamped to [−126, 128] (below gives 2^−126, above ∞).
HWY_INLINE VF Exp2(DF d, VF y) {
  // The clamp lets callers pass p · log2(x) unchecked: 1e-30 to the power 2.4 asks for an exponent
  // near −239, which becomes −126.
  return fastmath::HWY_NAMESPACE::Exp2InRange(d, hn::Min(hn::Max(y, hn::Set(d, -126.0f)), hn::Set(d, 128.0f)));
}

// |x|^p for x ≥ 0, with 0^p handled exactly (p > 0 gives 0; tiny values
// are taken as 0).
HWY_INLINE VF PowPositive(DF d, VF x, VF p) {
  // Raising the input to 1e-30 keeps zeros and denormals away from Log2Positive, which takes
  // positive normal floats only. The lanes raised here are zeroed below, which suits positive
  // exponents only; SignedPower picks its own value for them.
  const VF result = Exp2(d, hn::Mul(p, Log2Positive(d, hn::Max(x, hn::Set(d, 1e-30f)))));
  return hn::IfThenZeroElse(hn::Le(x, hn::Set(d, 1e-30f)), result);
}

// Curves are computed on |x|, and this puts the sign back: −0.5 under gamma 2 becomes 0.25 and
// then −0.25. NaN is taken from the original because the Max and Min inside the curves may have
// replaced it with a number.
HWY_INLINE VF Finish(VF magnitude, VF original) {
  // Mirror for negative inputs and let NaN through unchanged.
  const VF signed_ = hn::CopySign(magnitude, original);
  return hn::IfThenElse(hn::IsNaN(original), original, signed_);
}

// Works in whole aligned vectors, so `values` must be vector-aligned and padded to a multiple of
// the vector length: with 8 lanes and a count of 10, it reads and rewrites 16 floats. The curve
// gets |x| and need not handle signs or NaN.
template <class Curve>
HWY_INLINE void ForEachValue(float* HWY_RESTRICT values, size_t count, Curve curve) {
  const DF d;
  const size_t N = hn::Lanes(d);
  for (size_t i = 0; i < count; i += N) {
    const VF x = hn::Load(d, values + i);
    hn::Store(Finish(curve(d, hn::Abs(x)), x), d, values + i);
  }
}

// Turns encoded values into linear ones in place. `gamma` is read by the gamma case only, and a
// `function` that matches no case leaves the values as they are.
void DecodeTransfer(int function, float gamma, float* HWY_RESTRICT values, size_t count) {
  switch (static_cast<TransferFunction>(function)) {
    case TransferFunction::linear: return;
    case TransferFunction::gamma:
      ForEachValue(values, count, [gamma](DF d, VF ax) { return PowPositive(d, ax, hn::Set(d, gamma)); });
      return;
    case TransferFunction::sRGB:
      ForEachValue(values, count, [](DF d, VF ax) {
        // Both segments are computed for every lane and the right one is picked at the end. For
        // 0.5 the base is 0.555 / 1.055 ≈ 0.526, and its 2.4th power is about 0.214.
        const VF low = hn::Mul(ax, hn::Set(d, 1.0f / 12.92f));
        const VF base = hn::MulAdd(ax, hn::Set(d, 1.0f / 1.055f), hn::Set(d, 0.055f / 1.055f));
        const VF high = PowPositive(d, base, hn::Set(d, 2.4f));
        return hn::IfThenElse(hn::Le(ax, hn::Set(d, 0.04045f)), low, high);
      });
      return;
    case TransferFunction::rec709:
      ForEachValue(values, count, [](DF d, VF ax) {
        const float alpha = static_cast<float>(engine::kRec709Alpha);
        const VF low = hn::Mul(ax, hn::Set(d, 1.0f / 4.5f));
        const VF base = hn::MulAdd(ax, hn::Set(d, 1.0f / alpha), hn::Set(d, (alpha - 1.0f) / alpha));
        const VF high = PowPositive(d, base, hn::Set(d, 1.0f / 0.45f));
        // The split is at 4.5 · beta because the input is encoded here; EncodeTransfer compares
        // its linear input with beta itself. The two must move together, or values near the split
        // no longer round-trip.
        return hn::IfThenElse(hn::Lt(ax, hn::Set(d, static_cast<float>(4.5 * engine::kRec709Beta))), low, high);
      });
      return;
    case TransferFunction::romm:
      ForEachValue(values, count, [](DF d, VF ax) {
        const VF low = hn::Mul(ax, hn::Set(d, 1.0f / 16.0f));
        const VF high = PowPositive(d, ax, hn::Set(d, 1.8f));
        // The segments meet at 16/512 = 2^−5: the line gives 2^−5 / 16 = 2^−9, and the power gives
        // 2^(−5 · 1.8) = 2^−9 as well. That is the 1/512 at which EncodeTransfer splits.
        return hn::IfThenElse(hn::Lt(ax, hn::Set(d, 16.0f / 512.0f)), low, high);
      });
      return;
  }
}

// The inverse of DecodeTransfer, case by case, with the same rules for `gamma`, signs, NaN and
// padding. A change to a curve's constants has to be made in both.
void EncodeTransfer(int function, float gamma, float* HWY_RESTRICT values, size_t count) {
  switch (static_cast<TransferFunction>(function)) {
    case TransferFunction::linear: return;
    case TransferFunction::gamma:
      ForEachValue(values, count, [gamma](DF d, VF ax) { return PowPositive(d, ax, hn::Set(d, 1.0f / gamma)); });
      return;
    case TransferFunction::sRGB:
      ForEachValue(values, count, [](DF d, VF ax) {
        const VF low = hn::Mul(ax, hn::Set(d, 12.92f));
        // Undoes the decoding example: 0.214 to the power 1/2.4 is about 0.526, and 0.526 · 1.055
        // − 0.055 gives 0.5 again.
        const VF high =
            hn::MulAdd(PowPositive(d, ax, hn::Set(d, 1.0f / 2.4f)), hn::Set(d, 1.055f), hn::Set(d, -0.055f));
        return hn::IfThenElse(hn::Le(ax, hn::Set(d, 0.0031308f)), low, high);
      });
      return;
    case TransferFunction::rec709:
      ForEachValue(values, count, [](DF d, VF ax) {
        const float alpha = static_cast<float>(engine::kRec709Alpha);
        const VF low = hn::Mul(ax, hn::Set(d, 4.5f));
        const VF high =
            hn::MulAdd(PowPositive(d, ax, hn::Set(d, 0.45f)), hn::Set(d, alpha), hn::Set(d, 1.0f - alpha));
        return hn::IfThenElse(hn::Lt(ax, hn::Set(d, static_cast<float>(engine::kRec709Beta))), low, high);
      });
      return;
    case TransferFunction::romm:
      ForEachValue(values, count, [](DF d, VF ax) {
        const VF low = hn::Mul(ax, hn::Set(d, 16.0f));
        const VF high = PowPositive(d, ax, hn::Set(d, 1.0f / 1.8f));
        return hn::IfThenElse(hn::Lt(ax, hn::Set(d, 1.0f / 512.0f)), low, high);
      });
      return;
  }
}

// Raises |x| to any exponent, zero and negative included, and keeps the sign of x: −8 with
// exponent 1/3 goes through log2 8 = 3 and 2^1 to −2. Needs the same alignment and padding as
// ForEachValue.
void SignedPower(float* HWY_RESTRICT values, size_t count, float exponent) {
  const DF d;
  const size_t N = hn::Lanes(d);
  const VF p = hn::Set(d, exponent);
  // The result for |x| up to 1e-30, where the logarithm is not usable: 0, 1 or infinity for a
  // positive, zero or negative exponent. Finish still applies the sign, so −0 with a negative
  // exponent gives −∞.
  const VF atZero = hn::Set(d, exponent > 0 ? 0.0f : (exponent == 0 ? 1.0f : HUGE_VALF));
  for (size_t i = 0; i < count; i += N) {
    const VF x = hn::Load(d, values + i);
    const VF ax = hn::Abs(x);
    VF y = Exp2(d, hn::Mul(p, Log2Positive(d, hn::Max(ax, hn::Set(d, 1e-30f)))));
    y = hn::IfThenElse(hn::Le(ax, hn::Set(d, 1e-30f)), atZero, y);
    // Makes the magnitude exactly 1, whatever the logarithm and exponential return. After Finish,
    // −3 gives −1 and NaN stays NaN.
    if (exponent == 0) y = hn::Set(d, 1.0f);
    hn::Store(Finish(y, x), d, values + i);
  }
}

// Limits values to [lo, hi] and, unlike the curves, replaces NaN, with `lo`: for 0 to 1, 1.5 gives
// 1 and NaN gives 0. `lo` must not exceed `hi`, or every number comes out as `hi`.
void Clamp(float* HWY_RESTRICT values, size_t count, float lo, float hi) {
  const DF d;
  const size_t N = hn::Lanes(d);
  const VF vlo = hn::Set(d, lo), vhi = hn::Set(d, hi);
  for (size_t i = 0; i < count; i += N) {
    const VF x = hn::Load(d, values + i);
    // Max with the operands in this order turns NaN into lo on x86; make it explicit.
    const VF clamped = hn::Min(hn::Max(x, vlo), vhi);
    hn::Store(hn::IfThenElse(hn::IsNaN(x), vlo, clamped), d, values + i);
  }
}

// Plain x · factor + offset with no mirroring, so the offset moves negative values the same way as
// positive ones. Whole vectors are written, padding included.
void ScaleAndOffset(float* HWY_RESTRICT values, size_t count, float factor, float offset) {
  const DF d;
  const size_t N = hn::Lanes(d);
  const VF f = hn::Set(d, factor), o = hn::Set(d, offset);
  for (size_t i = 0; i < count; i += N) hn::Store(hn::MulAdd(hn::Load(d, values + i), f, o), d, values + i);
}

// `m` is row by row: m[0..2] weigh the old r, g and b for the new r, m[3..5] for g and m[6..8] for
// b.
void ApplyMatrix3(float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, size_t count,
                  const float* m) {
  const DF d;
  const size_t N = hn::Lanes(d);
  const VF m0 = hn::Set(d, m[0]), m1 = hn::Set(d, m[1]), m2 = hn::Set(d, m[2]);
  const VF m3 = hn::Set(d, m[3]), m4 = hn::Set(d, m[4]), m5 = hn::Set(d, m[5]);
  const VF m6 = hn::Set(d, m[6]), m7 = hn::Set(d, m[7]), m8 = hn::Set(d, m[8]);
  for (size_t i = 0; i < count; i += N) {
    // All three channels are loaded before the first store, since the results overwrite the inputs
    // and g and b still need the old r.
    const VF vr = hn::Load(d, r + i), vg = hn::Load(d, g + i), vb = hn::Load(d, b + i);
    hn::Store(hn::MulAdd(m2, vb, hn::MulAdd(m1, vg, hn::Mul(m0, vr))), d, r + i);
    hn::Store(hn::MulAdd(m5, vb, hn::MulAdd(m4, vg, hn::Mul(m3, vr))), d, g + i);
    hn::Store(hn::MulAdd(m8, vb, hn::MulAdd(m7, vg, hn::Mul(m6, vr))), d, b + i);
  }
}

// `m` holds four rows of four weights (r, g, b, a), one row per output channel, then the four
// offsets at 16 to 19. New g, for example, is m[4]·r + m[5]·g + m[6]·b + m[7]·a + m[17].
void ApplyColorMatrix(float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, float* HWY_RESTRICT a,
                      size_t count, const float* m) {
  const DF d;
  const size_t N = hn::Lanes(d);
  VF w[20];
  for (int k = 0; k < 20; ++k) w[k] = hn::Set(d, m[k]);
  for (size_t i = 0; i < count; i += N) {
    const VF vr = hn::Load(d, r + i), vg = hn::Load(d, g + i), vb = hn::Load(d, b + i), va = hn::Load(d, a + i);
    VF out[4];
    for (int c = 0; c < 4; ++c) {
      // The sum starts from the offset and adds r, g, b and then a. The order affects rounding,
      // and ApplyColorMatrix3 adds its terms in the same one.
      out[c] = hn::MulAdd(w[4 * c + 3], va,
                          hn::MulAdd(w[4 * c + 2], vb, hn::MulAdd(w[4 * c + 1], vg, hn::MulAdd(w[4 * c], vr, w[16 + c]))));
    }
    hn::Store(out[0], d, r + i);
    hn::Store(out[1], d, g + i);
    hn::Store(out[2], d, b + i);
    hn::Store(out[3], d, a + i);
  }
}

// Same layout of `m`, but alpha is neither read nor written: the alpha column, the fourth row and
// m[19] are ignored. It stands in for ApplyColorMatrix only when those leave alpha out of the
// colours and unchanged, which the caller must know.
void ApplyColorMatrix3(float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, size_t count,
                       const float* m) {
  const DF d;
  const size_t N = hn::Lanes(d);
  VF w[20];
  for (int k = 0; k < 20; ++k) w[k] = hn::Set(d, m[k]);
  for (size_t i = 0; i < count; i += N) {
    const VF vr = hn::Load(d, r + i), vg = hn::Load(d, g + i), vb = hn::Load(d, b + i);
    VF out[3];
    for (int c = 0; c < 3; ++c) {
      out[c] = hn::MulAdd(w[4 * c + 2], vb, hn::MulAdd(w[4 * c + 1], vg, hn::MulAdd(w[4 * c], vr, w[16 + c])));
    }
    hn::Store(out[0], d, r + i);
    hn::Store(out[1], d, g + i);
    hn::Store(out[2], d, b + i);
  }
}

// Uses only the diagonal weights m[0], m[5], m[10] and the offsets m[16..18], so other weights are
// silently ignored. With m[0] = 2 and m[16] = 0.1, a red of 0.3 becomes 0.7.
void ApplyColorMatrixDiagonal(float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, size_t count,
                              const float* m) {
  const DF d;
  const size_t N = hn::Lanes(d);
  const VF m0 = hn::Set(d, m[0]), m5 = hn::Set(d, m[5]), m10 = hn::Set(d, m[10]);
  const VF b0 = hn::Set(d, m[16]), b1 = hn::Set(d, m[17]), b2 = hn::Set(d, m[18]);
  for (size_t i = 0; i < count; i += N) {
    hn::Store(hn::MulAdd(m0, hn::Load(d, r + i), b0), d, r + i);
    hn::Store(hn::MulAdd(m5, hn::Load(d, g + i), b1), d, g + i);
    hn::Store(hn::MulAdd(m10, hn::Load(d, b + i), b2), d, b + i);
  }
}

// Splits RGBA pixels into planes. The planes must be vector-aligned, `rgba` need not be, and
// nothing past `count` is touched: 10 pixels with 8 lanes take one vector and two single steps.
void Deinterleave(const float* HWY_RESTRICT rgba, float* HWY_RESTRICT r, float* HWY_RESTRICT g,
                  float* HWY_RESTRICT b, float* HWY_RESTRICT a, size_t count, bool unpremultiply) {
  const DF d;
  const size_t N = hn::Lanes(d);
  const VF one = hn::Set(d, 1.0f);
  size_t i = 0;
  for (; i + N <= count; i += N) {
    VF vr, vg, vb, va;
    hn::LoadInterleaved4(d, rgba + 4 * i, vr, vg, vb, va);
    if (unpremultiply) {
      const auto nonzero = hn::Ne(va, hn::Zero(d));
      // Pixels with zero alpha get an inverse of 0, so their colours become 0 instead of infinity
      // or NaN. A premultiplied red of 0.2 at alpha 0.5 gets the inverse 2 and becomes 0.4.
      const VF inverse = hn::IfThenElseZero(nonzero, hn::Div(one, va));
      vr = hn::Mul(vr, inverse);
      vg = hn::Mul(vg, inverse);
      vb = hn::Mul(vb, inverse);
    }
    hn::Store(vr, d, r + i);
    hn::Store(vg, d, g + i);
    hn::Store(vb, d, b + i);
    hn::Store(va, d, a + i);
  }
  // The same operations one pixel at a time, so results do not depend on
  // where a pixel falls in the row.
  for (; i < count; ++i) {
    const float* p = rgba + 4 * i;
    // Takes the reciprocal and then multiplies, as the vector loop does; dividing each colour by
    // alpha directly could round differently.
    const float inverse = unpremultiply ? (p[3] != 0.0f ? 1.0f / p[3] : 0.0f) : 1.0f;
    r[i] = unpremultiply ? p[0] * inverse : p[0];
    g[i] = unpremultiply ? p[1] * inverse : p[1];
    b[i] = unpremultiply ? p[2] * inverse : p[2];
    a[i] = p[3];
  }
}

// The reverse of Deinterleave, writing exactly 4 · count floats. With `premultiply`, a pixel of
// zero alpha loses its colour, which unpremultiplying cannot bring back.
void Interleave(const float* HWY_RESTRICT r, const float* HWY_RESTRICT g, const float* HWY_RESTRICT b,
                const float* HWY_RESTRICT a, float* HWY_RESTRICT rgba, size_t count, bool premultiply) {
  const DF d;
  const size_t N = hn::Lanes(d);
  size_t i = 0;
  for (; i + N <= count; i += N) {
    VF vr = hn::Load(d, r + i), vg = hn::Load(d, g + i), vb = hn::Load(d, b + i);
    const VF va = hn::Load(d, a + i);
    if (premultiply) {
      vr = hn::Mul(vr, va);
      vg = hn::Mul(vg, va);
      vb = hn::Mul(vb, va);
    }
    hn::StoreInterleaved4(vr, vg, vb, va, d, rgba + 4 * i);
  }
  for (; i < count; ++i) {
    float* p = rgba + 4 * i;
    p[0] = premultiply ? r[i] * a[i] : r[i];
    p[1] = premultiply ? g[i] * a[i] : g[i];
    p[2] = premultiply ? b[i] * a[i] : b[i];
    p[3] = a[i];
  }
}

// Multiplies the colour planes by alpha in place and leaves alpha alone. Nothing records that it
// has run, so a second call would multiply by alpha again.
void Premultiply(float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, const float* HWY_RESTRICT a,
                 size_t count) {
  const DF d;
  const size_t N = hn::Lanes(d);
  size_t i = 0;
  for (; i + N <= count; i += N) {
    const VF va = hn::Load(d, a + i);
    hn::Store(hn::Mul(hn::Load(d, r + i), va), d, r + i);
    hn::Store(hn::Mul(hn::Load(d, g + i), va), d, g + i);
    hn::Store(hn::Mul(hn::Load(d, b + i), va), d, b + i);
  }
  // Finishes the pixels that do not fill a vector, so this function, unlike the curves and
  // matrices, leaves the padding unchanged.
  for (; i < count; ++i) {
    r[i] *= a[i];
    g[i] *= a[i];
    b[i] *= a[i];
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora {
// Each export builds the table of per-target versions from which HWY_DYNAMIC_DISPATCH picks one
// for the running CPU. A new row function needs its line here before a wrapper below can call it.
HWY_EXPORT(DecodeTransfer);
HWY_EXPORT(EncodeTransfer);
HWY_EXPORT(SignedPower);
HWY_EXPORT(Clamp);
HWY_EXPORT(ScaleAndOffset);
HWY_EXPORT(ApplyMatrix3);
HWY_EXPORT(ApplyColorMatrix);
HWY_EXPORT(ApplyColorMatrix3);
HWY_EXPORT(ApplyColorMatrixDiagonal);
HWY_EXPORT(Deinterleave);
HWY_EXPORT(Interleave);
HWY_EXPORT(Premultiply);

namespace rows {

// The wrappers pass the row's planes straight on, so the alignment and padding the vector
// functions need are up to whoever made the row.
void applyMatrix3(const PlanarRow& row, const std::array<float, 9>& m) {
  HWY_DYNAMIC_DISPATCH(ApplyMatrix3)(row.r, row.g, row.b, row.count, m.data());
}
void applyColorMatrix(const PlanarRow& row, const std::array<float, 20>& m) {
  HWY_DYNAMIC_DISPATCH(ApplyColorMatrix)(row.r, row.g, row.b, row.a, row.count, m.data());
}
void applyColorMatrix3(const PlanarRow& row, const std::array<float, 20>& m) {
  HWY_DYNAMIC_DISPATCH(ApplyColorMatrix3)(row.r, row.g, row.b, row.count, m.data());
}
void applyColorMatrixDiagonal(const PlanarRow& row, const std::array<float, 20>& m) {
  HWY_DYNAMIC_DISPATCH(ApplyColorMatrixDiagonal)(row.r, row.g, row.b, row.count, m.data());
}
void decodeTransfer(TransferFunction function, float gamma, float* values, std::size_t count) {
  // Linear values are already right, so this returns before any dispatch.
  if (function == TransferFunction::linear) return;
  HWY_DYNAMIC_DISPATCH(DecodeTransfer)(static_cast<int>(function), gamma, values, count);
}
void encodeTransfer(TransferFunction function, float gamma, float* values, std::size_t count) {
  if (function == TransferFunction::linear) return;
  HWY_DYNAMIC_DISPATCH(EncodeTransfer)(static_cast<int>(function), gamma, values, count);
}
void signedPower(float* values, std::size_t count, float exponent) {
  HWY_DYNAMIC_DISPATCH(SignedPower)(values, count, exponent);
}
void clamp(float* values, std::size_t count, float lo, float hi) {
  HWY_DYNAMIC_DISPATCH(Clamp)(values, count, lo, hi);
}
void scaleAndOffset(float* values, std::size_t count, float factor, float offset) {
  HWY_DYNAMIC_DISPATCH(ScaleAndOffset)(values, count, factor, offset);
}
void deinterleave(const float* rgba, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(Deinterleave)(rgba, row.r, row.g, row.b, row.a, row.count, false);
}
void interleave(const PlanarRow& row, float* rgba) {
  HWY_DYNAMIC_DISPATCH(Interleave)(row.r, row.g, row.b, row.a, rgba, row.count, false);
}
// Shares Deinterleave with `deinterleave` above; only the last flag differs.
void unpremultiplyToPlanar(const float* rgba, const PlanarRow& row) {
  HWY_DYNAMIC_DISPATCH(Deinterleave)(rgba, row.r, row.g, row.b, row.a, row.count, true);
}
void premultiplyFromPlanar(const PlanarRow& row, float* rgba) {
  HWY_DYNAMIC_DISPATCH(Interleave)(row.r, row.g, row.b, row.a, rgba, row.count, true);
}
void premultiply(const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(Premultiply)(row.r, row.g, row.b, row.a, row.count); }

}  // namespace rows
}  // namespace pelora
#endif
