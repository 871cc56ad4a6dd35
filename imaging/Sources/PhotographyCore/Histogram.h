// Histograms of four-plane float images: per-channel bin counts for
// extended-range RGB (float bins), standard-range RGB (8-bit bins) and
// L*a*b*, with statistics over the counts and simple bitmap renderings.
//
// Counting: a plane is counted over min...max in `binCount` equal bins; a
// value below min (and NaN) lands in the first bin, one at or above max in the
// last, so the end bins also hold the clipped values.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "PhotographyCore/Bitmap8888.h"
#include "PhotographyCore/ValueRange.h"
#include "PhotographyCore/PixelBuffers.h"

namespace pelora {

template <class T>
struct HistogramValues {
  ValueRange<T> range{};
  std::vector<T> buckets;             // lower edge of each bin, ascending
  std::vector<std::uint64_t> counts;  // pixels per bin
  std::int64_t binCount = 0;
  std::int64_t pixelCount = 0;

  HistogramValues() = default;
  // Float bins: buckets min + i·step below max, step = (max − min) / binCount.
  HistogramValues(ValueRange<T> range, std::int64_t pixelCount, std::vector<std::uint64_t> counts)
    requires std::is_floating_point_v<T>;
  // 8-bit bins over 0...255: buckets 0, s, 2s, ... ≤ 255 with s = 256 / binCount
  // (integer division). binCount must lie in 1...256; one bin covers all
  // values with the single bucket 0.
  HistogramValues(std::int64_t pixelCount, std::vector<std::uint64_t> counts)
    requires std::is_same_v<T, std::uint8_t>;

  std::uint64_t maxValue() const;
  // Without the first and last bins when there are at least 3.
  std::vector<std::uint64_t> unclippedCounts() const;
  std::uint64_t maxUnclippedCount() const;
  // ((bin index, bucket value), count) up to the shorter of buckets and counts.
  std::vector<std::pair<std::pair<std::int64_t, T>, std::uint64_t>> enumerated() const;
  // Lowest to highest bucket value with a non-zero count; `range` when all are 0.
  ValueRange<T> countsRange() const;
  // Threshold t = truncated(pixelThreshold · pixelCount). Black point: the bin
  // before the first where the running sum from below exceeds t (at least 0;
  // binCount − 1 if never; −1 without bins). White point: the bin after the
  // first where the running sum from above exceeds t (at most binCount − 1;
  // 0 if never or without bins).
  std::int64_t blackPointBucket(double pixelThreshold) const;
  std::int64_t whitePointBucket(double pixelThreshold) const;
  // lower + index / (binCount − 1) · (upper − lower): index 0 gives the lower
  // bound and binCount − 1 the upper one.
  float valueAt(std::int64_t bucketIndex) const
    requires std::is_floating_point_v<T>;
  // Each bin as a one-pixel-high mark at the height of its share of all pixels.
  Bitmap8888 draw(SizeD size, ColorRGBA foregroundColor, ColorRGBA backgroundColor) const;

  bool operator==(const HistogramValues&) const = default;
};

using EDRHistogramValues = HistogramValues<float>;
using SDRHistogramValues = HistogramValues<std::uint8_t>;

enum class RGBHistogramChannel { red, green, blue };

template <class T>
std::uint64_t maxValue(const std::vector<HistogramValues<T>>& channels);
template <class T>
std::uint64_t maxUnclippedCount(const std::vector<HistogramValues<T>>& channels);

struct EDRHistogramRGB {
  std::int64_t binCount = 0, pixelCount = 0;
  EDRHistogramValues r, g, b;
  const EDRHistogramValues& values(RGBHistogramChannel channel) const;
  Bitmap8888 draw(SizeD size, ColorRGBA backgroundColor) const;
  bool operator==(const EDRHistogramRGB&) const = default;
};

struct SDRHistogramRGB {
  std::int64_t binCount = 0, pixelCount = 0;
  SDRHistogramValues r, g, b;
  const SDRHistogramValues& values(RGBHistogramChannel channel) const;
  Bitmap8888 draw(SizeD size, ColorRGBA backgroundColor) const;
  bool operator==(const SDRHistogramRGB&) const = default;
};

struct HistogramLAB {
  std::int64_t binCount = 0, pixelCount = 0;
  EDRHistogramValues l, a, b;
  bool operator==(const HistogramLAB&) const = default;
};

// Counts of one plane (0...3) over minF...maxF. Throws std::invalid_argument
// for a bin count of 0, minF not below maxF or a plane out of range.
EDRHistogramValues makeEDRHistogramValues(const PlanarFx4Buffer& buffer, int plane, float minF, float maxF,
                                          std::uint32_t binCount);
// One histogram per listed plane; the first three become r, g, b.
EDRHistogramRGB makeEDRHistogramRGB(const PlanarFx4Buffer& buffer, const std::vector<int>& channels, float minF,
                                    float maxF, std::uint32_t binCount);
// Planes 0, 1, 2 counted over 0...1 and relabelled as 8-bit bins 0...255.
SDRHistogramRGB makeSDRHistogramRGB(const PlanarFx4Buffer& buffer, std::int64_t binCount);
// L* over 0...100, a* and b* over −128·p ... 127·p.
HistogramLAB makeHistogramLAB(const PlanarFx4Buffer& buffer, float pctOfColorRange, std::uint32_t binCount);

}  // namespace pelora
