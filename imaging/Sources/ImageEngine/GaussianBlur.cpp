// The Gaussian blur kernels (see BuiltinFilters.h for the maths).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/GaussianRows.h"
#include "ImageEngine/Kernel.h"
#include "ImageEngine/TileBuffer.h"

namespace pelora {

namespace {

using engine::cubicAlongRow;
using engine::latticeFilter;
using engine::symmetricFilter;
using engine::weightedSum4;

constexpr std::int64_t kWholeRegionRadius = 64;
// Images up to this size keep blurs of a smaller radius for the whole
// render as well: their region buffers stay small, and consumers at another
// scale (a blur of a downscaled image read back at full size) then read the
// result instead of computing it again for every tile with its apron.
constexpr double kSmallImagePixels = 8e6;
constexpr std::int64_t kSmallImageWholeRegionRadius = 24;
// Outputs larger than this (a whole region, or a tile a caller made huge)
// split their passes over the render's threads.
constexpr std::int64_t kParallelPixels = std::int64_t{1} << 18;
// Floats of a row the vertical passes take at a time, so the rows they sum
// stay in the cache.
constexpr std::size_t kStripFloats = 1024;

// A row stride for scratch rows of `floats`: one cache line more than a
// multiple of 64 bytes, so the many rows a vertical pass reads at once do
// not all fall into the same cache sets (as rows 4 KiB apart would).
std::size_t paddedStride(std::size_t floats) { return (floats + 15) / 16 * 16 + 16; }

std::int64_t radiusFor(double sigma) { return static_cast<std::int64_t>(std::ceil(4 * sigma)); }

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return q * b > a ? q - 1 : q;
}

template <class Body>
void forBands(std::int64_t count, bool parallel, const Body& body) {
  if (count <= 0) return;
  if (!parallel) {
    body(std::int64_t{0}, count);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, count, 8),
                    [&](const tbb::blocked_range<std::int64_t>& band) { body(band.begin(), band.end()); });
}

// Scratch floats, uninitialised (fresh zeroed pages would cost more than the
// blur of a tile), from the engine's scratch allocator.
struct Scratch {
  float* data = nullptr;
  std::size_t size = 0;
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { engine::freeScratch(data); }
  float* get(std::size_t floats) {
    if (size < floats) {
      engine::freeScratch(data);
      data = nullptr;
      data = static_cast<float*>(engine::allocateScratch(floats * sizeof(float)));
      size = floats;
    }
    return data;
  }
};

// Pixels [x, x + count) of row y: straight from the input when it has them,
// else read into `line` (clear outside the input).
const float* inputRow(const ConstTileView& in, std::int64_t x, std::int64_t y, std::int64_t count, Scratch& line) {
  if (in.rect.x <= x && in.rect.maxX() >= x + count && in.rect.y <= y && in.rect.maxY() > y) return in.pixel(x, y);
  float* l = line.get(static_cast<std::size_t>(count * 4));
  for (std::int64_t i = 0; i < count; ++i) {
    const PixelF p = in.read(x + i, y);
    l[i * 4] = p.r, l[i * 4 + 1] = p.g, l[i * 4 + 2] = p.b, l[i * 4 + 3] = p.a;
  }
  return l;
}

// The symmetric filter down columns, a strip of the row at a time.
void verticalFilter(const float* centre, std::ptrdiff_t step, const float* w, int R, float* out, std::size_t count) {
  for (std::size_t at = 0; at < count; at += kStripFloats) {
    symmetricFilter(centre + at, step, w, R, out + at, std::min(kStripFloats, count - at));
  }
}

struct Plan {
  std::vector<float> weights;  // w_0 … w_R
  int radius = 0;
  int step = 1;                // lattice step h; 1: every pixel exactly
  std::vector<float> cubic;    // h × 4 interpolation weights, by phase
};

Plan planFor(double sigma) {
  Plan plan;
  plan.weights = gaussianWeights(sigma);
  plan.radius = static_cast<int>(plan.weights.size()) - 1;
  plan.step = gaussianLatticeStep(sigma);
  for (int p = 0; p < plan.step; ++p) {
    const double t = static_cast<double>(p) / plan.step;
    // Lagrange weights of the lattice points −1, 0, 1, 2 at t.
    plan.cubic.push_back(static_cast<float>(-t * (t - 1) * (t - 2) / 6));
    plan.cubic.push_back(static_cast<float>((t + 1) * (t - 1) * (t - 2) / 2));
    plan.cubic.push_back(static_cast<float>(-(t + 1) * t * (t - 2) / 2));
    plan.cubic.push_back(static_cast<float>((t + 1) * t * (t - 1) / 6));
  }
  return plan;
}

// Every pixel exactly: a horizontal pass over the output's columns for the
// rows the vertical pass needs, then the vertical pass.
void blurExactly(const Plan& plan, const TileView& out, const ConstTileView& in) {
  const int R = plan.radius;
  const float* w = plan.weights.data();
  const std::int64_t x0 = out.rect.x, width = out.rect.width;
  const std::int64_t y0 = out.rect.y - R, rows = out.rect.height + 2 * R;
  const auto rowFloats = static_cast<std::size_t>(width * 4);
  const std::size_t stride = paddedStride(rowFloats);
  const bool parallel = out.rect.area() > kParallelPixels;
  thread_local Scratch kept;
  Scratch owned;
  float* horizontal = (parallel ? owned : kept).get(stride * static_cast<std::size_t>(rows));
  forBands(rows, parallel, [&](std::int64_t begin, std::int64_t end) {
    thread_local Scratch line;
    for (std::int64_t j = begin; j < end; ++j) {
      const float* source = inputRow(in, x0 - R, y0 + j, width + 2 * R, line);
      symmetricFilter(source + 4 * R, 4, w, R, horizontal + static_cast<std::size_t>(j) * stride, rowFloats);
    }
  });
  forBands(out.rect.height, parallel, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t j = begin; j < end; ++j) {
      verticalFilter(horizontal + static_cast<std::size_t>(j + R) * stride, static_cast<std::ptrdiff_t>(stride), w, R,
                     out.row(out.rect.y + j), rowFloats);
    }
  });
}

// The lattice form: exact values at the points whose coordinates are both
// multiples of h (a vertical pass at lattice rows, then a horizontal pass
// at lattice columns), cubic interpolation along rows, then down columns.
void blurOnLattice(const Plan& plan, const TileView& out, const ConstTileView& in) {
  const int R = plan.radius;
  const std::int64_t h = plan.step;
  const float* w = plan.weights.data();
  const std::int64_t x0 = out.rect.x, width = out.rect.width;
  const std::int64_t ix0 = floorDiv(x0, h) - 1, ix1 = floorDiv(out.rect.maxX() - 1, h) + 2;
  const std::int64_t iy0 = floorDiv(out.rect.y, h) - 1, iy1 = floorDiv(out.rect.maxY() - 1, h) + 2;
  const std::int64_t columns = ix1 - ix0 + 1, rows = iy1 - iy0 + 1;
  const std::int64_t vx0 = ix0 * h - R, vWidth = (ix1 - ix0) * h + 2 * R + 1;
  const auto vFloats = static_cast<std::size_t>(vWidth * 4);
  const std::size_t blockStride = paddedStride(vFloats);
  const auto lFloats = static_cast<std::size_t>(columns * 4);
  const auto xFloats = static_cast<std::size_t>(width * 4);
  const auto urows = static_cast<std::size_t>(rows);
  const bool parallel = out.rect.area() > kParallelPixels;
  thread_local Scratch keptV, keptL, keptX;
  thread_local std::vector<int> keptIndex;
  Scratch ownedV, ownedL, ownedX;
  std::vector<int> ownedIndex;
  float* vertical = (parallel ? ownedV : keptV).get(vFloats * urows);
  float* lattice = (parallel ? ownedL : keptL).get(lFloats * urows);
  float* along = (parallel ? ownedX : keptX).get(xFloats * urows);
  // Per output column: its first lattice point (from ix0) and its phase.
  std::vector<int>& index = parallel ? ownedIndex : keptIndex;
  if (index.size() < static_cast<std::size_t>(width * 2)) index.resize(static_cast<std::size_t>(width * 2));
  int* base = index.data();
  int* phase = base + width;
  for (std::int64_t i = 0; i < width; ++i) {
    const std::int64_t m = floorDiv(x0 + i, h);
    base[i] = static_cast<int>(m - 1 - ix0);
    phase[i] = static_cast<int>(x0 + i - m * h);
  }
  forBands(rows, parallel, [&](std::int64_t begin, std::int64_t end) {
    thread_local Scratch block;
    for (std::int64_t j = begin; j < end; ++j) {
      const std::int64_t y = (iy0 + j) * h;
      const float* centre;
      std::ptrdiff_t step;
      if (in.rect.x <= vx0 && in.rect.maxX() >= vx0 + vWidth && in.rect.y <= y - R && in.rect.maxY() > y + R) {
        centre = in.pixel(vx0, y);
        step = in.stride;
      } else {
        float* b = block.get(blockStride * static_cast<std::size_t>(2 * R + 1));
        Scratch line;
        for (int k = -R; k <= R; ++k) {
          std::memcpy(b + static_cast<std::size_t>(k + R) * blockStride, inputRow(in, vx0, y + k, vWidth, line),
                      vFloats * sizeof(float));
        }
        centre = b + static_cast<std::size_t>(R) * blockStride;
        step = static_cast<std::ptrdiff_t>(blockStride);
      }
      float* v = vertical + static_cast<std::size_t>(j) * vFloats;
      verticalFilter(centre, step, w, R, v, vFloats);
      float* l = lattice + static_cast<std::size_t>(j) * lFloats;
      latticeFilter(v + 4 * R, h, w, R, l, static_cast<std::size_t>(columns));
      cubicAlongRow(l, base, phase, plan.cubic.data(), along + static_cast<std::size_t>(j) * xFloats,
                    static_cast<std::size_t>(width));
    }
  });
  forBands(out.rect.height, parallel, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t j = begin; j < end; ++j) {
      const std::int64_t y = out.rect.y + j;
      const std::int64_t m = floorDiv(y, h);
      const float* four[4];
      for (int a = 0; a < 4; ++a) four[a] = along + static_cast<std::size_t>(m - 1 + a - iy0) * xFloats;
      weightedSum4(four, plan.cubic.data() + 4 * (y - m * h), out.row(y), xFloats);
    }
  });
}

GeneralKernelRef makeBlurKernel(const char* name, bool wholeRegion) {
  return GeneralKernel::make(
      name, 1, {ArgumentKind::number},
      [](const KernelArguments& arguments) {
        auto plan = std::make_shared<const Plan>(planFor(arguments.number(0)));
        GeneralKernel::Processor processor;
        processor.regionOfInterest = [plan](std::size_t, const Rect& output) {
          const double R = plan->radius;
          if (plan->step == 1) return Rect{output.x - R, output.y - R, output.width + 2 * R, output.height + 2 * R};
          const std::int64_t h = plan->step;
          const auto x0 = static_cast<std::int64_t>(std::floor(output.x));
          const auto y0 = static_cast<std::int64_t>(std::floor(output.y));
          const auto x1 = static_cast<std::int64_t>(std::ceil(output.maxX()));
          const auto y1 = static_cast<std::int64_t>(std::ceil(output.maxY()));
          const auto left = static_cast<double>((floorDiv(x0, h) - 1) * h) - R;
          const auto right = static_cast<double>((floorDiv(x1 - 1, h) + 2) * h) + R + 1;
          const auto bottom = static_cast<double>((floorDiv(y0, h) - 1) * h) - R;
          const auto top = static_cast<double>((floorDiv(y1 - 1, h) + 2) * h) + R + 1;
          return Rect{left, bottom, right - left, top - bottom};
        };
        processor.process = [plan](const TileView& out, std::span<const ConstTileView> inputs) {
          if (out.rect.isEmpty()) return;
          if (plan->step == 1) {
            blurExactly(*plan, out, inputs[0]);
          } else {
            blurOnLattice(*plan, out, inputs[0]);
          }
        };
        return processor;
      },
      GeneralKernelOptions{.wholeRegion = wholeRegion});
}

const GeneralKernelRef& blurKernel(bool wholeRegion) {
  static const GeneralKernelRef tiled = KernelRegistry::shared().add(makeBlurKernel("gaussianBlur", false));
  static const GeneralKernelRef whole =
      KernelRegistry::shared().add(makeBlurKernel("gaussianBlurWholeRegion", true));
  return wholeRegion ? whole : tiled;
}

}  // namespace

std::vector<float> gaussianWeights(double sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma)) return {1.0f};
  const std::int64_t R = radiusFor(sigma);
  std::vector<double> w(static_cast<std::size_t>(R + 1));
  double sum = 0;
  for (std::int64_t k = 0; k <= R; ++k) {
    w[static_cast<std::size_t>(k)] = std::exp(-static_cast<double>(k * k) / (2 * sigma * sigma));
    sum += k == 0 ? w[0] : 2 * w[static_cast<std::size_t>(k)];
  }
  std::vector<float> out(w.size());
  std::transform(w.begin(), w.end(), out.begin(), [sum](double v) { return static_cast<float>(v / sum); });
  return out;
}

int gaussianLatticeStep(double sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma)) return 1;
  const auto h = static_cast<int>(std::min(std::floor(sigma / kGaussianSigmasPerLatticeStep), 1e6));
  return h >= kGaussianMinimumLatticeStep ? h : 1;
}

ImagePtr gaussianBlurred(const ImagePtr& image, double sigma) {
  if (!image || !(sigma > 0) || !std::isfinite(sigma)) return image;
  const Rect extent = image->extent();
  if (extent.isEmpty()) return image;
  const std::int64_t R = radiusFor(sigma);
  const bool whole = R > kWholeRegionRadius ||
                     (R > kSmallImageWholeRegionRadius && extent.width * extent.height <= kSmallImagePixels);
  const ImagePtr clamped = image->clampedToExtent();
  return blurKernel(whole)->apply(clamped->extent(), {clamped}, {sigma})->croppedTo(extent);
}

}  // namespace pelora
