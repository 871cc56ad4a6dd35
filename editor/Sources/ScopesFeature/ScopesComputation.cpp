#include "ScopesFeature/ScopesComputation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/combinable.h>
#include <tbb/parallel_for.h>

#include "CoreImageTools/ImageSize.h"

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

std::uint8_t channelByte(float value) { return static_cast<std::uint8_t>(std::min(255.0f, value)); }

}  // namespace

const ImageContext& scopesImageContext() {
  // A function-local static: made once, safely against concurrent first use.
  static const ImageContext context(ImageContext::Options{
      .name = "scopes", .workingFormat = PixelFormat::rgbah, .cacheIntermediates = false});
  return context;
}

std::optional<ScopeImage> makeColorPlotImage(const float* pixels, int width, int height) {
  constexpr int kCells = kPlotSize * kPlotSize;
  std::vector<float> sumR(kCells, 0.0f);
  std::vector<float> sumG(kCells, 0.0f);
  std::vector<float> sumB(kCells, 0.0f);
  std::vector<std::uint32_t> hits(kCells, 0);
  const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
  for (std::size_t index = 0; index < count; ++index) {
    const float* pixel = pixels + index * 4;
    if (!isFiniteColor(pixel)) continue;
    const float r = pixel[0];
    const float g = pixel[1];
    const float b = pixel[2];
    const float m = std::max(std::max(r, g), b);
    if (m <= 0.0f) continue;
    const float rn = std::clamp(r / m, 0.0f, 1.0f);
    const float gn = std::clamp(g / m, 0.0f, 1.0f);
    const float bn = std::clamp(b / m, 0.0f, 1.0f);
    const float a = (rn - gn) / 1.4142135f;
    const float bb = (2.0f * bn - rn - gn) / -2.4494896f;
    const float x = ((a * 0.5f - bb * 0.8660254f) / 0.70710677f * 0.5f + 0.5f) * 64.0f;
    const float y = ((a * 0.8660254f + bb * 0.5f) / 0.8164966f * 0.5f + 0.5f) * 64.0f;
    const int i = static_cast<int>(std::min(63.0f, x));
    const int j = static_cast<int>(std::min(63.0f, y));
    if (i < 0 || j < 0) continue;
    const int cell = i + kPlotSize * j;
    sumR[cell] += rn;
    sumG[cell] += gn;
    sumB[cell] += bn;
    hits[cell] += 1;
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
  std::uint32_t fullest = 0;
  for (const auto& table : tables) fullest = std::max(fullest, *std::max_element(table.begin(), table.end()));
  if (fullest == 0) return std::nullopt;

  Bitmap bitmap(PixelFormat::rgba8, width, levels);
  MutableBitmapView view = bitmap.mutableView();
  const float n = static_cast<float>(fullest);
  for (int level = 0; level < levels; ++level) {
    std::uint8_t* row = reinterpret_cast<std::uint8_t*>(view.row(levels - 1 - level));
    for (int x = 0; x < width; ++x) {
      const std::size_t cell = static_cast<std::size_t>(x) + static_cast<std::size_t>(width) * level;
      std::uint8_t* out = row + static_cast<std::size_t>(x) * 4;
      for (int channel = 0; channel < 3; ++channel) {
        out[channel] = channelByte(std::sqrt(static_cast<float>(tables[channel][cell]) / n) * 255.0f);
      }
      out[3] = 255;
    }
  }
  return ScopeImage{std::move(bitmap), AlphaMode::premultiplied};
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
  std::vector<float> buffer(pixelCount * 4, 0.0f);
  const MutableBitmapView destination{reinterpret_cast<std::byte*>(buffer.data()), width, height,
                                      static_cast<std::size_t>(width) * 16, PixelFormat::rgbaf};
  // Extended, so values below 0 and above 1 reach the measurements.
  context.render(scaled, Rect{scaledExtent.x, scaledExtent.y, double(width), double(height)}, destination,
                 ColorProfile::named(NamedColorSpace::extendedLinearDisplayP3));

  ScopesResult result;
  result.colorWaveformImage = makeColorPlotImage(buffer.data(), width, height);

  // Encoding is the costly part (three powers a pixel): it runs over blocks
  // of pixels on oneTBB, each counting on its own; whole-number sums do not
  // depend on how the blocks fall.
  using Counts = std::array<std::array<std::uint32_t, kHistogramBins>, 3>;
  tbb::combinable<Counts> blockCounts([] { return Counts{}; });
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixelCount, 2048),
                    [&](const tbb::blocked_range<std::size_t>& block) {
                      Counts& local = blockCounts.local();
                      for (std::size_t index = block.begin(); index != block.end(); ++index) {
                        float* pixel = buffer.data() + index * 4;
                        if (!isFiniteColor(pixel)) continue;
                        for (int channel = 0; channel < 3; ++channel) {
                          const float encoded = std::pow(std::max(pixel[channel], 0.0f), kEncodingPower);
                          pixel[channel] = encoded;
                          local[channel][truncatedIndex(encoded * float(kHistogramBins), kHistogramBins - 1)] += 1;
                        }
                      }
                    });
  Counts counts{};
  blockCounts.combine_each([&](const Counts& local) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int bin = 0; bin < kHistogramBins; ++bin) counts[channel][bin] += local[channel][bin];
    }
  });
  const float d = static_cast<float>(pixelCount) / float(kHistogramBins) * 6.0f;
  std::array<std::vector<double>*, 3> bins{&result.histogramBinsR, &result.histogramBinsG, &result.histogramBinsB};
  for (int channel = 0; channel < 3; ++channel) {
    bins[channel]->resize(kHistogramBins);
    for (int bin = 0; bin < kHistogramBins; ++bin) {
      (*bins[channel])[bin] = static_cast<double>(std::min(static_cast<float>(counts[channel][bin]) / d, 1.0f));
    }
  }
  result.waveformImage = makeWaveformImage(buffer.data(), width, height, kHistogramBins, 1.0f);
  return result;
}

}  // namespace pelora
