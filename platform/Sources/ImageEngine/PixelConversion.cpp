// Highway implementations of the pixel-format conversions. Vector bodies and
// scalar tails do the same IEEE operations, so a pixel converts the same way
// wherever it falls in a row.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ImageEngine/PixelConversion.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "ImageEngine/Half.h"
#include "ImageEngine/PixelConversion.h"
#include "ImageEngine/RowOperations.h"

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;

HWY_INLINE VI HalfBitsFromFloat(DF df, VF v) {
  const DI di;
  const VI w = hn::BitCast(di, v);
  const VI sign = hn::And(hn::ShiftRight<16>(w), hn::Set(di, 0x8000));
  const VI magnitude = hn::And(w, hn::Set(di, 0x7FFFFFFF));
  // Rounding by the FPU: see floatToHalfBits.
  VF base = hn::Mul(hn::Mul(hn::BitCast(df, magnitude), hn::Set(df, 0x1.0p+112f)), hn::Set(df, 0x1.0p-110f));
  const VI exponent = hn::Max(hn::And(magnitude, hn::Set(di, 0x7F800000)), hn::Set(di, 0x38800000));
  base = hn::Add(hn::BitCast(df, hn::Add(exponent, hn::Set(di, 0x07800000))), base);
  const VI bits = hn::BitCast(di, base);
  const VI finite = hn::Add(hn::And(hn::ShiftRight<13>(bits), hn::Set(di, 0x7C00)), hn::And(bits, hn::Set(di, 0x0FFF)));
  VI payload = hn::And(hn::ShiftRight<13>(magnitude), hn::Set(di, 0x3FF));
  payload = hn::IfThenElse(hn::Eq(payload, hn::Zero(di)), hn::Set(di, 0x200), payload);
  const VI nan = hn::Or(payload, hn::Set(di, 0x7C00));
  const auto isNaN = hn::Gt(magnitude, hn::Set(di, 0x7F800000));
  return hn::Or(sign, hn::IfThenElse(isNaN, nan, finite));
}

HWY_INLINE VF FloatFromHalfBits(DF df, VI h) {
  const DI di;
  const VI sign = hn::ShiftLeft<16>(hn::And(h, hn::Set(di, 0x8000)));
  const VI exponent = hn::And(hn::ShiftRight<10>(h), hn::Set(di, 0x1F));
  const VI mantissa = hn::And(h, hn::Set(di, 0x3FF));
  const VI normal = hn::Or(hn::ShiftLeft<23>(hn::Add(exponent, hn::Set(di, 112))), hn::ShiftLeft<13>(mantissa));
  const VI special = hn::Or(hn::Set(di, 0x7F800000), hn::ShiftLeft<13>(mantissa));
  const VI subnormal = hn::BitCast(di, hn::Mul(hn::ConvertTo(df, mantissa), hn::Set(df, 0x1.0p-24f)));
  VI result = hn::IfThenElse(hn::Eq(exponent, hn::Set(di, 31)), special, normal);
  result = hn::IfThenElse(hn::Eq(exponent, hn::Zero(di)), subnormal, result);
  return hn::BitCast(df, hn::Or(result, sign));
}

void FloatsToHalves(const float* HWY_RESTRICT source, uint16_t* HWY_RESTRICT destination, size_t count) {
  const DF df;
  const hn::Rebind<uint16_t, DF> d16;
  const size_t N = hn::Lanes(df);
  size_t i = 0;
  for (; i + N <= count; i += N) {
    const VI bits = HalfBitsFromFloat(df, hn::LoadU(df, source + i));
    hn::StoreU(hn::DemoteTo(d16, bits), d16, destination + i);
  }
  for (; i < count; ++i) destination[i] = floatToHalfBits(source[i]);
}

void HalvesToFloats(const uint16_t* HWY_RESTRICT source, float* HWY_RESTRICT destination, size_t count) {
  const DF df;
  const DI di;
  const hn::Rebind<uint16_t, DF> d16;
  const size_t N = hn::Lanes(df);
  size_t i = 0;
  for (; i + N <= count; i += N) {
    const VI bits = hn::BitCast(di, hn::PromoteTo(hn::RebindToUnsigned<DF>(), hn::LoadU(d16, source + i)));
    hn::StoreU(FloatFromHalfBits(df, bits), df, destination + i);
  }
  for (; i < count; ++i) destination[i] = halfBitsToFloat(source[i]);
}

// Premultiplied half RGBA straight into unpremultiplied planes, one pass
// instead of a float row and a second pass over it: the operations of
// HalvesToFloats and then Deinterleave's unpremultiplying, so the same bits.
void HalvesToUnpremultipliedPlanar(const uint16_t* HWY_RESTRICT source, const PlanarRow& row, size_t count) {
  const DF df;
  const DI di;
  const hn::Rebind<uint16_t, DF> d16;
  const hn::RebindToUnsigned<DF> du;
  const size_t N = hn::Lanes(df);
  const VF one = hn::Set(df, 1.0f);
#if HWY_TARGET <= HWY_AVX2
  // The hardware conversion (F16C) is exact too; it only sets the quiet bit
  // of a signalling NaN, which the conversion above keeps as it is, so a
  // vector holding a NaN (rare) converts that way instead.
  const hn::Rebind<hwy::float16_t, DF> dh;
  const auto toFloat = [&](auto halves) {
    const VF v = hn::PromoteTo(df, hn::BitCast(dh, halves));
    if (HWY_LIKELY(hn::AllFalse(df, hn::IsNaN(v)))) return v;
    return FloatFromHalfBits(df, hn::BitCast(di, hn::PromoteTo(du, halves)));
  };
#else
  const auto toFloat = [&](auto halves) { return FloatFromHalfBits(df, hn::BitCast(di, hn::PromoteTo(du, halves))); };
#endif
  size_t i = 0;
  for (; i + N <= count; i += N) {
    hn::Vec<decltype(d16)> hr, hg, hb, ha;
    hn::LoadInterleaved4(d16, source + 4 * i, hr, hg, hb, ha);
    const VF va = toFloat(ha);
    const VF inverse = hn::IfThenElseZero(hn::Ne(va, hn::Zero(df)), hn::Div(one, va));
    hn::StoreU(hn::Mul(toFloat(hr), inverse), df, row.r + i);
    hn::StoreU(hn::Mul(toFloat(hg), inverse), df, row.g + i);
    hn::StoreU(hn::Mul(toFloat(hb), inverse), df, row.b + i);
    hn::StoreU(va, df, row.a + i);
  }
  for (; i < count; ++i) {
    const float a = halfBitsToFloat(source[4 * i + 3]);
    const float inverse = a != 0.0f ? 1.0f / a : 0.0f;
    row.r[i] = halfBitsToFloat(source[4 * i]) * inverse;
    row.g[i] = halfBitsToFloat(source[4 * i + 1]) * inverse;
    row.b[i] = halfBitsToFloat(source[4 * i + 2]) * inverse;
    row.a[i] = a;
  }
}

bool ReadSourceRowToPlanar(int formatValue, int alphaValue, const std::byte* HWY_RESTRICT source,
                           const PlanarRow& row) {
  if (static_cast<PixelFormat>(formatValue) != PixelFormat::rgbah ||
      static_cast<AlphaMode>(alphaValue) != AlphaMode::premultiplied) {
    return false;
  }
  HalvesToUnpremultipliedPlanar(reinterpret_cast<const uint16_t*>(source), row, row.count);
  return true;
}

// Whether every alpha code of a row of `count` RGBA pixels is `opaque`: a
// whole pixel is read as one integer lane and its top code compared.
template <typename Code>
bool AlphaCodesAre(const Code* HWY_RESTRICT codes, size_t count, Code opaque) {
  using Pixel = std::conditional_t<sizeof(Code) == 2, uint64_t, uint32_t>;
  constexpr int kAlphaShift = 24 * sizeof(Code);
  const hn::ScalableTag<Pixel> dp;
  const size_t NP = hn::Lanes(dp);
  const auto* pixels = reinterpret_cast<const Pixel*>(codes);
  const auto expected = hn::Set(dp, Pixel{opaque});
  auto differs = hn::Zero(dp);
  size_t i = 0;
  for (; i + NP <= count; i += NP) {
    differs = hn::Or(differs, hn::Xor(hn::ShiftRight<kAlphaShift>(hn::LoadU(dp, pixels + i)), expected));
  }
  if (!hn::AllTrue(dp, hn::Eq(differs, hn::Zero(dp)))) return false;
  for (; i < count; ++i) {
    if (codes[4 * i + 3] != opaque) return false;
  }
  return true;
}

bool RowIsOpaque(int formatValue, const std::byte* HWY_RESTRICT source, size_t count) {
  switch (static_cast<PixelFormat>(formatValue)) {
    case PixelFormat::rgba8: return AlphaCodesAre(reinterpret_cast<const uint8_t*>(source), count, uint8_t{255});
    case PixelFormat::rgba16: return AlphaCodesAre(reinterpret_cast<const uint16_t*>(source), count, uint16_t{65535});
    case PixelFormat::rgbah: return AlphaCodesAre(reinterpret_cast<const uint16_t*>(source), count, uint16_t{0x3C00});
    case PixelFormat::rgb8:
    case PixelFormat::rgb16:
    case PixelFormat::rgbh: return true;
    default: return false;
  }
}

// A row of codes looked up in three tables of floats, one per colour
// channel, into planes with alpha 1; false, having written nothing, when
// the row is not opaque.
template <typename Code>
bool LookUpCodes(int formatValue, const Code* HWY_RESTRICT codes, size_t channels, const float* const* tables,
                 const PlanarRow& row) {
  const size_t count = row.count;
  if (!RowIsOpaque(formatValue, reinterpret_cast<const std::byte*>(codes), count)) return false;
  const DF df;
  const DI di;
  const hn::Rebind<Code, DF> dc;
  const hn::RebindToUnsigned<DF> du;
  const size_t N = hn::Lanes(df);
  const float* HWY_RESTRICT r = tables[0];
  const float* HWY_RESTRICT g = tables[1];
  const float* HWY_RESTRICT b = tables[2];
  const auto gather = [&](const float* table, hn::Vec<decltype(dc)> v) {
    return hn::GatherIndex(df, table, hn::BitCast(di, hn::PromoteTo(du, v)));
  };
  const VF one = hn::Set(df, 1.0f);
  size_t i = 0;
  for (; i + N <= count; i += N) {
    hn::Vec<decltype(dc)> cr, cg, cb, ca;
    if (channels == 4) {
      hn::LoadInterleaved4(dc, codes + 4 * i, cr, cg, cb, ca);
    } else {
      hn::LoadInterleaved3(dc, codes + 3 * i, cr, cg, cb);
    }
    hn::StoreU(gather(r, cr), df, row.r + i);
    hn::StoreU(gather(g, cg), df, row.g + i);
    hn::StoreU(gather(b, cb), df, row.b + i);
    hn::StoreU(one, df, row.a + i);
  }
  for (; i < count; ++i) {
    const Code* pixel = codes + channels * i;
    row.r[i] = r[pixel[0]];
    row.g[i] = g[pixel[1]];
    row.b[i] = b[pixel[2]];
    row.a[i] = 1.0f;
  }
  return true;
}

bool LookUpCodesToPlanar(int formatValue, const float* const* tables, const std::byte* HWY_RESTRICT source,
                         const PlanarRow& row) {
  switch (static_cast<PixelFormat>(formatValue)) {
    case PixelFormat::rgba8:
      return LookUpCodes(formatValue, reinterpret_cast<const uint8_t*>(source), 4, tables, row);
    case PixelFormat::rgb8:
      return LookUpCodes(formatValue, reinterpret_cast<const uint8_t*>(source), 3, tables, row);
    case PixelFormat::rgba16:
    case PixelFormat::rgbah:
      return LookUpCodes(formatValue, reinterpret_cast<const uint16_t*>(source), 4, tables, row);
    case PixelFormat::rgb16:
    case PixelFormat::rgbh:
      return LookUpCodes(formatValue, reinterpret_cast<const uint16_t*>(source), 3, tables, row);
    default: return false;
  }
}

// Unsigned normalised integers → floats: value · (1 / max).
template <typename T>
void UnormToFloats(const T* HWY_RESTRICT source, float* HWY_RESTRICT destination, size_t count, float scale) {
  const DF df;
  const DI di;
  const hn::Rebind<T, DF> dt;
  const size_t N = hn::Lanes(df);
  const VF s = hn::Set(df, scale);
  size_t i = 0;
  for (; i + N <= count; i += N) {
    const VI v = hn::PromoteTo(di, hn::LoadU(dt, source + i));
    hn::StoreU(hn::Mul(hn::ConvertTo(df, v), s), df, destination + i);
  }
  for (; i < count; ++i) destination[i] = static_cast<float>(source[i]) * scale;
}

// Floats → unsigned normalised integers: clamp to 0…1 (NaN to 0), times max,
// rounded to nearest even.
// The integer code of x·maximum, x clamped to 0…1 and NaN taken as 0,
// rounded to nearest even. Once clamped the product is at most 65535, so the
// rounding needs none of the overflow fix-up of a general float-to-integer
// conversion: Round gives the integer as a float, and adding 1.5·2²³ places
// it in the low mantissa bits.
HWY_INLINE VI UnormCode(DF df, VF x, float maximum) {
  const DI di;
  VF c = hn::Min(hn::Max(x, hn::Zero(df)), hn::Set(df, 1.0f));
  c = hn::IfThenElse(hn::IsNaN(x), hn::Zero(df), c);
  const VF magic = hn::Set(df, 12582912.0f);
  return hn::Sub(hn::BitCast(di, hn::Add(hn::Round(hn::Mul(c, hn::Set(df, maximum))), magic)), hn::BitCast(di, magic));
}

template <typename T>
void FloatsToUnorm(const float* HWY_RESTRICT source, T* HWY_RESTRICT destination, size_t count, float maximum) {
  const DF df;
  const hn::Rebind<T, DF> dt;
  const size_t N = hn::Lanes(df);
  size_t i = 0;
  for (; i + N <= count; i += N) hn::StoreU(hn::DemoteTo(dt, UnormCode(df, hn::LoadU(df, source + i), maximum)), dt, destination + i);
  for (; i < count; ++i) {
    const float x = source[i];
    const float c = std::isnan(x) ? 0.0f : std::fmin(std::fmax(x, 0.0f), 1.0f);
    destination[i] = static_cast<T>(std::nearbyint(c * maximum));
  }
}

void PremultiplyStraight(float* HWY_RESTRICT rgba, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    float* p = rgba + 4 * i;
    p[0] *= p[3];
    p[1] *= p[3];
    p[2] *= p[3];
  }
}

void ReadSourceRow(int formatValue, int alphaValue, const std::byte* HWY_RESTRICT source, float* HWY_RESTRICT rgba,
                   size_t count) {
  const auto format = static_cast<PixelFormat>(formatValue);
  const bool straight = static_cast<AlphaMode>(alphaValue) == AlphaMode::straight;
  switch (format) {
    case PixelFormat::rgbaf:
      std::memcpy(rgba, source, count * 16);
      if (straight) PremultiplyStraight(rgba, count);
      return;
    case PixelFormat::rgbah:
      HalvesToFloats(reinterpret_cast<const uint16_t*>(source), rgba, count * 4);
      if (straight) PremultiplyStraight(rgba, count);
      return;
    case PixelFormat::rgba16:
      UnormToFloats(reinterpret_cast<const uint16_t*>(source), rgba, count * 4, 1.0f / 65535.0f);
      if (straight) PremultiplyStraight(rgba, count);
      return;
    case PixelFormat::rgba8:
      UnormToFloats(reinterpret_cast<const uint8_t*>(source), rgba, count * 4, 1.0f / 255.0f);
      if (straight) PremultiplyStraight(rgba, count);
      return;
    default: break;
  }
  // Formats without alpha: convert the components into the tail of the row,
  // then spread them out front to back (the tail is never overtaken).
  const int channels = channelCount(format);
  float* components = rgba + 4 * count - channels * count;
  const size_t n = count * static_cast<size_t>(channels);
  switch (format) {
    case PixelFormat::rgb8:
    case PixelFormat::gray8: UnormToFloats(reinterpret_cast<const uint8_t*>(source), components, n, 1.0f / 255.0f); break;
    case PixelFormat::rgb16:
    case PixelFormat::gray16:
      UnormToFloats(reinterpret_cast<const uint16_t*>(source), components, n, 1.0f / 65535.0f);
      break;
    case PixelFormat::rgbh:
    case PixelFormat::grayh: HalvesToFloats(reinterpret_cast<const uint16_t*>(source), components, n); break;
    case PixelFormat::rgbf:
    case PixelFormat::grayf: std::memmove(components, source, n * sizeof(float)); break;
    case PixelFormat::rgb10: {
      for (size_t i = 0; i < count; ++i) {
        uint32_t word;
        std::memcpy(&word, source + 4 * i, 4);
        float* p = rgba + 4 * i;
        p[0] = static_cast<float>(word & 0x3FF) * (1.0f / 1023.0f);
        p[1] = static_cast<float>((word >> 10) & 0x3FF) * (1.0f / 1023.0f);
        p[2] = static_cast<float>((word >> 20) & 0x3FF) * (1.0f / 1023.0f);
        p[3] = 1.0f;
      }
      return;
    }
    default: return;
  }
  if (channels == 3) {
    for (size_t i = 0; i < count; ++i) {
      const float r = components[3 * i], g = components[3 * i + 1], b = components[3 * i + 2];
      float* p = rgba + 4 * i;
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = 1.0f;
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      const float v = components[i];
      float* p = rgba + 4 * i;
      p[0] = v;
      p[1] = v;
      p[2] = v;
      p[3] = 1.0f;
    }
  }
}

// Unpremultiplied planar pixels to premultiplied integer RGBA in one pass:
// the same operations as premultiplying into floats and FloatsToUnorm, so the
// same codes. With `stream`, and the destination aligned to a vector, the
// packed pixels go out with non-temporal stores (large outputs that would
// only evict the cache).
template <typename T>
void PlanarToUnorm(const PlanarRow& row, T* HWY_RESTRICT destination, float maximum, bool stream) {
  const DF df;
  const hn::Rebind<T, DF> dt;  // one lane of T per float lane
  const size_t N = hn::Lanes(df);
  // A non-temporal store writes a whole 128-bit register at the least, and
  // needs its address aligned to the register: parts narrower than that
  // (bytes with 8 float lanes, both formats with 4) go out in 16-byte pieces,
  // which a row's vectors fill exactly, never past the vector they belong to.
  using DPiece = std::conditional_t<(sizeof(T) * hn::MaxLanes(dt) < 16), hn::CappedTag<T, 16 / sizeof(T)>,
                                    hn::Rebind<T, DF>>;
  const DPiece dpiece;
  const size_t piece = hn::Lanes(dpiece);
  const bool streaming = stream && (4 * N) % piece == 0 &&
                         reinterpret_cast<uintptr_t>(destination) % (piece * sizeof(T)) == 0;
  HWY_ALIGN T packed[4 * hn::MaxLanes(df)];
  size_t i = 0;
  for (; i + N <= row.count; i += N) {
    const VF a = hn::LoadU(df, row.a + i);
    const auto r = hn::DemoteTo(dt, UnormCode(df, hn::Mul(hn::LoadU(df, row.r + i), a), maximum));
    const auto g = hn::DemoteTo(dt, UnormCode(df, hn::Mul(hn::LoadU(df, row.g + i), a), maximum));
    const auto b = hn::DemoteTo(dt, UnormCode(df, hn::Mul(hn::LoadU(df, row.b + i), a), maximum));
    const auto alpha = hn::DemoteTo(dt, UnormCode(df, a, maximum));
    if (streaming) {
      hn::StoreInterleaved4(r, g, b, alpha, dt, packed);
      // Read back in the parts the interleaving stored (or the pieces
      // above), so that each load is forwarded from its stores instead of
      // waiting for the cache.
      for (size_t j = 0; j < 4 * N; j += piece)
        hn::Stream(hn::Load(dpiece, packed + j), dpiece, destination + 4 * i + j);
    } else {
      hn::StoreInterleaved4(r, g, b, alpha, dt, destination + 4 * i);
    }
  }
  if (streaming) hwy::FlushStream();
  for (; i < row.count; ++i) {
    const float a = row.a[i];
    const float values[4] = {row.r[i] * a, row.g[i] * a, row.b[i] * a, a};
    for (int k = 0; k < 4; ++k) {
      const float x = values[k];
      const float c = std::isnan(x) ? 0.0f : std::fmin(std::fmax(x, 0.0f), 1.0f);
      destination[4 * i + k] = static_cast<T>(std::nearbyint(c * maximum));
    }
  }
}

void WriteOutputRow(int formatValue, const float* HWY_RESTRICT rgba, std::byte* HWY_RESTRICT destination,
                    size_t count);

// The engine's matching of a planar row out of the working space into sRGB
// (each colour clamped to 0…1, NaN to 0, then the sRGB curve), in place, for
// a write into 8- or 16-bit codes. Where a vector holds eight floats or more
// the curve's power is cheaper than the matching kernel's, yet close enough
// that the code written is the kernel's or, rarely, one next to it: with
// c = 2^e·m, m in [1, 2),
//   1.055·c^(5/12) − 0.055 = (1.055·2^(5e/12))·m^(5/12) − 0.055,
// the first factor looked up by e (e ≥ −9 above the curve's linear segment)
// in a table held in one vector of sixteen lanes or two of eight, m^(5/12)
// a polynomial of degree 5 in m − 1 (relative error under 2e-6, so at most
// 6e-4 of an 8-bit code and 0.14 of a 16-bit one). The linear segment and 0
// and 1 themselves come out as the kernel's. Narrower targets run the
// kernel's own operations.
void EncodeSRGBForCodes(const PlanarRow& row) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
  const DF df;
  const DI di;
  const size_t N = hn::Lanes(df);
  static_assert(hn::MaxLanes(DF()) == 16 || hn::MaxLanes(DF()) == 8, "the table fills one vector or two");
  // 1.055·2^(5e/12) for e = −9…0, at e + 9.
  HWY_ALIGN static constexpr float kScales[16] = {
      0.07841334414549192f, 0.10466925686415314f, 0.13971669556863206f, 0.1864994135379519f,
      0.24894684996979663f, 0.33230417690977276f, 0.44357285904633437f, 0.5920987304831943f,
      0.7903569830524495f,  1.055f,               0,                    0,
      0,                    0,                    0,                    0};
  const VF scales = hn::Load(df, kScales);
  // The second half of the table, where a vector holds eight.
  const VF upper = hn::Load(df, kScales + (hn::MaxLanes(DF()) == 8 ? 8 : 0));
  const VF zero = hn::Zero(df), one = hn::Set(df, 1.0f);
  for (float* plane : {row.r, row.g, row.b}) {
    for (size_t i = 0; i < row.count; i += N) {
      const VF x = hn::LoadU(df, plane + i);
      const VF c = hn::IfThenElse(hn::IsNaN(x), zero, hn::Min(hn::Max(x, zero), one));
      const VI bits = hn::BitCast(di, c);
      // Lanes of the linear segment take any entry; they are not used.
      const VI index = hn::And(hn::Sub(hn::ShiftRight<23>(bits), hn::Set(di, 118)), hn::Set(di, 15));
      VF scale;
      if constexpr (hn::MaxLanes(DF()) == 16) {
        scale = hn::TableLookupLanes(scales, hn::IndicesFromVec(df, index));
      } else {
        const auto lane = hn::IndicesFromVec(df, hn::And(index, hn::Set(di, 7)));
        scale = hn::IfThenElse(hn::RebindMask(df, hn::Gt(index, hn::Set(di, 7))), hn::TableLookupLanes(upper, lane),
                               hn::TableLookupLanes(scales, lane));
      }
      const VF t = hn::Sub(hn::BitCast(df, hn::Or(hn::And(bits, hn::Set(di, 0x007FFFFF)), hn::Set(di, 0x3F800000))), one);
      VF p = hn::Set(df, 0.0051434882916510105f);
      p = hn::MulAdd(p, t, hn::Set(df, -0.023510150611400604f));
      p = hn::MulAdd(p, t, hn::Set(df, 0.05661427229642868f));
      p = hn::MulAdd(p, t, hn::Set(df, -0.11994659900665283f));
      p = hn::MulAdd(p, t, hn::Set(df, 0.4165380895137787f));
      p = hn::MulAdd(p, t, hn::Set(df, 1.0000017881393433f));
      const VF high = hn::MulAdd(p, scale, hn::Set(df, -0.055f));
      const VF low = hn::Mul(c, hn::Set(df, 12.92f));
      hn::StoreU(hn::IfThenElse(hn::Le(c, hn::Set(df, 0.0031308f)), low, high), df, plane + i);
    }
  }
#else
  for (float* plane : {row.r, row.g, row.b}) {
    rows::clamp(plane, row.count, 0, 1);
    rows::encodeTransfer(TransferFunction::sRGB, 1, plane, row.count);
  }
#endif
}

// One rgb10 word per lane: 10-bit codes of premultiplied red, green and blue
// (clamped, NaN to 0, rounded to nearest even, as the scalar writer does),
// and the two top bits set.
HWY_INLINE VI PackRGB10(DF df, VF r, VF g, VF b) {
  const DI di;
  const VI word = hn::Or(hn::Or(UnormCode(df, r, 1023.0f), hn::ShiftLeft<10>(UnormCode(df, g, 1023.0f))),
                         hn::ShiftLeft<20>(UnormCode(df, b, 1023.0f)));
  return hn::Or(word, hn::Set(di, static_cast<int32_t>(3u << 30)));
}

// Returns the pixels written: whole vectors only.
size_t PlanarToRGB10(const PlanarRow& row, std::byte* HWY_RESTRICT destination) {
  const DF df;
  const DI di;
  const size_t N = hn::Lanes(df);
  size_t i = 0;
  for (; i + N <= row.count; i += N) {
    const VF a = hn::LoadU(df, row.a + i);
    const VI word = PackRGB10(df, hn::Mul(hn::LoadU(df, row.r + i), a), hn::Mul(hn::LoadU(df, row.g + i), a),
                              hn::Mul(hn::LoadU(df, row.b + i), a));
    hn::StoreU(word, di, reinterpret_cast<int32_t*>(destination + 4 * i));
  }
  return i;
}

void WritePlanarRow(int formatValue, const PlanarRow& row, std::byte* HWY_RESTRICT destination, bool stream) {
  switch (static_cast<PixelFormat>(formatValue)) {
    case PixelFormat::rgba16: PlanarToUnorm(row, reinterpret_cast<uint16_t*>(destination), 65535.0f, stream); return;
    case PixelFormat::rgba8: PlanarToUnorm(row, reinterpret_cast<uint8_t*>(destination), 255.0f, stream); return;
    case PixelFormat::rgb10: {
      const size_t done = PlanarToRGB10(row, destination);
      if (done == row.count) return;
      float rgba[4];
      for (size_t i = done; i < row.count; ++i) {
        rgba[0] = row.r[i] * row.a[i], rgba[1] = row.g[i] * row.a[i], rgba[2] = row.b[i] * row.a[i];
        rgba[3] = row.a[i];
        WriteOutputRow(formatValue, rgba, destination + 4 * i, 1);
      }
      return;
    }
    default: {
      // Other formats: premultiplied floats first, then the row writer.
      thread_local std::vector<float> rgba;
      rgba.resize(4 * row.count);
      rows::premultiplyFromPlanar(row, rgba.data());
      WriteOutputRow(formatValue, rgba.data(), destination, row.count);
      return;
    }
  }
}

void WriteOutputRow(int formatValue, const float* HWY_RESTRICT rgba, std::byte* HWY_RESTRICT destination,
                    size_t count) {
  switch (static_cast<PixelFormat>(formatValue)) {
    case PixelFormat::rgbaf: std::memcpy(destination, rgba, count * 16); return;
    case PixelFormat::rgbah: FloatsToHalves(rgba, reinterpret_cast<uint16_t*>(destination), count * 4); return;
    case PixelFormat::rgba16:
      FloatsToUnorm(rgba, reinterpret_cast<uint16_t*>(destination), count * 4, 65535.0f);
      return;
    case PixelFormat::rgba8: FloatsToUnorm(rgba, reinterpret_cast<uint8_t*>(destination), count * 4, 255.0f); return;
    case PixelFormat::rgb10: {
      const DF df;
      const DI di;
      const size_t N = hn::Lanes(df);
      size_t i = 0;
      for (; i + N <= count; i += N) {
        VF r, g, b, a;
        hn::LoadInterleaved4(df, rgba + 4 * i, r, g, b, a);
        hn::StoreU(PackRGB10(df, r, g, b), di, reinterpret_cast<int32_t*>(destination + 4 * i));
      }
      for (; i < count; ++i) {
        uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
          const float x = rgba[4 * i + k];
          const float v = std::isnan(x) ? 0.0f : std::fmin(std::fmax(x, 0.0f), 1.0f);
          c[k] = static_cast<uint32_t>(std::nearbyint(v * 1023.0f));
        }
        const uint32_t word = c[0] | (c[1] << 10) | (c[2] << 20) | (3u << 30);
        std::memcpy(destination + 4 * i, &word, 4);
      }
      return;
    }
    default: return;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora {
HWY_EXPORT(FloatsToHalves);
HWY_EXPORT(HalvesToFloats);
HWY_EXPORT(ReadSourceRow);
HWY_EXPORT(ReadSourceRowToPlanar);
HWY_EXPORT(LookUpCodesToPlanar);
HWY_EXPORT(RowIsOpaque);
HWY_EXPORT(WriteOutputRow);
HWY_EXPORT(WritePlanarRow);
HWY_EXPORT(EncodeSRGBForCodes);

void convertFloatsToHalves(const float* source, std::uint16_t* destination, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(FloatsToHalves)(source, destination, count);
}
void convertHalvesToFloats(const std::uint16_t* source, float* destination, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(HalvesToFloats)(source, destination, count);
}

namespace engine {
void readSourceRow(PixelFormat format, AlphaMode alpha, const std::byte* source, float* rgba, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(ReadSourceRow)(static_cast<int>(format), static_cast<int>(alpha), source, rgba, count);
}
bool readSourceRowToPlanar(PixelFormat format, AlphaMode alpha, const std::byte* source, const PlanarRow& row) {
  return HWY_DYNAMIC_DISPATCH(ReadSourceRowToPlanar)(static_cast<int>(format), static_cast<int>(alpha), source, row);
}
bool lookUpCodesToPlanar(PixelFormat format, const float* const tables[3], const std::byte* source,
                         const PlanarRow& row) {
  return HWY_DYNAMIC_DISPATCH(LookUpCodesToPlanar)(static_cast<int>(format), tables, source, row);
}
bool rowIsOpaque(PixelFormat format, const std::byte* source, std::size_t count) {
  return HWY_DYNAMIC_DISPATCH(RowIsOpaque)(static_cast<int>(format), source, count);
}
void writeOutputRow(PixelFormat format, const float* rgba, std::byte* destination, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(WriteOutputRow)(static_cast<int>(format), rgba, destination, count);
}
void writePlanarRow(PixelFormat format, const PlanarRow& row, std::byte* destination, bool stream) {
  HWY_DYNAMIC_DISPATCH(WritePlanarRow)(static_cast<int>(format), row, destination, stream);
}
void encodeSRGBForCodes(const PlanarRow& row) { HWY_DYNAMIC_DISPATCH(EncodeSRGBForCodes)(row); }
void floatsToHalves(const float* source, std::uint16_t* destination, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(FloatsToHalves)(source, destination, count);
}
void halvesToFloats(const std::uint16_t* source, float* destination, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(HalvesToFloats)(source, destination, count);
}
}  // namespace engine
}  // namespace pelora
#endif
