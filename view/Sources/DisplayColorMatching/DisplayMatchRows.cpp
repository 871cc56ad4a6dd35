// SIMD rows of display matching. Compiled once per SIMD target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "DisplayColorMatching/DisplayMatchRows.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void MatchOpaqueRGBA8(std::uint8_t* pixels, std::size_t count, const float* decode, const float* matrix,
                      const std::int32_t* encode, int steps) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const hn::Rebind<std::uint8_t, decltype(di)> du8;
  const std::size_t lanes = hn::Lanes(df);
  const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), scale = hn::Set(df, static_cast<float>(steps));
  const auto half = hn::Set(df, 0.5f);
  const std::int32_t plane = steps + 1;
  auto encoded = [&](auto r, auto g, auto b, int channel) {
    const float* m = matrix + 3 * channel;
    auto linear = hn::MulAdd(hn::Set(df, m[0]), r, hn::MulAdd(hn::Set(df, m[1]), g, hn::Mul(hn::Set(df, m[2]), b)));
    linear = hn::Min(hn::Max(linear, zero), one);
    const auto index = hn::Add(hn::ConvertTo(di, hn::MulAdd(linear, scale, half)), hn::Set(di, channel * plane));
    return hn::DemoteTo(du8, hn::GatherIndex(di, encode, index));
  };
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    std::uint8_t* p = pixels + 4 * i;
    hn::Vec<decltype(du8)> r8, g8, b8, a8;
    hn::LoadInterleaved4(du8, p, r8, g8, b8, a8);
    const auto r = hn::GatherIndex(df, decode, hn::PromoteTo(di, r8));
    const auto g = hn::GatherIndex(df, decode, hn::PromoteTo(di, g8));
    const auto b = hn::GatherIndex(df, decode, hn::PromoteTo(di, b8));
    hn::StoreInterleaved4(encoded(r, g, b, 0), encoded(r, g, b, 1), encoded(r, g, b, 2), a8, du8, p);
  }
  for (; i < count; ++i) {
    std::uint8_t* p = pixels + 4 * i;
    const float r = decode[p[0]], g = decode[p[1]], b = decode[p[2]];
    for (int channel = 0; channel < 3; ++channel) {
      const float* m = matrix + 3 * channel;
      const float linear = std::clamp(m[0] * r + m[1] * g + m[2] * b, 0.0f, 1.0f);
      p[channel] = static_cast<std::uint8_t>(encode[channel * plane + static_cast<int>(std::sqrt(linear) * steps + 0.5f)]);
    }
  }
}

void EncodeDisplayRow(float* r, float* g, float* b, std::size_t count, const float* matrix, const float* encode,
                      int steps) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const std::size_t lanes = hn::Lanes(df);
  const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), scale = hn::Set(df, static_cast<float>(steps));
  const auto half = hn::Set(df, 0.5f);
  const std::int32_t plane = steps + 1;
  const auto clamped = [&](auto v) { return hn::IfThenElse(hn::IsNaN(v), zero, hn::Min(hn::Max(v, zero), one)); };
  const auto encoded = [&](auto vr, auto vg, auto vb, int channel) {
    const float* m = matrix + 3 * channel;
    auto linear = hn::MulAdd(hn::Set(df, m[0]), vr, hn::MulAdd(hn::Set(df, m[1]), vg, hn::Mul(hn::Set(df, m[2]), vb)));
    linear = hn::Min(hn::Max(linear, zero), one);
    const auto index =
        hn::Add(hn::ConvertTo(di, hn::MulAdd(hn::Sqrt(linear), scale, half)), hn::Set(di, channel * plane));
    return hn::GatherIndex(df, encode, index);
  };
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto vr = clamped(hn::LoadU(df, r + i));
    const auto vg = clamped(hn::LoadU(df, g + i));
    const auto vb = clamped(hn::LoadU(df, b + i));
    hn::StoreU(encoded(vr, vg, vb, 0), df, r + i);
    hn::StoreU(encoded(vr, vg, vb, 1), df, g + i);
    hn::StoreU(encoded(vr, vg, vb, 2), df, b + i);
  }
  const auto clampedScalar = [](float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; };  // NaN fails v >= 0
  for (; i < count; ++i) {
    const float c[3] = {clampedScalar(r[i]), clampedScalar(g[i]), clampedScalar(b[i])};
    float* out[3] = {r + i, g + i, b + i};
    for (int channel = 0; channel < 3; ++channel) {
      const float* m = matrix + 3 * channel;
      const float linear = std::clamp(m[0] * c[0] + m[1] * c[1] + m[2] * c[2], 0.0f, 1.0f);
      *out[channel] = encode[channel * plane + static_cast<int>(std::sqrt(linear) * steps + 0.5f)];
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora {

HWY_EXPORT(MatchOpaqueRGBA8);

void matchOpaqueRGBA8(std::uint8_t* pixels, std::size_t count, const float* decode, const float* matrix,
                      const std::int32_t* encode, int steps) {
  HWY_DYNAMIC_DISPATCH(MatchOpaqueRGBA8)(pixels, count, decode, matrix, encode, steps);
}

HWY_EXPORT(EncodeDisplayRow);

void encodeDisplayRow(float* r, float* g, float* b, std::size_t count, const float* matrix, const float* encode,
                      int steps) {
  HWY_DYNAMIC_DISPATCH(EncodeDisplayRow)(r, g, b, count, matrix, encode, steps);
}

}  // namespace pelora
#endif
