#include "ScopesFeature/ScopesComputation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ImageSizing/ImageSize.h"

namespace pelora {

namespace {

constexpr int kHistogramBins = 128;
constexpr int kPlotSize = 64;
// 1 / 2.2 as a 32-bit float.
constexpr float kEncodingPower = 0.45454544f;

bool isFiniteColor(const float* pixel) {
  return std::isfinite(pixel[0]) && std::isfinite(pixel[1]) && std::isfinite(pixel[2]);
}

// trunc(min(limit, value)) for a value known not to be NaN, as an index.
int truncatedIndex(float value, int limit) {
  const float capped = std::min(static_cast<float>(limit), value);
  return static_cast<int>(capped);
}

// Four lanes, operated on lane by lane with IEEE rules (GCC's vectors).
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int __attribute__((vector_size(16)));

Floats4 loadFloats4(const float* values) {
  Floats4 result;
  std::memcpy(&result, values, sizeof result);
  return result;
}

std::uint8_t channelByte(float value) { return static_cast<std::uint8_t>(std::min(255.0f, value)); }

// A channel's histogram bin and waveform level, as defined:
// trunc(min(127, 128 · max(v, 0)^(1/2.2))) for a v known not to be NaN.
int encodedLevel(float value) {
  const float encoded = std::pow(std::max(value, 0.0f), kEncodingPower);
  return truncatedIndex(encoded * float(kHistogramBins), kHistogramBins - 1);
}

// The same level without a power per value. The level only ever rises with
// v: the power is computed in double precision, whose error is far below
// the step between neighbouring floats, and only then rounded to float, so
// no two neighbouring inputs come out in reverse order. Positive floats
// also order like their bit patterns. So each level has a first float that
// reaches it, found once by bisection on the definition itself, and a
// value's level is the number of those firsts at or below its bits. A table
// over the top 16 bits tells it from there.
class LevelTable {
 public:
  LevelTable() {
    first_[0] = 0;
    for (int level = 1; level < kHistogramBins; ++level) {
      std::uint32_t low = first_[level - 1];
      std::uint32_t high = kInfinityBits;  // reaches every level
      while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (encodedLevel(std::bit_cast<float>(middle)) >= level) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
      first_[level] = low;
    }
    // A run spans at most 1/128 of its value (its floats share an
    // exponent), while neighbouring levels' firsts lie at least
    // (128/127)^2.2, some 1.7 %, apart: no run holds two of them.
    int level = 0;
    for (std::uint32_t run = 0; run < kRuns; ++run) {
      const std::uint32_t start = run << 16;
      while (level + 1 < kHistogramBins && first_[level + 1] <= start) ++level;
      std::uint32_t edge = kNoEdge;
      if (level + 1 < kHistogramBins && first_[level + 1] - start < kNoEdge) edge = first_[level + 1] - start;
      runs_[run] = static_cast<std::uint32_t>(level) << 17 | edge;
    }
  }

  // For a finite v: the level where its run starts, plus one past the run's
  // first of the next level. No branch, as values on either side of a first
  // are equally likely.
  int level(float value) const {
    const std::uint32_t raw = std::bit_cast<std::uint32_t>(value);
    // Negative values and −0 count as 0, whose run is the first.
    const std::uint32_t bits = static_cast<std::int32_t>(raw) < 0 ? 0u : raw;
    const std::uint32_t run = runs_[bits >> 16];
    return static_cast<int>((run >> 17) + ((bits & 0xFFFFu) >= (run & 0x1FFFFu) ? 1u : 0u));
  }

 private:
  static constexpr std::uint32_t kInfinityBits = 0x7F800000u;
  static constexpr std::uint32_t kRuns = kInfinityBits >> 16;
  // Past every offset within a run.
  static constexpr std::uint32_t kNoEdge = 1u << 16;
  std::array<std::uint32_t, kHistogramBins> first_{};
  // Per run of 65,536 floats: its starting level (above bit 17) and the
  // offset in it where the next level begins (kNoEdge for none).
  std::array<std::uint32_t, kRuns> runs_{};
};

const LevelTable& levelTableInstance() {
  static const LevelTable table;
  return table;
}

// The waveform image of per-channel counts (level-major, `width` columns):
// √(count / N) · 255 with N the largest count; none when all are zero. The
// bytes depend on the count alone, so they are worked out once per count.
std::optional<ScopeImage> waveformImageFromCounts(const std::uint32_t* const tables[3], int width, int levels) {
  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(levels);
  std::uint32_t fullest = 0;
  for (int channel = 0; channel < 3; ++channel) {
    fullest = std::max(fullest, *std::max_element(tables[channel], tables[channel] + cells));
  }
  if (fullest == 0) return std::nullopt;
  const float n = static_cast<float>(fullest);
  const auto byteOf = [n](std::uint32_t count) {
    return channelByte(std::sqrt(static_cast<float>(count) / n) * 255.0f);
  };
  // A table as long as the counts are few (always, for a scope's small render).
  std::vector<std::uint8_t> bytes;
  constexpr std::uint32_t kTabled = 1u << 16;
  if (fullest < kTabled) {
    bytes.resize(fullest + 1);
    for (std::uint32_t count = 0; count <= fullest; ++count) bytes[count] = byteOf(count);
  }

  Bitmap bitmap(PixelFormat::rgba8, width, levels);
  MutableBitmapView view = bitmap.mutableView();
  for (int level = 0; level < levels; ++level) {
    std::uint8_t* row = reinterpret_cast<std::uint8_t*>(view.row(levels - 1 - level));
    const std::size_t start = static_cast<std::size_t>(width) * static_cast<std::size_t>(level);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* out = row + static_cast<std::size_t>(x) * 4;
      for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t count = tables[channel][start + static_cast<std::size_t>(x)];
        out[channel] = bytes.empty() ? byteOf(count) : bytes[count];
      }
      out[3] = 255;
    }
  }
  return ScopeImage{std::move(bitmap), AlphaMode::premultiplied};
}

// The two large blocks a computation works in, kept for the next one:
// fresh blocks of this size come straight from the system, and having it
// clear their pages costs more than the measuring. One set is kept; a
// computation running beside another makes its own.
struct Scratch {
  std::unique_ptr<float[]> pixels;
  std::size_t pixelFloats = 0;
  std::vector<std::uint32_t> waveform;

  float* pixelsFor(std::size_t floats) {
    if (pixelFloats < floats) {
      pixels = std::make_unique_for_overwrite<float[]>(floats);
      pixelFloats = floats;
    }
    return pixels.get();
  }
};

class ScratchLease {
 public:
  ScratchLease() {
    const std::lock_guard lock(mutex());
    scratch_ = std::move(spare());
    if (!scratch_) scratch_ = std::make_unique<Scratch>();
  }
  ~ScratchLease() {
    const std::lock_guard lock(mutex());
    if (!spare()) spare() = std::move(scratch_);
  }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;

  Scratch& operator*() const { return *scratch_; }
  Scratch* operator->() const { return scratch_.get(); }

 private:
  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static std::unique_ptr<Scratch>& spare() {
    static std::unique_ptr<Scratch> instance;
    return instance;
  }
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace

const ImageContext& scopesImageContext() {
  // A function-local static: made once, safely against concurrent first use.
  static const ImageContext context(ImageContext::Options{
      .name = "scopes",
      .workingFormat = PixelFormat::rgbah,
      .cacheIntermediates = false,
      .maximumThreads = ImageContext::editFollowingThreads(),
      .background = true});
  return context;
}

int scopeLevel(float linear) { return levelTableInstance().level(linear); }

std::optional<ScopeImage> makeColorPlotImage(const float* pixels, int width, int height) {
  constexpr int kCells = kPlotSize * kPlotSize;
  std::vector<float> sumR(kCells, 0.0f);
  std::vector<float> sumG(kCells, 0.0f);
  std::vector<float> sumB(kCells, 0.0f);
  std::vector<std::uint32_t> hits(kCells, 0);
  const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
  // In three steps per batch of pixels: their channels gathered into rows
  // (unmeasurable pixels as black, which no cell takes); where each falls
  // and its normalised colour, four pixels at a time (the same operations in
  // the same order, each exact, so the same floats as one at a time); then
  // the sums, in pixel order as ever, so each cell adds up the same floats
  // in the same order.
  constexpr std::size_t kBatch = 256;
  alignas(64) float batchR[kBatch];
  alignas(64) float batchG[kBatch];
  alignas(64) float batchB[kBatch];
  alignas(64) int batchCell[kBatch];
  for (std::size_t first = 0; first < count; first += kBatch) {
    const std::size_t size = std::min(kBatch, count - first);
    const float* batch = pixels + first * 4;
    for (std::size_t k = 0; k < kBatch; ++k) {
      const float* pixel = batch + k * 4;
      const bool finite = k < size && isFiniteColor(pixel);
      batchR[k] = finite ? pixel[0] : 0.0f;
      batchG[k] = finite ? pixel[1] : 0.0f;
      batchB[k] = finite ? pixel[2] : 0.0f;
    }
    for (std::size_t k = 0; k < size; k += 4) {
      const Floats4 r = loadFloats4(batchR + k);
      const Floats4 g = loadFloats4(batchG + k);
      const Floats4 b = loadFloats4(batchB + k);
      // std::max, std::min and std::clamp, lane by lane, with their rules.
      const auto maximum = [](Floats4 p, Floats4 q) { return p < q ? q : p; };
      const auto clampUnit = [](Floats4 v) { return v < 0.0f ? Floats4{} : (1.0f < v ? Floats4{} + 1.0f : v); };
      const auto minimum63 = [](Floats4 v) { return v < 63.0f ? v : Floats4{} + 63.0f; };
      const Floats4 m = maximum(maximum(r, g), b);
      const Ints4 measured = m > 0.0f;
      const Floats4 divisor = measured ? m : Floats4{} + 1.0f;
      const Floats4 rn = clampUnit(r / divisor);
      const Floats4 gn = clampUnit(g / divisor);
      const Floats4 bn = clampUnit(b / divisor);
      const Floats4 a = (rn - gn) / 1.4142135f;
      const Floats4 bb = (2.0f * bn - rn - gn) / -2.4494896f;
      const Floats4 x = ((a * 0.5f - bb * 0.8660254f) / 0.70710677f * 0.5f + 0.5f) * 64.0f;
      const Floats4 y = ((a * 0.8660254f + bb * 0.5f) / 0.8164966f * 0.5f + 0.5f) * 64.0f;
      const Ints4 i = __builtin_convertvector(minimum63(x), Ints4);
      const Ints4 j = __builtin_convertvector(minimum63(y), Ints4);
      const Ints4 cell = (measured & (i >= 0) & (j >= 0)) ? i + kPlotSize * j : Ints4{} - 1;
      std::memcpy(batchR + k, &rn, sizeof rn);
      std::memcpy(batchG + k, &gn, sizeof gn);
      std::memcpy(batchB + k, &bn, sizeof bn);
      std::memcpy(batchCell + k, &cell, sizeof cell);
    }
    // Neighbouring pixels mostly share a cell: its sums stay in registers
    // while they do, and go back when the cell changes.
    int current = -1;
    float r = 0, g = 0, b = 0;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < size; ++k) {
      const int cell = batchCell[k];
      if (cell < 0) continue;
      if (cell != current) {
        if (current >= 0) {
          sumR[current] = r;
          sumG[current] = g;
          sumB[current] = b;
          hits[current] = n;
        }
        current = cell;
        r = sumR[cell];
        g = sumG[cell];
        b = sumB[cell];
        n = hits[cell];
      }
      r += batchR[k];
      g += batchG[k];
      b += batchB[k];
      n += 1;
    }
    if (current >= 0) {
      sumR[current] = r;
      sumG[current] = g;
      sumB[current] = b;
      hits[current] = n;
    }
  }
  const std::uint32_t fullest = *std::max_element(hits.begin(), hits.end());
  if (fullest == 0) return std::nullopt;

  Bitmap bitmap(PixelFormat::rgba8, kPlotSize, kPlotSize);
  MutableBitmapView view = bitmap.mutableView();
  const float n0 = static_cast<float>(fullest);
  for (int j = 0; j < kPlotSize; ++j) {
    std::uint8_t* row = reinterpret_cast<std::uint8_t*>(view.row(kPlotSize - 1 - j));
    for (int i = 0; i < kPlotSize; ++i) {
      const int cell = i + kPlotSize * j;
      const std::uint32_t n = hits[cell];
      if (n == 0) continue;
      const float nf = static_cast<float>(n);
      std::uint8_t* out = row + i * 4;
      out[0] = channelByte(std::pow(std::max(sumR[cell] / nf, 0.0f), kEncodingPower) * 255.0f);
      out[1] = channelByte(std::pow(std::max(sumG[cell] / nf, 0.0f), kEncodingPower) * 255.0f);
      out[2] = channelByte(std::pow(std::max(sumB[cell] / nf, 0.0f), kEncodingPower) * 255.0f);
      out[3] = channelByte((0.3f + 0.7f * std::pow(nf / n0, 0.25f)) * 255.0f);
    }
  }
  return ScopeImage{std::move(bitmap), AlphaMode::straight};
}

std::optional<ScopeImage> makeWaveformImage(const float* pixels, int width, int height, int levels, float maximum) {
  if (width <= 0 || height <= 0 || levels <= 0) return std::nullopt;
  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(levels);
  std::array<std::vector<std::uint32_t>, 3> tables;
  for (auto& table : tables) table.assign(cells, 0);
  const float levelCount = static_cast<float>(levels);
  for (int y = 0; y < height; ++y) {
    const float* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (int x = 0; x < width; ++x) {
      const float* pixel = row + static_cast<std::size_t>(x) * 4;
      if (!isFiniteColor(pixel)) continue;
      for (int channel = 0; channel < 3; ++channel) {
        const float unit = std::clamp(pixel[channel] / maximum, 0.0f, 1.0f);
        const int level = std::min(levels - 1, static_cast<int>(unit * levelCount));
        tables[channel][static_cast<std::size_t>(x) + static_cast<std::size_t>(width) * level] += 1;
      }
    }
  }
  const std::uint32_t* const counts[3] = {tables[0].data(), tables[1].data(), tables[2].data()};
  return waveformImageFromCounts(counts, width, levels);
}

ScopesResult computeScopes(const ImagePtr& image, const ImageContext& context, double boxSize) {
  if (!image) return {};
  const Rect extent = image->extent();
  // The engine's infinite extent is made of huge finite numbers: ask it too.
  if (extent.isInfinite() || extent.isEmpty() || !std::isfinite(extent.width) || !std::isfinite(extent.height) ||
      !std::isfinite(extent.x) || !std::isfinite(extent.y)) {
    return {};
  }
  const ImagePtr scaled = withImageSize(image, ImageSize::fit(Size{boxSize, boxSize}), false);
  const Rect scaledExtent = scaled->extent();
  const int width = std::max(1, static_cast<int>(scaledExtent.width));
  const int height = std::max(1, static_cast<int>(scaledExtent.height));
  const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const ScratchLease scratch;
  // Left as it is: a render that returns has written every pixel of its
  // bounds.
  const float* const buffer = scratch->pixelsFor(pixelCount * 4);
  const MutableBitmapView destination{reinterpret_cast<std::byte*>(scratch->pixels.get()), width, height,
                                      static_cast<std::size_t>(width) * 16, PixelFormat::rgbaf};
  // Extended, so values below 0 and above 1 reach the measurements.
  context.render(scaled, Rect{scaledExtent.x, scaledExtent.y, double(width), double(height)}, destination,
                 ColorProfile::named(NamedColorSpace::extendedLinearDisplayP3));

  ScopesResult result;
  result.colorWaveformImage = makeColorPlotImage(buffer, width, height);

  // One pass gives both the histogram and the waveform: a channel's bin and
  // its waveform level are the same number (values at or above 1 land in the
  // last of 128 either way), found from the linear value without a power.
  const LevelTable& levelTable = levelTableInstance();
  // Four sets of counts, by column, so that neighbouring pixels of one
  // colour do not wait on each other's count; whole numbers, so the sum does
  // not depend on how they are split.
  std::array<std::array<std::array<std::uint32_t, kHistogramBins>, 3>, 4> counts{};
  // Per channel, level-major: a column's count at a level. A pixel count of
  // at most 256 × 256 would fit in 16 bits, but the rows of a tall box may
  // not: keep 32.
  std::vector<std::uint32_t>& waveform = scratch->waveform;
  waveform.assign(static_cast<std::size_t>(width) * kHistogramBins * 3, 0);
  std::uint32_t* waveformTables[3] = {waveform.data(), waveform.data() + std::size_t(width) * kHistogramBins,
                                      waveform.data() + 2 * std::size_t(width) * kHistogramBins};
  std::size_t finitePixels = 0;
  for (int y = 0; y < height; ++y) {
    const float* row = buffer + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (int x = 0; x < width; ++x) {
      const float* pixel = row + static_cast<std::size_t>(x) * 4;
      if (!isFiniteColor(pixel)) continue;
      ++finitePixels;
      for (int channel = 0; channel < 3; ++channel) {
        const int level = levelTable.level(pixel[channel]);
        counts[static_cast<std::size_t>(x & 3)][channel][level] += 1;
        waveformTables[channel][static_cast<std::size_t>(x) + static_cast<std::size_t>(width) * level] += 1;
      }
    }
  }
  const float d = static_cast<float>(pixelCount) / float(kHistogramBins) * 6.0f;
  std::array<std::vector<double>*, 3> bins{&result.histogramBinsR, &result.histogramBinsG, &result.histogramBinsB};
  for (int channel = 0; channel < 3; ++channel) {
    bins[channel]->resize(kHistogramBins);
    for (int bin = 0; bin < kHistogramBins; ++bin) {
      const std::uint32_t count =
          counts[0][channel][bin] + counts[1][channel][bin] + counts[2][channel][bin] + counts[3][channel][bin];
      (*bins[channel])[bin] = static_cast<double>(std::min(static_cast<float>(count) / d, 1.0f));
    }
  }
  if (finitePixels > 0) result.waveformImage = waveformImageFromCounts(waveformTables, width, kHistogramBins);
  return result;
}

}  // namespace pelora
