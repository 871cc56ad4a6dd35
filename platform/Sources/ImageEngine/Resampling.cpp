#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ImageEngine/Resampling.cpp"
#include <hwy/foreach_target.h>  // must precede highway.h

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ImageEngine/Resampling.h"
#include "ImageEngine/TileBuffer.h"
#include "ParallelLoops/ParallelLoops.h"

HWY_BEFORE_NAMESPACE();
namespace pelora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// out = Σ weights[k] · rows[k] over `count` floats, each float's sum a chain
// of multiply-adds in tap order. The rows may be read up to a whole vector
// past `count` (they are padded); `out` is written exactly. Four vectors at
// a time share each tap's weight, with a chain of their own each.
void WeightedRowSum(const float* const* rows, const float* weights, int taps, float* HWY_RESTRICT out,
                    size_t count) {
  const hn::ScalableTag<float> d;
  const size_t N = hn::Lanes(d);
  size_t i = 0;
  for (; i + 4 * N <= count; i += 4 * N) {
    auto acc0 = hn::Zero(d), acc1 = hn::Zero(d), acc2 = hn::Zero(d), acc3 = hn::Zero(d);
    for (int k = 0; k < taps; ++k) {
      const auto w = hn::Set(d, weights[k]);
      const float* row = rows[k] + i;
      acc0 = hn::MulAdd(w, hn::LoadU(d, row), acc0);
      acc1 = hn::MulAdd(w, hn::LoadU(d, row + N), acc1);
      acc2 = hn::MulAdd(w, hn::LoadU(d, row + 2 * N), acc2);
      acc3 = hn::MulAdd(w, hn::LoadU(d, row + 3 * N), acc3);
    }
    hn::StoreU(acc0, d, out + i);
    hn::StoreU(acc1, d, out + i + N);
    hn::StoreU(acc2, d, out + i + 2 * N);
    hn::StoreU(acc3, d, out + i + 3 * N);
  }
  HWY_ALIGN float last[hn::MaxLanes(d)];
  for (; i < count; i += N) {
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

// Rows of RGBA pixels resampled along x: in each row, out pixel o is the sum
// over taps k in [begin[o], end[o]) of weights[o·stride + k] · in pixel
// offset[o] + k, accumulated in tap order with a separate multiply and add
// (this file is built without contraction), so every channel gets exactly
// the bits of the plain per-channel loop. Where vectors hold eight floats,
// two rows share one: both halves add the same taps with the same weights,
// each its own row's pixels.
void ResampleRows(const float* HWY_RESTRICT in, std::ptrdiff_t inStride, const std::int64_t* offset, const int* begin,
                  const int* end, const float* weights, size_t stride, float* HWY_RESTRICT out,
                  std::ptrdiff_t outStride, size_t count, size_t rows) {
#if HWY_TARGET == HWY_SCALAR
  for (size_t y = 0; y < rows; ++y) {
    const float* row = in + static_cast<std::ptrdiff_t>(y) * inStride;
    float* target = out + static_cast<std::ptrdiff_t>(y) * outStride;
    for (size_t o = 0; o < count; ++o, target += 4) {
      const float* w = weights + o * stride;
      float r = 0, g = 0, b = 0, a = 0;
      for (int k = begin[o]; k < end[o]; ++k) {
        const float* p = row + (offset[o] + k) * 4;
        r += w[k] * p[0];
        g += w[k] * p[1];
        b += w[k] * p[2];
        a += w[k] * p[3];
      }
      target[0] = r, target[1] = g, target[2] = b, target[3] = a;
    }
  }
#else
  const hn::Full128<float> d4;
  size_t y = 0;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
  const hn::FixedTag<float, 8> d8;
  for (; y + 2 <= rows; y += 2) {
    const float* row0 = in + static_cast<std::ptrdiff_t>(y) * inStride;
    float* target0 = out + static_cast<std::ptrdiff_t>(y) * outStride;
    float* target1 = target0 + outStride;
    for (size_t o = 0; o < count; ++o) {
      // The tap's weight, and its pixel in the first row (the second's is a
      // row further on).
      const float* w = weights + o * stride + begin[o];
      const float* const last = weights + o * stride + end[o];
      const float* p = row0 + (offset[o] + begin[o]) * 4;
      auto acc = hn::Zero(d8);
      for (; w < last; ++w, p += 4) {
        const auto pixels = hn::Combine(d8, hn::LoadU(d4, p + inStride), hn::LoadU(d4, p));
        acc = hn::Add(acc, hn::Mul(hn::Set(d8, *w), pixels));
      }
      hn::StoreU(hn::LowerHalf(d4, acc), d4, target0 + 4 * o);
      hn::StoreU(hn::UpperHalf(d4, acc), d4, target1 + 4 * o);
    }
  }
#endif
  for (; y < rows; ++y) {
    const float* row = in + static_cast<std::ptrdiff_t>(y) * inStride;
    float* target = out + static_cast<std::ptrdiff_t>(y) * outStride;
    for (size_t o = 0; o < count; ++o) {
      const float* w = weights + o * stride;
      const float* p = row + offset[o] * 4;
      auto acc = hn::Zero(d4);
      for (int k = begin[o]; k < end[o]; ++k) acc = hn::Add(acc, hn::Mul(hn::Set(d4, w[k]), hn::LoadU(d4, p + 4 * k)));
      hn::StoreU(acc, d4, target + 4 * o);
    }
  }
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace pelora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelora::engine {
HWY_EXPORT(WeightedRowSum);
HWY_EXPORT(ResampleRows);

namespace {

double filterRadius(ResamplingFilter filter) {
  switch (filter) {
    case ResamplingFilter::tent: return 1;
    case ResamplingFilter::mitchell: return 2;
    case ResamplingFilter::lanczos3: return 3;
  }
  return 1;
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
    case ResamplingFilter::lanczos3: break;  // see lanczosValues
  }
  return 0;
}

// sinc(x)·sinc(x/3) at x_k = (first + k − centre)·squeeze, k < count, into
// `values`: the sines of πx_k and πx_k/3 turned on from tap to tap (see the
// header), the tap by the centre computed directly.
void lanczosValues(std::int64_t first, double centre, double squeeze, int count, double* values) {
  const double x0 = (static_cast<double>(first) - centre) * squeeze;
  const double step = M_PI * squeeze;
  const double cosStep = std::cos(step), sinStep = std::sin(step);
  const double cosThird = std::cos(step / 3), sinThird = std::sin(step / 3);
  double s = std::sin(M_PI * x0), c = std::cos(M_PI * x0);
  double s3 = std::sin(M_PI * x0 / 3), c3 = std::cos(M_PI * x0 / 3);
  for (int k = 0; k < count; ++k) {
    const double x = (static_cast<double>(first + k) - centre) * squeeze;
    const double ax = std::fabs(x);
    if (ax >= 3) {
      values[k] = 0;
    } else if (x == 0) {
      values[k] = 1;
    } else {
      const double px = M_PI * x;
      // 3·sin(πx)·sin(πx/3) / (πx)², with the sines of this tap.
      const double a = ax < 0.5 ? std::sin(px) : s;
      const double b = ax < 0.5 ? std::sin(px / 3) : s3;
      values[k] = (a / px) * (b / (px / 3));
    }
    const double nextS = s * cosStep + c * sinStep;
    c = c * cosStep - s * sinStep;
    s = nextS;
    const double nextS3 = s3 * cosThird + c3 * sinThird;
    c3 = c3 * cosThird - s3 * sinThird;
    s3 = nextS3;
  }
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

// The axes asked for most recently, newest last.
struct WeightsKey {
  ResamplingFilter filter;
  double scale, offset;
  std::int64_t start, count;
  bool operator==(const WeightsKey&) const = default;
};
constexpr std::size_t kKeptAxes = 32;
std::mutex keptAxesMutex;
std::vector<std::pair<WeightsKey, std::shared_ptr<const AxisWeights>>>& keptAxes() {
  static auto* kept = new std::vector<std::pair<WeightsKey, std::shared_ptr<const AxisWeights>>>;
  return *kept;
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
  // Each output's weights on their own, so a long axis (a whole display's
  // width) is computed on several threads.
  const auto outputs = [&](std::int64_t from, std::int64_t to) {
    std::vector<double> raw(static_cast<std::size_t>(w.maxTaps));
    for (std::int64_t o = from; o < to; ++o) {
      const Footprint f = footprint(filter, scale, offset, outputStart + o);
      const auto first = static_cast<std::int64_t>(std::ceil(f.centre - f.reach));
      const auto last = static_cast<std::int64_t>(std::floor(f.centre + f.reach));
      const int count = static_cast<int>(std::min<std::int64_t>(last - first + 1, w.maxTaps));
      if (filter == ResamplingFilter::lanczos3) {
        lanczosValues(first, f.centre, f.squeeze, count, raw.data());
      } else {
        for (int k = 0; k < count; ++k)
          raw[k] = filterValue(filter, (static_cast<double>(first + k) - f.centre) * f.squeeze);
      }
      double sum = 0;
      for (int k = 0; k < count; ++k) sum += raw[k];
      float* target = w.weights.data() + o * w.maxTaps;
      for (int k = 0; k < count; ++k) target[k] = static_cast<float>(sum != 0 ? raw[k] / sum : 0);
      w.first[o] = first;
      w.taps[o] = count;
    }
  };
  constexpr std::int64_t kChunk = 256;
  if (outputCount > 2 * kChunk) {
    parallelForRanges(static_cast<std::size_t>(outputCount), kChunk, [&](std::size_t from, std::size_t to) {
      outputs(static_cast<std::int64_t>(from), static_cast<std::int64_t>(to));
    });
  } else {
    outputs(0, outputCount);
  }
  w.sourceStart = INT64_MAX;
  w.sourceEnd = INT64_MIN;
  for (std::int64_t o = 0; o < outputCount; ++o) {
    w.sourceStart = std::min(w.sourceStart, w.first[o]);
    w.sourceEnd = std::max(w.sourceEnd, w.first[o] + w.taps[o]);
  }
  return w;
}

std::shared_ptr<const AxisWeights> sharedAxisWeights(ResamplingFilter filter, double scale, double offset,
                                                     std::int64_t outputStart, std::int64_t outputCount) {
  const WeightsKey key{filter, scale, offset, outputStart, outputCount};
  {
    const std::lock_guard lock(keptAxesMutex);
    auto& kept = keptAxes();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if (!(it->first == key)) continue;
      auto found = it->second;
      // The newest goes last.
      std::rotate(it, it + 1, kept.end());
      return found;
    }
  }
  // Computed outside the lock; two threads that miss one axis both compute
  // it, and the same weights are kept twice at worst.
  auto made = std::make_shared<const AxisWeights>(axisWeights(filter, scale, offset, outputStart, outputCount));
  const std::lock_guard lock(keptAxesMutex);
  auto& kept = keptAxes();
  if (kept.size() >= kKeptAxes) kept.erase(kept.begin());
  kept.emplace_back(key, made);
  return made;
}

void sourceSpan(const AxisWeights& w, std::int64_t start, std::int64_t count, std::int64_t& sourceStart,
                std::int64_t& sourceEnd) {
  sourceStart = INT64_MAX;
  sourceEnd = INT64_MIN;
  for (std::int64_t o = start - w.outputStart; o < start - w.outputStart + count; ++o) {
    const auto index = static_cast<std::size_t>(o);
    sourceStart = std::min(sourceStart, w.first[index]);
    sourceEnd = std::max(sourceEnd, w.first[index] + w.taps[index]);
  }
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
  HWY_DYNAMIC_DISPATCH(ResampleRows)(in.row(out.rect.y), in.stride, offset.data(), begin.data(), end.data(), weights,
                                     static_cast<std::size_t>(w.maxTaps), out.row(out.rect.y), out.stride, count,
                                     static_cast<std::size_t>(out.rect.height));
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
