/*
 * Builds histograms from planar float pixels and answers questions about them: peaks, occupied
 * range, black and white points, and drawings. Arguments are checked first, then countPlane sorts
 * one plane into bins, and a HistogramValues constructor derives the buckets, the lower edges of
 * the bins, from the range and the number of counts. There are two instantiations, float over a
 * given range and 8-bit over 0 to 255. Values beyond the range land in the first or last bin, the
 * two that the unclipped queries leave out.
 */
#include "PhotographyCore/Histogram.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelora {

template <class T>
HistogramValues<T>::HistogramValues(ValueRange<T> range, std::int64_t pixelCount, std::vector<std::uint64_t> counts)
  requires std::is_floating_point_v<T>
    : range(range), counts(std::move(counts)), pixelCount(pixelCount) {
  // The parameter of the same name has been moved from by now, so the size must come from the
  // member.
  binCount = static_cast<std::int64_t>(this->counts.size());
  if (binCount == 0) return;
  const T step = (range.upper - range.lower) / static_cast<T>(binCount);
  // Written as a negation so that a NaN step is rejected along with a zero or negative one.
  if (!(step > 0)) throw std::invalid_argument("Histogram range must be increasing");
  for (std::int64_t i = 0;; ++i) {
    // Multiplies and adds with a single rounding. Four bins over 0 to 1 give the edges 0, 0.25,
    // 0.5 and 0.75.
    const T value = std::fma(static_cast<T>(i), step, range.lower);
    // The upper bound ends the loop, not binCount, so rounding of the step can leave buckets and
    // counts with different lengths. Code that pairs the two stops at the shorter.
    if (!(value < range.upper)) break;
    buckets.push_back(value);
  }
}

template <class T>
HistogramValues<T>::HistogramValues(std::int64_t pixelCount, std::vector<std::uint64_t> counts)
  requires std::is_same_v<T, std::uint8_t>
    : range{0, 255}, counts(std::move(counts)), pixelCount(pixelCount) {
  binCount = static_cast<std::int64_t>(this->counts.size());
  if (binCount < 1 || binCount > 256) throw std::invalid_argument("8-bit histograms have 1 to 256 bins");
  const int step = 256 / static_cast<int>(binCount);
  // The loop variable is an int because an 8-bit one would wrap before passing 255. With 64 bins
  // the step is 4 and the edges run 0, 4, ... 252; with 3 bins it is 85 and there are four edges,
  // one more than the counts.
  for (int value = 0; value <= 255; value += step) buckets.push_back(static_cast<std::uint8_t>(value));
}

template <class T>
std::uint64_t HistogramValues<T>::maxValue() const {
  return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

template <class T>
std::vector<std::uint64_t> HistogramValues<T>::unclippedCounts() const {
  // With fewer than three bins there is no inner bin to keep, so the counts are returned whole.
  // Otherwise {9, 2, 3, 7} becomes {2, 3}.
  if (counts.size() < 3) return counts;
  return {counts.begin() + 1, counts.end() - 1};
}

template <class T>
std::uint64_t HistogramValues<T>::maxUnclippedCount() const {
  const auto c = unclippedCounts();
  return c.empty() ? 0 : *std::max_element(c.begin(), c.end());
}

template <class T>
std::vector<std::pair<std::pair<std::int64_t, T>, std::uint64_t>> HistogramValues<T>::enumerated() const {
  std::vector<std::pair<std::pair<std::int64_t, T>, std::uint64_t>> out;
  const std::size_t n = std::min(buckets.size(), counts.size());
  for (std::size_t i = 0; i < n; ++i) out.push_back({{static_cast<std::int64_t>(i), buckets[i]}, counts[i]});
  return out;
}

template <class T>
ValueRange<T> HistogramValues<T>::countsRange() const {
  const std::size_t n = std::min(buckets.size(), counts.size());
  // first == n marks that no occupied bin has been found yet.
  std::size_t first = n, last = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (counts[i] != 0) {
      if (first == n) first = i;
      last = i;
    }
  if (first == n) return range;
  // Both ends are lower edges, so the upper one is where the last occupied bin starts: counts {0,
  // 5, 2, 0} over 0 to 1 give 0.25 to 0.5.
  return {buckets[first], buckets[last]};
}

namespace {
// The threshold as a signed count; fractions beyond the representable range
// saturate rather than overflow.
std::int64_t thresholdCount(double fraction, std::int64_t pixelCount) {
  const double t = std::trunc(fraction * static_cast<double>(pixelCount));
  // NaN has to be caught before the clamp, which would pass it on to the cast. Converting NaN or
  // an out-of-range double to an integer is undefined, and 9.0e18 lies just inside the 64-bit
  // limit.
  if (std::isnan(t)) return 0;
  return static_cast<std::int64_t>(std::clamp(t, -9.0e18, 9.0e18));
}
}  // namespace

// Adds up counts from the dark end until the sum exceeds the threshold, then returns the bin
// before that one, but not below 0. With counts {1, 2, 5, 2}, 10 pixels and a fraction of 0.5, the
// threshold is 5, the sums are 1, 3, 8, and the answer is bin 1. If the sum never exceeds the
// threshold, the last bin is returned; an empty histogram gives -1.
template <class T>
std::int64_t HistogramValues<T>::blackPointBucket(double pixelThreshold) const {
  if (binCount == 0) return -1;
  const std::int64_t t = thresholdCount(pixelThreshold, pixelCount);
  std::int64_t sum = 0;
  const std::int64_t n = std::min<std::int64_t>(binCount, static_cast<std::int64_t>(counts.size()));
  for (std::int64_t i = 0; i < n; ++i) {
    sum += static_cast<std::int64_t>(counts[i]);
    if (sum > t) return std::max<std::int64_t>(i - 1, 0);
  }
  return binCount - 1;
}

// The mirror of blackPointBucket, adding from the bright end and returning the bin after the
// crossing, at most the last one. With counts {1, 2, 5, 2}, 10 pixels and a fraction of 0.5, the
// sums are 2, 7, so the crossing is at bin 2 and the answer is 3. Without a crossing, or with no
// bins, it returns 0.
template <class T>
std::int64_t HistogramValues<T>::whitePointBucket(double pixelThreshold) const {
  if (binCount == 0) return 0;
  const std::int64_t t = thresholdCount(pixelThreshold, pixelCount);
  std::int64_t sum = 0;
  const std::int64_t n = std::min<std::int64_t>(binCount, static_cast<std::int64_t>(counts.size()));
  for (std::int64_t i = n - 1; i >= 0; --i) {
    sum += static_cast<std::int64_t>(counts[i]);
    if (sum > t) return std::min<std::int64_t>(i + 1, binCount - 1);
  }
  return 0;
}

template <class T>
float HistogramValues<T>::valueAt(std::int64_t index) const
  requires std::is_floating_point_v<T>
{
  const float span = static_cast<float>(range.upper) - static_cast<float>(range.lower);
  // Index 0 maps to the lower bound and the last index to the upper one, unlike buckets: with 5
  // bins over 0 to 1, index 2 gives 0.5 here but buckets[2] is 0.4.
  return static_cast<float>(range.lower + static_cast<double>(index) / static_cast<double>(binCount - 1) * span);
}

template <class T>
Bitmap8888 HistogramValues<T>::draw(SizeD size, ColorRGBA foreground, ColorRGBA background) const {
  Bitmap8888 out(Pixel8888Format::argb, {std::trunc(size.width), std::trunc(size.height)});
  out.fill(background);
  // Both counts are divisors below, so without bins or pixels only the background is drawn.
  if (binCount <= 0 || pixelCount <= 0) return out;
  const std::int64_t w = static_cast<std::int64_t>(size.width / static_cast<double>(binCount));
  // Columns wider than one pixel give up one as a gap: a width of 100 with 30 bins gives columns
  // of 3 and marks of 2.
  const std::int64_t drawn = w > 1 ? w - 1 : w;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // The position is the bin's share of all pixels, not of the highest bin: 25 of 100 pixels at
    // height 100 give y = 25.
    const double y = std::trunc(size.height * static_cast<double>(counts[i]) / static_cast<double>(pixelCount));
    out.fillRect(static_cast<double>(static_cast<std::int64_t>(i) * w), y, static_cast<double>(drawn), 1, foreground);
  }
  return out;
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here.
template struct HistogramValues<float>;
template struct HistogramValues<std::uint8_t>;

template <class T>
std::uint64_t maxValue(const std::vector<HistogramValues<T>>& channels) {
  std::uint64_t m = 0;
  for (const auto& c : channels) m = std::max(m, c.maxValue());
  return m;
}

template <class T>
std::uint64_t maxUnclippedCount(const std::vector<HistogramValues<T>>& channels) {
  std::uint64_t m = 0;
  for (const auto& c : channels) m = std::max(m, c.maxUnclippedCount());
  return m;
}

template std::uint64_t maxValue(const std::vector<HistogramValues<float>>&);
template std::uint64_t maxValue(const std::vector<HistogramValues<std::uint8_t>>&);
template std::uint64_t maxUnclippedCount(const std::vector<HistogramValues<float>>&);
template std::uint64_t maxUnclippedCount(const std::vector<HistogramValues<std::uint8_t>>&);

namespace {
template <class H>
const auto& channelOf(const H& h, RGBHistogramChannel channel) {
  switch (channel) {
    case RGBHistogramChannel::green: return h.g;
    case RGBHistogramChannel::blue: return h.b;
    // Red leaves the switch for the final return, which also gives every path a result. The
    // reference points into h and is valid only as long as h is.
    case RGBHistogramChannel::red: break;
  }
  return h.r;
}

template <class H>
Bitmap8888 drawRGB(const H& h, SizeD size, ColorRGBA background) {
  Bitmap8888 out(Pixel8888Format::argb, {std::trunc(size.width), std::trunc(size.height)});
  out.fill(background);
  const ColorRGBA colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const std::remove_cvref_t<decltype(h.r)>* channels[3] = {&h.r, &h.g, &h.b};
  // Each channel is drawn on its own clear bitmap first, then combined with the background through
  // multiply.
  for (int i = 0; i < 3; ++i) out.multiply(channels[i]->draw(size, colours[i], ColorRGBA::clear()));
  return out;
}

// Counts each value once, so the counts add up to the size of the plane. Needs at least one bin,
// since bins - 1 would wrap at 0, and minF below maxF; the callers see to both.
std::vector<std::uint64_t> countPlane(const std::vector<float>& plane, float minF, float maxF, std::uint32_t bins) {
  std::vector<std::uint64_t> counts(bins, 0);
  const double scale = static_cast<double>(bins) / (static_cast<double>(maxF) - minF);
  const std::uint32_t last = bins - 1;
  for (float v : plane) {
    std::uint32_t bin = 0;
    // Taken before the scaling, because maxF itself would scale to `bins`, one past the end.
    if (v >= maxF) {
      bin = last;
    } else if (v > minF) {  // NaN and values below min stay in bin 0
      // With 4 bins over 0 to 1 the scale is 4, so 0.6 gives 2.4 and lands in bin 2. The min
      // guards against a value just below maxF being rounded up to `bins`.
      bin = std::min(last, static_cast<std::uint32_t>((static_cast<double>(v) - minF) * scale));
    }
    ++counts[bin];
  }
  return counts;
}
}  // namespace

const EDRHistogramValues& EDRHistogramRGB::values(RGBHistogramChannel c) const { return channelOf(*this, c); }
const SDRHistogramValues& SDRHistogramRGB::values(RGBHistogramChannel c) const { return channelOf(*this, c); }
Bitmap8888 EDRHistogramRGB::draw(SizeD size, ColorRGBA background) const { return drawRGB(*this, size, background); }
Bitmap8888 SDRHistogramRGB::draw(SizeD size, ColorRGBA background) const { return drawRGB(*this, size, background); }

EDRHistogramValues makeEDRHistogramValues(const PlanarFx4Buffer& buffer, int plane, float minF, float maxF,
                                          std::uint32_t binCount) {
  if (binCount == 0) throw std::invalid_argument("A histogram needs at least one bin");
  // Also rejects NaN bounds, and equal ones, which would make countPlane divide by zero.
  if (!(minF < maxF)) throw std::invalid_argument("A histogram range must be increasing");
  if (plane < 0 || plane > 3) throw std::invalid_argument("A planar buffer has planes 0 to 3");
  return EDRHistogramValues({minF, maxF}, static_cast<std::int64_t>(buffer.pixelCount()),
                            countPlane(buffer.planes[static_cast<std::size_t>(plane)], minF, maxF, binCount));
}

EDRHistogramRGB makeEDRHistogramRGB(const PlanarFx4Buffer& buffer, const std::vector<int>& channels, float minF,
                                    float maxF, std::uint32_t binCount) {
  // The entries choose the planes for red, green and blue in that order, so {2, 1, 0} reads red
  // from plane 2. Entries after the third are ignored, and each index used is checked in
  // makeEDRHistogramValues.
  if (channels.size() < 3) throw std::invalid_argument("An RGB histogram needs three planes");
  EDRHistogramRGB h;
  h.r = makeEDRHistogramValues(buffer, channels[0], minF, maxF, binCount);
  h.g = makeEDRHistogramValues(buffer, channels[1], minF, maxF, binCount);
  h.b = makeEDRHistogramValues(buffer, channels[2], minF, maxF, binCount);
  // All three channels come from the same buffer with the same binCount, so red's totals stand for
  // the whole.
  h.binCount = h.r.binCount;
  h.pixelCount = h.r.pixelCount;
  return h;
}

SDRHistogramRGB makeSDRHistogramRGB(const PlanarFx4Buffer& buffer, std::int64_t binCount) {
  if (binCount < 1 || binCount > 256) throw std::invalid_argument("8-bit histograms have 1 to 256 bins");
  const auto pixels = static_cast<std::int64_t>(buffer.pixelCount());
  const auto bins = static_cast<std::uint32_t>(binCount);
  SDRHistogramRGB h;
  h.binCount = binCount;
  h.pixelCount = pixels;
  // The planes are counted over 0 to 1 while the buckets are labelled 0 to 255: with 256 bins, 0.5
  // falls in bin 128, whose label is 128.
  h.r = SDRHistogramValues(pixels, countPlane(buffer.planes[0], 0, 1, bins));
  h.g = SDRHistogramValues(pixels, countPlane(buffer.planes[1], 0, 1, bins));
  h.b = SDRHistogramValues(pixels, countPlane(buffer.planes[2], 0, 1, bins));
  return h;
}

HistogramLAB makeHistogramLAB(const PlanarFx4Buffer& buffer, float p, std::uint32_t binCount) {
  HistogramLAB h;
  h.l = makeEDRHistogramValues(buffer, 0, 0, 100, binCount);
  // p scales both ends of the range, so 1 gives -128 to 127. It must be positive: at 0 the ends
  // coincide, and makeEDRHistogramValues throws.
  h.a = makeEDRHistogramValues(buffer, 1, -128 * p, 127 * p, binCount);
  h.b = makeEDRHistogramValues(buffer, 2, -128 * p, 127 * p, binCount);
  h.binCount = h.l.binCount;
  h.pixelCount = h.l.pixelCount;
  return h;
}

}  // namespace pelora
