/*
 * Fills the planes of a proxy a whole vector at a time: packed pixels become float rows, and those
 * rows become luma and chroma samples. Highway compiles the part inside HWY_NAMESPACE once for
 * each target, by including the path named here again, so that path has to resolve to this very
 * source. The plain functions at the end are compiled once and pass each call to the version for
 * the running processor. No state is kept between calls.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "NativeDomainRenderingProxyClient/ProxyPlaneRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include "NativeDomainRenderingProxyClient/ProxyPlaneRows.h"

HWY_BEFORE_NAMESPACE();
namespace pelora::proxyplanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// BT.601, as the file's NCLX box says.
constexpr float kKr = 0.299f, kKb = 0.114f, kKg = 1.0f - kKr - kKb;

template <class D, class V>
HWY_INLINE void storeSamples(D d, V value, V maximum, std::uint16_t* out) {
  // Truncation after adding a half rounds to nearest: 511.6 becomes 512.1 and is stored as 512.
  // The clamp has to come first, since truncating a negative number would round it towards zero.
  const hn::RebindToSigned<D> di;
  const hn::Rebind<std::uint16_t, D> du16;
  // min(max(v, 0), M) + 0.5, truncated: the value is not negative.
  const V clamped = hn::Add(hn::Min(hn::Max(value, hn::Zero(d)), maximum), hn::Set(d, 0.5f));
  hn::StoreU(hn::DemoteTo(du16, hn::ConvertTo(di, clamped)), du16, out);
}

template <class D, class V>
HWY_INLINE V luma(D d, V r, V g, V b) {
  // Red and green are added before blue, and each product is rounded on its own. Regrouping the
  // sum or using MulAdd could change the last bit, and vector lanes would then differ from the
  // pixels done one by one.
  return hn::Add(hn::Add(hn::Mul(hn::Set(d, kKr), r), hn::Mul(hn::Set(d, kKg), g)), hn::Mul(hn::Set(d, kKb), b));
}

std::size_t UnpackRGB10(const std::uint32_t* pixels, std::size_t width, float scale, float* red, float* green,
                        float* blue) {
  const hn::ScalableTag<float> d;
  const hn::RebindToUnsigned<decltype(d)> du;
  const hn::RebindToSigned<decltype(d)> di;
  const std::size_t N = hn::Lanes(d);
  const auto mask = hn::Set(du, 0x3FFu);
  const auto s = hn::Set(d, scale);
  // The mask leaves at most 1023, so the signed reinterpretation never sees a negative number. It
  // also drops the top two bits of the pixel, which remain after the shift by 20.
  const auto component = [&](auto bits) { return hn::Mul(hn::ConvertTo(d, hn::BitCast(di, hn::And(bits, mask))), s); };
  std::size_t x = 0;
  // Only whole vectors are taken: with 8 lanes and a width of 10, one step runs and 8 is returned,
  // leaving two pixels to the caller.
  for (; x + N <= width; x += N) {
    const auto packed = hn::LoadU(du, pixels + x);
    hn::StoreU(component(packed), d, red + x);
    hn::StoreU(component(hn::ShiftRight<10>(packed)), d, green + x);
    hn::StoreU(component(hn::ShiftRight<20>(packed)), d, blue + x);
  }
  return x;
}

std::size_t LumaRow(const float* red, const float* green, const float* blue, std::size_t width, float maximum,
                    std::uint16_t* out) {
  const hn::ScalableTag<float> d;
  const std::size_t N = hn::Lanes(d);
  const auto m = hn::Set(d, maximum);
  std::size_t x = 0;
  for (; x + N <= width; x += N)
    storeSamples(d, luma(d, hn::LoadU(d, red + x), hn::LoadU(d, green + x), hn::LoadU(d, blue + x)), m, out + x);
  return x;
}

std::size_t ChromaRow(const ChromaRows& rows, std::size_t pairs) {
#if HWY_TARGET == HWY_SCALAR
  // One lane has no pairs to split: the per-pixel code does it all.
  (void)rows;
  (void)pairs;
  return 0;
#else
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t N = hn::Lanes(d);
  // Only the first pointer is tested, so the three bottom rows must be all set or all null.
  const bool two = rows.bottom[0] != nullptr;
  const V count = hn::Set(d, two ? 4.0f : 2.0f);
  const V m = hn::Set(d, rows.maximum), half = hn::Set(d, rows.half);
  const V cbDivisor = hn::Set(d, rows.cbDivisor), crDivisor = hn::Set(d, rows.crDivisor);
  std::size_t i = 0;
  for (; i + N <= pairs; i += N) {
    // Pair i starts at pixel 2i, so each step reads 2N floats from a row and writes N samples to
    // each chroma plane.
    const std::size_t x = 2 * i;
    V mean[3];
    for (int c = 0; c < 3; ++c) {
      const V topA = hn::LoadU(d, rows.top[c] + x), topB = hn::LoadU(d, rows.top[c] + x + N);
      // ConcatEven gathers the left pixels of the pairs and ConcatOdd the right ones: with 4
      // lanes, pixels 0, 2, 4, 6 and then 1, 3, 5, 7. Float addition is not associative, so the
      // order of these sums is part of the result.
      V sum = hn::Add(hn::Zero(d), hn::ConcatEven(d, topB, topA));
      if (two) {
        const V bottomA = hn::LoadU(d, rows.bottom[c] + x), bottomB = hn::LoadU(d, rows.bottom[c] + x + N);
        sum = hn::Add(sum, hn::ConcatEven(d, bottomB, bottomA));
        sum = hn::Add(sum, hn::ConcatOdd(d, topB, topA));
        sum = hn::Add(sum, hn::ConcatOdd(d, bottomB, bottomA));
      } else {
        sum = hn::Add(sum, hn::ConcatOdd(d, topB, topA));
      }
      mean[c] = hn::Div(sum, count);
    }
    const V y = luma(d, mean[0], mean[1], mean[2]);
    storeSamples(d, hn::Add(half, hn::Div(hn::Sub(mean[2], y), cbDivisor)), m, rows.cb + i);
    storeSamples(d, hn::Add(half, hn::Div(hn::Sub(mean[0], y), crDivisor)), m, rows.cr + i);
  }
  return i;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora::proxyplanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora::proxyplanes {

HWY_EXPORT(UnpackRGB10);
HWY_EXPORT(LumaRow);
HWY_EXPORT(ChromaRow);

// The length returned depends on the vector size of the chosen target, so a caller must continue
// from that value and not from a fixed multiple.
std::size_t unpackRGB10(const std::uint32_t* pixels, std::size_t width, float scale, float* red, float* green,
                        float* blue) {
  return HWY_DYNAMIC_DISPATCH(UnpackRGB10)(pixels, width, scale, red, green, blue);
}

std::size_t lumaRow(const float* red, const float* green, const float* blue, std::size_t width, float maximum,
                    std::uint16_t* out) {
  return HWY_DYNAMIC_DISPATCH(LumaRow)(red, green, blue, width, maximum, out);
}

std::size_t chromaRow(const ChromaRows& rows, std::size_t pairs) { return HWY_DYNAMIC_DISPATCH(ChromaRow)(rows, pairs); }

}  // namespace pelora::proxyplanes
#endif
