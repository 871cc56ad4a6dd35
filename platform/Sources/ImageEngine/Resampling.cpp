#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ImageEngine/Resampling.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ImageEngine/Resampling.h"
#include "ImageEngine/TileBuffer.h"

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// out = Σ weights[k] · rows[k] over `count` floats. The rows may be read up
// to a whole vector past `count` (they are padded); `out` is written exactly.
void WeightedRowSum(const float* const* rows, const float* weights, int taps, float* HWY_RESTRICT out,
                    size_t count) {
  const hn::ScalableTag<float> d;
  const size_t N = hn::Lanes(d);
  HWY_ALIGN float last[hn::MaxLanes(d)];
  for (size_t i = 0; i < count; i += N) {
    auto acc = hn::Zero(d);
    for (int k = 0; k < taps; ++k) acc = hn::MulAdd(hn::Set(d, weights[k]), hn::LoadU(d, rows[k] + i), acc);
    if (i + N <= count) {
      hn::StoreU(acc, d, out + i);
    } else {
      hn::Store(acc, d, last);
      std::memcpy(out + i, last, (count - i) * sizeof(float));
    }
  }
}

// One row of RGBA pixels resampled along x: out pixel o is the sum over taps
// k in [begin[o], end[o]) of weights[o·stride + k] · in pixel offset[o] + k,
// accumulated in tap order with a separate multiply and add (this file is
// built without contraction), so every channel gets exactly the bits of the
// plain per-channel loop.
void ResampleRow(const float* HWY_RESTRICT in, const std::int64_t* offset, const int* begin, const int* end,
                 const float* weights, size_t stride, float* HWY_RESTRICT out, size_t count) {
#if HWY_TARGET == HWY_SCALAR
  for (size_t o = 0; o < count; ++o, out += 4) {
    const float* w = weights + o * stride;
    float r = 0, g = 0, b = 0, a = 0;
    for (int k = begin[o]; k < end[o]; ++k) {
      const float* p = in + (offset[o] + k) * 4;
      r += w[k] * p[0];
      g += w[k] * p[1];
      b += w[k] * p[2];
      a += w[k] * p[3];
    }
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;
  }
#else
  const hn::Full128<float> d;
  for (size_t o = 0; o < count; ++o) {
    const float* w = weights + o * stride;
    const float* p = in + offset[o] * 4;
    auto acc = hn::Zero(d);
    for (int k = begin[o]; k < end[o]; ++k) acc = hn::Add(acc, hn::Mul(hn::Set(d, w[k]), hn::LoadU(d, p + 4 * k)));
    hn::StoreU(acc, d, out + 4 * o);
  }
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora::engine {
HWY_EXPORT(WeightedRowSum);
HWY_EXPORT(ResampleRow);

namespace {

double filterRadius(ResamplingFilter filter) {
  switch (filter) {
    case ResamplingFilter::tent: return 1;
    case ResamplingFilter::mitchell: return 2;
    case ResamplingFilter::lanczos3: return 3;
  }
  return 1;
}

double sinc(double x) {
  if (x == 0) return 1;
  const double px = M_PI * x;
  return std::sin(px) / px;
}

double filterValue(ResamplingFilter filter, double t) {
  const double x = std::fabs(t);
  switch (filter) {
    case ResamplingFilter::tent: return x < 1 ? 1 - x : 0;
    case ResamplingFilter::mitchell: {
      // Mitchell–Netravali with B = C = 1/3.
      constexpr double B = 1.0 / 3, C = 1.0 / 3;
      if (x < 1) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
      if (x < 2) {
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
      }
      return 0;
    }
    case ResamplingFilter::lanczos3: return x < 3 ? sinc(x) * sinc(x / 3) : 0;
  }
  return 0;
}

struct Footprint {
  double centre;  // source coordinate in pixel indices
  double reach;   // half-width in source pixels
  double squeeze; // factor from source distance to filter argument
};

Footprint footprint(ResamplingFilter filter, double scale, double offset, std::int64_t output) {
  const double magnitude = std::fabs(scale);
  const double squeeze = std::min(1.0, magnitude);
  return {(static_cast<double>(output) + 0.5 - offset) / scale - 0.5, filterRadius(filter) / squeeze, squeeze};
}

}  // namespace

void sourceRange(ResamplingFilter filter, double scale, double offset, std::int64_t outputStart,
                 std::int64_t outputCount, std::int64_t& sourceStart, std::int64_t& sourceEnd) {
  const Footprint a = footprint(filter, scale, offset, outputStart);
  const Footprint b = footprint(filter, scale, offset, outputStart + outputCount - 1);
  const double low = std::min(a.centre, b.centre) - a.reach;
  const double high = std::max(a.centre, b.centre) + a.reach;
  sourceStart = static_cast<std::int64_t>(std::ceil(low));
  sourceEnd = static_cast<std::int64_t>(std::floor(high)) + 1;
}

AxisWeights axisWeights(ResamplingFilter filter, double scale, double offset, std::int64_t outputStart,
                        std::int64_t outputCount) {
  AxisWeights w;
  w.outputStart = outputStart;
  w.outputCount = outputCount;
  const Footprint f0 = footprint(filter, scale, offset, outputStart);
  w.maxTaps = static_cast<int>(std::ceil(2 * f0.reach)) + 2;
  w.first.resize(static_cast<std::size_t>(outputCount));
  w.taps.resize(static_cast<std::size_t>(outputCount));
  w.weights.assign(static_cast<std::size_t>(outputCount) * w.maxTaps, 0.0f);
  w.sourceStart = INT64_MAX;
  w.sourceEnd = INT64_MIN;
  std::vector<double> raw(static_cast<std::size_t>(w.maxTaps));
  for (std::int64_t o = 0; o < outputCount; ++o) {
    const Footprint f = footprint(filter, scale, offset, outputStart + o);
    const auto first = static_cast<std::int64_t>(std::ceil(f.centre - f.reach));
    const auto last = static_cast<std::int64_t>(std::floor(f.centre + f.reach));
    const int count = static_cast<int>(std::min<std::int64_t>(last - first + 1, w.maxTaps));
    double sum = 0;
    for (int k = 0; k < count; ++k) {
      raw[k] = filterValue(filter, (static_cast<double>(first + k) - f.centre) * f.squeeze);
      sum += raw[k];
    }
    float* target = w.weights.data() + o * w.maxTaps;
    for (int k = 0; k < count; ++k) target[k] = static_cast<float>(sum != 0 ? raw[k] / sum : 0);
    w.first[o] = first;
    w.taps[o] = count;
    w.sourceStart = std::min(w.sourceStart, first);
    w.sourceEnd = std::max(w.sourceEnd, first + count);
  }
  return w;
}

void horizontalPass(const ConstTileView& in, const AxisWeights& w, const TileView& out) {
  // The taps each output reads inside `in` (the same for every row).
  const auto count = static_cast<std::size_t>(out.rect.width);
  std::vector<std::int64_t> offset(count);
  std::vector<int> begin(count), end(count);
  for (std::size_t o = 0; o < count; ++o) {
    const std::int64_t index = out.rect.x + static_cast<std::int64_t>(o) - w.outputStart;
    const std::int64_t first = w.first[index];
    offset[o] = first - in.rect.x;
    begin[o] = static_cast<int>(std::clamp<std::int64_t>(in.rect.x - first, 0, w.taps[index]));
    end[o] = static_cast<int>(std::clamp<std::int64_t>(in.rect.maxX() - first, begin[o], w.taps[index]));
  }
  const float* weights = w.weights.data() + (out.rect.x - w.outputStart) * w.maxTaps;
  for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
    HWY_DYNAMIC_DISPATCH(ResampleRow)(in.row(y), offset.data(), begin.data(), end.data(), weights,
                                      static_cast<std::size_t>(w.maxTaps), out.row(y), count);
  }
}

void verticalPass(const ConstTileView& in, const AxisWeights& w, const TileView& out) {
  const std::size_t count = static_cast<std::size_t>(out.rect.width) * 4;
  std::vector<const float*> rows(static_cast<std::size_t>(w.maxTaps));
  std::vector<float> weights(static_cast<std::size_t>(w.maxTaps));
  for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
    const std::int64_t index = y - w.outputStart;
    const float* source = w.weights.data() + index * w.maxTaps;
    int used = 0;
    for (int k = 0; k < w.taps[index]; ++k) {
      const std::int64_t row = w.first[index] + k;
      if (row < in.rect.y || row >= in.rect.maxY()) continue;
      rows[used] = in.row(row);
      weights[used] = source[k];
      ++used;
    }
    HWY_DYNAMIC_DISPATCH(WeightedRowSum)(rows.data(), weights.data(), used, out.row(y), count);
  }
}

}  // namespace pelora::engine
#endif
