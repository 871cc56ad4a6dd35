// The Gaussian blur kernels (see BuiltinFilters.h for the maths).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <span>


#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/GaussianRows.h"
#include "ImageEngine/Kernel.h"
#include "ImageEngine/TileBuffer.h"
#include "ParallelLoops/ParallelLoops.h"

namespace pelora {

namespace {

using engine::cubicAlongRow;
using engine::linearCombination;
using engine::latticeFilter;
using engine::symmetricFilter;
using engine::symmetricFilterRows;
using engine::weightedSum;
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
// Bytes of the rows a vertical pass sums for one strip of columns: it runs
// down a strip before the next, so the rows it shares between one output
// row and the next stay in the L1 cache.
constexpr std::size_t kStripBytes = 32 * 1024;
// Lattice rows whose vertical sums are made (and buffered) at a time.
constexpr std::int64_t kLatticeRowsAtATime = 8;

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
  parallelForRanges(static_cast<std::size_t>(count), 8, [&](std::size_t begin, std::size_t end) {
    body(static_cast<std::int64_t>(begin), static_cast<std::int64_t>(end));
  });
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

// An input read as if clamped to `bounds`: pixel (x, y) is the pixel of
// `bounds` nearest to it. `bounds` lies inside the view; a stage only asks
// for points whose nearest pixel of the image lies in its region of
// interest, which the view covers.
struct Clamped {
  ConstTileView view;
  PixelRect bounds;

  std::int64_t clampX(std::int64_t x) const { return std::clamp(x, bounds.x, bounds.maxX() - 1); }
  std::int64_t clampY(std::int64_t y) const { return std::clamp(y, bounds.y, bounds.maxY() - 1); }
  const float* pixel(std::int64_t x, std::int64_t y) const { return view.pixel(clampX(x), clampY(y)); }
};

// Pixels [x, x + count) of row y of the clamped input: straight from the
// view when they lie inside the bounds, else read into `line` with the edge
// pixels repeated.
const float* clampedRow(const Clamped& in, std::int64_t x, std::int64_t y, std::int64_t count, Scratch& line) {
  const PixelRect& b = in.bounds;
  if (b.x <= x && b.maxX() >= x + count) return in.pixel(x, y);
  float* l = line.get(static_cast<std::size_t>(count * 4));
  const std::int64_t inside0 = std::clamp(b.x, x, x + count), inside1 = std::clamp(b.maxX(), x, x + count);
  const float* first = in.pixel(b.x, y);
  const float* last = in.pixel(b.maxX() - 1, y);
  for (std::int64_t i = x; i < inside0; ++i) std::memcpy(l + (i - x) * 4, first, 16);
  if (inside1 > inside0) {
    std::memcpy(l + (inside0 - x) * 4, in.pixel(inside0, y), static_cast<std::size_t>(inside1 - inside0) * 16);
  }
  for (std::int64_t i = std::max(inside1, x); i < x + count; ++i) std::memcpy(l + (i - x) * 4, last, 16);
  return l;
}

// Runs body(at, n) over the strips [at, at + n) of `count` floats, each
// narrow enough that `rows` rows of it fit the budget.
template <class Body>
void forStrips(std::size_t count, std::size_t rows, const Body& body) {
  const std::size_t strip = std::clamp<std::size_t>(kStripBytes / sizeof(float) / rows / 64 * 64, 64, 1024);
  for (std::size_t at = 0; at < count; at += strip) body(at, std::min(strip, count - at));
}

// The vertical filter for a band of output rows: out(j) is output row j's
// floats, taps(j) its 2R + 1 input rows (the centre in the middle). The band
// is filtered a strip of columns at a time, down all its rows.
template <class Taps, class Out>
void verticalBand(std::int64_t begin, std::int64_t end, const float* w, int R, std::size_t count, const Taps& taps,
                  const Out& out) {
  forStrips(count, static_cast<std::size_t>(2 * R + 1), [&](std::size_t at, std::size_t n) {
    for (std::int64_t j = begin; j < end; ++j) symmetricFilterRows(taps(j), at, w, R, out(j) + at, n);
  });
}

// Pointers to the rows [first, first + count) of a clamped input at column
// x: the taps of row y are the 2R + 1 from y − R on.
std::vector<const float*> clampedRows(const Clamped& in, std::int64_t x, std::int64_t first, std::int64_t count) {
  std::vector<const float*> rows(static_cast<std::size_t>(count));
  for (std::int64_t r = 0; r < count; ++r) rows[static_cast<std::size_t>(r)] = in.pixel(x, first + r);
  return rows;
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

// The input pixels one blur reads for `output` (before clamping).
PixelRect regionRead(const Plan& plan, const PixelRect& output) {
  const std::int64_t R = plan.radius;
  if (plan.step == 1) return {output.x - R, output.y - R, output.width + 2 * R, output.height + 2 * R};
  const std::int64_t h = plan.step;
  const std::int64_t left = (floorDiv(output.x, h) - 1) * h - R;
  const std::int64_t right = (floorDiv(output.maxX() - 1, h) + 2) * h + R + 1;
  const std::int64_t bottom = (floorDiv(output.y, h) - 1) * h - R;
  const std::int64_t top = (floorDiv(output.maxY() - 1, h) + 2) * h + R + 1;
  return {left, bottom, right - left, top - bottom};
}

// Every pixel exactly: a horizontal pass over the output's columns for the
// rows of the input the vertical pass needs (rows beyond the bounds repeat
// the edge rows, so only rows inside are filtered), then the vertical pass.
void blurExactly(const Plan& plan, const TileView& out, const Clamped& in, bool parallel) {
  const int R = plan.radius;
  const float* w = plan.weights.data();
  const std::int64_t x0 = out.rect.x, width = out.rect.width;
  const std::int64_t y0 = std::max(out.rect.y - R, in.bounds.y);
  const std::int64_t y1 = std::min(out.rect.maxY() + R, in.bounds.maxY());
  const std::int64_t rows = y1 - y0;
  const auto rowFloats = static_cast<std::size_t>(width * 4);
  const std::size_t stride = paddedStride(rowFloats);
  thread_local Scratch kept;
  Scratch owned;
  float* horizontal = (parallel ? owned : kept).get(stride * static_cast<std::size_t>(rows));
  forBands(rows, parallel, [&](std::int64_t begin, std::int64_t end) {
    thread_local Scratch line;
    for (std::int64_t j = begin; j < end; ++j) {
      const float* source = clampedRow(in, x0 - R, y0 + j, width + 2 * R, line);
      symmetricFilter(source + 4 * R, 4, w, R, horizontal + static_cast<std::size_t>(j) * stride, rowFloats);
    }
  });
  const Clamped filtered{{PixelRect{x0, y0, width, rows}, horizontal, static_cast<std::ptrdiff_t>(stride)},
                         PixelRect{x0, y0, width, rows}};
  const std::vector<const float*> taps = clampedRows(filtered, x0, out.rect.y - R, out.rect.height + 2 * R);
  forBands(out.rect.height, parallel, [&](std::int64_t begin, std::int64_t end) {
    verticalBand(begin, end, w, R, rowFloats, [&](std::int64_t j) { return taps.data() + j; },
                 [&](std::int64_t j) { return out.row(out.rect.y + j); });
  });
}

// A blur in the lattice form held as its lattice rows interpolated along
// x: row j holds, for the columns [x, x + width), the values at
// y = (iy0 + j)·h; any row y in between is Σ_a cubic[phase][a] · row
// (m − 1 + a) for m = floor(y / h) (the last pass of the lattice form).
struct AlongRows {
  const Plan* plan = nullptr;
  const float* data = nullptr;
  std::size_t stride = 0;  // floats
  std::int64_t x = 0, width = 0, iy0 = 0;

  const float* row(std::int64_t index) const { return data + static_cast<std::size_t>(index - iy0) * stride; }
  // Row y over the columns [x, x + width) into `out`.
  void interpolate(std::int64_t y, float* out) const {
    const std::int64_t h = plan->step;
    const std::int64_t m = floorDiv(y, h);
    const float* four[4];
    for (int a = 0; a < 4; ++a) four[a] = row(m - 1 + a);
    weightedSum4(four, plan->cubic.data() + 4 * (y - m * h), out, static_cast<std::size_t>(width) * 4);
  }
};

// The weights of a vertical pass at row Y over rows held as AlongRows:
// Σ_k w_|k| · b(clamp(Y + k)) = Σ_j W_j · row(j), each clamped row being
// its four rows' cubic mix. W is summed in double; weights[t] is row
// first + t's.
struct RowWeights {
  std::int64_t first = 0;
  std::vector<float> weights;
};

RowWeights composeWeights(const Plan& plan, const AlongRows& rows, const Clamped& bounds, std::int64_t Y) {
  const int R = plan.radius;
  const std::int64_t g = rows.plan->step;
  const float* cubic = rows.plan->cubic.data();
  const std::int64_t low = floorDiv(bounds.clampY(Y - R), g) - 1, high = floorDiv(bounds.clampY(Y + R), g) + 2;
  std::vector<double> sum(static_cast<std::size_t>(high - low + 1), 0.0);
  for (int k = -R; k <= R; ++k) {
    const std::int64_t r = bounds.clampY(Y + k);
    const std::int64_t m = floorDiv(r, g);
    const double wk = plan.weights[static_cast<std::size_t>(std::abs(k))];
    for (int a = 0; a < 4; ++a) sum[static_cast<std::size_t>(m - 1 + a - low)] += wk * cubic[4 * (r - m * g) + a];
  }
  RowWeights out;
  out.first = low;
  out.weights.assign(sum.begin(), sum.end());
  return out;
}

// The lattice form: exact values at the points whose coordinates are both
// multiples of h (a vertical pass at lattice rows, then a horizontal pass
// at lattice columns), cubic interpolation along rows, then down columns.
// The vertical pass runs over the columns inside the bounds only; columns
// beyond repeat the edge columns, and so do their sums. It reads the input
// `in` (pixels) or, when `from` is given, a blur held as AlongRows (whose
// own rows then need not be interpolated). With `keep`, the blur stops
// before the last pass and leaves its rows there (in `store`) instead of
// writing `out`.
void blurOnLattice(const Plan& plan, const TileView& out, const Clamped& in, const AlongRows* from, bool parallel,
                   AlongRows* keep = nullptr, Scratch* store = nullptr) {
  const int R = plan.radius;
  const std::int64_t h = plan.step;
  const float* w = plan.weights.data();
  const std::int64_t x0 = out.rect.x, width = out.rect.width;
  const std::int64_t ix0 = floorDiv(x0, h) - 1, ix1 = floorDiv(out.rect.maxX() - 1, h) + 2;
  const std::int64_t iy0 = floorDiv(out.rect.y, h) - 1, iy1 = floorDiv(out.rect.maxY() - 1, h) + 2;
  const std::int64_t columns = ix1 - ix0 + 1, rows = iy1 - iy0 + 1;
  const std::int64_t vx0 = ix0 * h - R, vWidth = (ix1 - ix0) * h + 2 * R + 1;
  const std::int64_t cx0 = std::clamp(in.bounds.x, vx0, vx0 + vWidth);
  const std::int64_t cx1 = std::clamp(in.bounds.maxX(), vx0, vx0 + vWidth);
  const auto vFloats = static_cast<std::size_t>(vWidth * 4);
  const auto lFloats = static_cast<std::size_t>(columns * 4);
  const auto xFloats = static_cast<std::size_t>(width * 4);
  const auto urows = static_cast<std::size_t>(rows);
  thread_local Scratch keptL, keptX;
  thread_local std::vector<int> keptIndex;
  Scratch ownedL, ownedX;
  std::vector<int> ownedIndex;
  float* lattice = (parallel ? ownedL : keptL).get(lFloats * urows);
  float* along = (store ? *store : parallel ? ownedX : keptX).get(xFloats * urows);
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
  const auto count = static_cast<std::size_t>(cx1 - cx0) * 4;
  std::vector<const float*> taps;
  std::vector<RowWeights> composed;
  if (from) {
    composed.resize(urows);
    for (std::int64_t j = 0; j < rows; ++j) {
      composed[static_cast<std::size_t>(j)] = composeWeights(plan, *from, in, (iy0 + j) * h);
    }
  } else {
    taps = clampedRows(in, cx0, iy0 * h - R, (rows - 1) * h + 2 * R + 1);
  }
  // A few lattice rows at a time: their vertical sums, a strip of columns
  // at a time down those rows, into a buffer the thread keeps; then each
  // row's horizontal pass and interpolation along it.
  forBands(rows, parallel, [&](std::int64_t begin, std::int64_t end) {
    thread_local Scratch verticalKept;
    float* vertical = verticalKept.get(vFloats * static_cast<std::size_t>(kLatticeRowsAtATime));
    for (std::int64_t first = begin; first < end; first += kLatticeRowsAtATime) {
      const std::int64_t last = std::min(first + kLatticeRowsAtATime, end);
      const auto vertically = [&](std::int64_t j) {
        return vertical + static_cast<std::size_t>(j - first) * vFloats + (cx0 - vx0) * 4;
      };
      if (from) {
        const std::size_t offset = static_cast<std::size_t>(cx0 - from->x) * 4;
        forStrips(count, static_cast<std::size_t>(2 * R / from->plan->step + 5), [&](std::size_t at, std::size_t n) {
          for (std::int64_t j = first; j < last; ++j) {
            const RowWeights& c = composed[static_cast<std::size_t>(j)];
            linearCombination(from->row(c.first) + offset + at, static_cast<std::ptrdiff_t>(from->stride),
                              c.weights.data(), static_cast<int>(c.weights.size()), vertically(j) + at, n);
          }
        });
      } else {
        verticalBand(first, last, w, R, count, [&](std::int64_t j) { return taps.data() + j * h; }, vertically);
      }
      for (std::int64_t j = first; j < last; ++j) {
        float* v = vertical + static_cast<std::size_t>(j - first) * vFloats;
        for (std::int64_t x = vx0; x < cx0; ++x) std::memcpy(v + (x - vx0) * 4, v + (cx0 - vx0) * 4, 16);
        for (std::int64_t x = cx1; x < vx0 + vWidth; ++x) std::memcpy(v + (x - vx0) * 4, v + (cx1 - 1 - vx0) * 4, 16);
        float* l = lattice + static_cast<std::size_t>(j) * lFloats;
        latticeFilter(v + 4 * R, h, w, R, l, static_cast<std::size_t>(columns));
        cubicAlongRow(l, base, phase, plan.cubic.data(), along + static_cast<std::size_t>(j) * xFloats,
                      static_cast<std::size_t>(width));
      }
    }
  });
  const AlongRows result{&plan, along, xFloats, x0, width, iy0};
  if (keep) {
    *keep = result;
    return;
  }
  forBands(out.rect.height, parallel, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t j = begin; j < end; ++j) result.interpolate(out.rect.y + j, out.row(out.rect.y + j));
  });
}

// A chain of blurs and the weights of their sum (see chainedGaussianBlurs).
struct Chain {
  std::vector<Plan> blurs;
  std::vector<float> weights;
  PixelRect bounds;  // of the image the chain clamps to

  // The rectangles each blur computes for `output`: the last one `output`
  // itself, each other one what the next reads of it, within the bounds.
  std::vector<PixelRect> regions(const PixelRect& output) const {
    std::vector<PixelRect> out(blurs.size());
    out.back() = output.intersection(bounds);
    for (std::size_t i = blurs.size() - 1; i > 0; --i) out[i - 1] = regionRead(blurs[i], out[i]).intersection(bounds);
    return out;
  }
};

// Every blur of the chain over its region, then the weighted sum into
// `out`. A blur is kept (in scratch the thread keeps between tiles) as
// pixels, or, when it and the next one both take the lattice form, as its
// AlongRows: the next blur's vertical pass then sums those rows with
// composed weights, and no full-size copy of it is made. The last blur goes
// straight into `out` when it is the only one, else it too is kept.
void runChain(const Chain& chain, const TileView& out, const ConstTileView& input) {
  const std::size_t n = chain.blurs.size();
  const std::vector<PixelRect> regions = chain.regions(out.rect);
  const bool parallel = regions.front().area() > kParallelPixels;
  constexpr std::size_t kMost = kMaximumChainedBlurs;
  thread_local std::array<Scratch, kMost> kept;
  std::array<Scratch, kMost> owned;
  std::array<TileView, kMost> pixels;
  std::array<AlongRows, kMost> along;
  Clamped in{input, chain.bounds.intersection(input.rect)};
  const AlongRows* from = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const Plan& plan = chain.blurs[i];
    Scratch& scratch = (parallel ? owned : kept)[i];
    // The last blur of a chain is kept that way too, so that the sum makes
    // each output row in one pass.
    const bool last = i + 1 == n;
    if (plan.step > 1 && (last ? n > 1 : chain.blurs[i + 1].step > 1)) {
      blurOnLattice(plan, TileView{regions[i], nullptr, 0}, in, from, parallel, &along[i], &scratch);
      from = &along[i];
      in = Clamped{{regions[i], nullptr, 0}, regions[i]};
      continue;
    }
    if (last) {
      pixels[i] = out;
    } else {
      const auto stride = paddedStride(static_cast<std::size_t>(regions[i].width) * 4);
      pixels[i] = TileView{regions[i], scratch.get(stride * static_cast<std::size_t>(regions[i].height)),
                           static_cast<std::ptrdiff_t>(stride)};
    }
    if (plan.step == 1) {
      blurExactly(plan, pixels[i], in, parallel);
    } else {
      blurOnLattice(plan, pixels[i], in, from, parallel);
    }
    from = nullptr;
    in = Clamped{{pixels[i].rect, pixels[i].data, pixels[i].stride}, pixels[i].rect};
  }
  if (n == 1 && chain.weights[0] == 1) return;
  const auto floats = static_cast<std::size_t>(out.rect.width) * 4;
  forBands(out.rect.height, parallel, [&](std::int64_t begin, std::int64_t end) {
    thread_local Scratch rowsKept;
    float* interpolated = rowsKept.get(floats * kMost);
    for (std::int64_t j = begin; j < end; ++j) {
      const std::int64_t y = out.rect.y + j;
      const float* rows[kMost];
      for (std::size_t i = 0; i < n; ++i) {
        if (pixels[i].data) {
          rows[i] = pixels[i].pixel(out.rect.x, y);
        } else {
          // Its rows cover its region; the output's columns lie inside.
          float* row = interpolated + i * floats;
          AlongRows part = along[i];
          part.data += static_cast<std::size_t>(out.rect.x - part.x) * 4;
          part.x = out.rect.x;
          part.width = out.rect.width;
          part.interpolate(y, row);
          rows[i] = row;
        }
      }
      weightedSum(rows, chain.weights.data(), static_cast<int>(n), out.row(y), floats);
    }
  });
}

GeneralKernelRef makeBlurKernel(const char* name, bool wholeRegion) {
  return GeneralKernel::make(
      name, 1, {ArgumentKind::integers, ArgumentKind::vector, ArgumentKind::vector},
      [](const KernelArguments& arguments) {
        const auto& b = arguments.integers(0);
        const auto& sigmas = arguments.vector(1);
        const auto& weights = arguments.vector(2);
        if (b.size() != 4 || b[2] <= 0 || b[3] <= 0) {
          throw KernelError("gaussianBlur: bounds must be x, y, width, height");
        }
        if (sigmas.empty() || sigmas.size() > kMaximumChainedBlurs || weights.size() != sigmas.size()) {
          throw KernelError("gaussianBlur: 1 to 4 sigmas, one weight each");
        }
        auto chain = std::make_shared<Chain>();
        chain->bounds = PixelRect{b[0], b[1], b[2], b[3]};
        for (const double sigma : sigmas) chain->blurs.push_back(planFor(sigma));
        for (const double weight : weights) chain->weights.push_back(static_cast<float>(weight));
        GeneralKernel::Processor processor;
        processor.regionOfInterest = [chain](std::size_t, const Rect& output) {
          const PixelRect first = chain->regions(PixelRect::covering(output)).front();
          if (first.isEmpty()) return Rect{};
          return regionRead(chain->blurs.front(), first).rect();
        };
        processor.process = [chain](const TileView& out, std::span<const ConstTileView> inputs) {
          if (out.rect.isEmpty()) return;
          if (inputs[0].rect.intersection(chain->bounds).isEmpty()) {
            // Nothing of the image to read (the engine does not ask for such
            // a tile, which the image's bounds contain): clear.
            for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
              std::memset(out.row(y), 0, static_cast<std::size_t>(out.rect.width) * 16);
            }
            return;
          }
          runChain(*chain, out, inputs[0]);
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

ImagePtr chainedGaussianBlurs(const ImagePtr& image, std::span<const double> sigmas,
                              std::span<const double> weights) {
  if (!image) return image;
  if (sigmas.empty() || sigmas.size() > kMaximumChainedBlurs || weights.size() != sigmas.size()) {
    throw KernelError("chainedGaussianBlurs: 1 to 4 sigmas, one weight each");
  }
  const Rect extent = image->extent();
  const PixelRect bounds = image->pixelBounds();
  if (extent.isEmpty() || bounds.isEmpty()) return image;
  // No blur at all: every b_i is the image, so weights that sum to 1 give
  // it back as it is (as mixes of the image with itself do).
  const bool blurs = std::any_of(sigmas.begin(), sigmas.end(), [](double s) { return s > 0 && std::isfinite(s); });
  if (!blurs && std::accumulate(weights.begin(), weights.end(), 0.0) == 1) return image;
  std::int64_t R = 0;
  for (const double sigma : sigmas) {
    if (sigma > 0 && std::isfinite(sigma)) R = std::max(R, radiusFor(sigma));
  }
  const bool whole = R > kWholeRegionRadius ||
                     (R > kSmallImageWholeRegionRadius && extent.width * extent.height <= kSmallImagePixels);
  KernelArguments arguments{std::vector<std::int64_t>{bounds.x, bounds.y, bounds.width, bounds.height},
                            std::vector<double>(sigmas.begin(), sigmas.end()),
                            std::vector<double>(weights.begin(), weights.end())};
  return blurKernel(whole)->apply(extent, {image}, arguments);
}

ImagePtr gaussianBlurred(const ImagePtr& image, double sigma) {
  if (!image || !(sigma > 0) || !std::isfinite(sigma)) return image;
  if (image->extent().isEmpty()) return image;
  const double one = 1;
  return chainedGaussianBlurs(image, {&sigma, 1}, {&one, 1});
}

}  // namespace pelora
