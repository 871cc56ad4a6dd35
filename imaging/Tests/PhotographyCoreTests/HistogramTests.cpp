/*
 * Exercises histograms of float and byte samples, the bitmaps they are drawn into, column
 * waveforms and the EDR headroom record, all on inputs small enough to check by hand. Histograms
 * are built either straight from a list of counts, to test the arithmetic on bins, or from a
 * planar buffer through the maker functions, to test how samples are sorted into bins. Drawing
 * tests then read single pixels back from the resulting bitmap, whose row 0 is the top. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "PhotographyCore/Bitmap8888.h"
#include "PhotographyCore/EDRHeadroom.h"
#include "PhotographyCore/Histogram.h"

namespace pelora {
namespace {

// Puts the counts first and gives the rest defaults, so a test names a pixel total or range only
// when its result depends on one. The pixel total is passed separately and is not summed from the
// counts here.
EDRHistogramValues floats(std::vector<std::uint64_t> counts, std::int64_t pixels = 0, ValueRange<float> r = {0, 1}) {
  return EDRHistogramValues(r, pixels, std::move(counts));
}

TEST(Histogram, BucketsOfFloatAndByteBins) {
  EXPECT_EQ(floats({1, 2, 3, 4}).buckets, (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));
  // The expected buckets fit a whole step of 256 / bins walked from 0 up to 255. With 3 bins the
  // step is 85, which leaves room for a fourth bucket at 255; with 1 bin the step is 256, so only
  // 0 remains.
  struct Case {
    std::size_t bins;
    std::vector<std::uint8_t> first;
    std::size_t size;
  } cases[] = {{256, {0, 1, 2}, 256}, {128, {0, 2, 4}, 128}, {3, {0, 85, 170, 255}, 4}, {1, {0}, 1}};
  for (const auto& c : cases) {
    const SDRHistogramValues h(10, std::vector<std::uint64_t>(c.bins, 0));
    ASSERT_EQ(h.buckets.size(), c.size) << c.bins;
    // Compares just the listed prefix. The fatal size check before it guarantees that h.buckets is
    // at least that long.
    EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), h.buckets.begin())) << c.bins;
    EXPECT_EQ(h.range, (ValueRange<std::uint8_t>{0, 255}));
  }
  EXPECT_EQ(SDRHistogramValues(1, std::vector<std::uint64_t>(128, 0)).buckets.back(), 254);
  // Zero bins are refused, and so are more bins than the 256 values a byte can take.
  EXPECT_THROW(SDRHistogramValues(1, {}), std::invalid_argument);
  EXPECT_THROW(SDRHistogramValues(1, std::vector<std::uint64_t>(257, 0)), std::invalid_argument);
}

TEST(Histogram, MaximaAndCountsRange) {
  // The first and last bins are left out as clipped, so only the middle 0 remains. With just two
  // bins nothing would be left, and both are kept instead.
  EXPECT_EQ(floats({5, 0, 7}).unclippedCounts(), (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(floats({5, 0, 7}).maxUnclippedCount(), 0u);
  EXPECT_EQ(floats({5, 0, 7}).maxValue(), 7u);
  EXPECT_EQ(floats({5, 7}).unclippedCounts(), (std::vector<std::uint64_t>{5, 7}));
  // Exact even beyond float precision.
  EXPECT_EQ(floats({(1ull << 24) + 1, 0}).maxValue(), (1ull << 24) + 1);
  EXPECT_EQ(maxValue(std::vector<EDRHistogramValues>{floats({1, 9, 2}), floats({3, 4, 5})}), 9u);
  // The 9 is ignored because it sits in an end bin: the middles are 2 and 4, so the answer is 4.
  EXPECT_EQ(maxUnclippedCount(std::vector<EDRHistogramValues>{floats({1, 2, 9}), floats({3, 4, 5})}), 4u);
  EXPECT_EQ(maxUnclippedCount(std::vector<EDRHistogramValues>{}), 0u);

  // Bins are 0.2 wide here. The counts range runs from the start of the first filled bin, 0.2, to
  // the start of the last filled one, 0.6, not to that bin's end at 0.8.
  const auto h = floats({0, 3, 0, 4, 0});
  EXPECT_EQ(h.countsRange(), (ValueRange<float>{0.2f, 0.6f}));
  // With no filled bin there is nothing to narrow to, so the full range comes back.
  EXPECT_EQ(floats({0, 0, 0}, 0, {-1, 2}).countsRange(), (ValueRange<float>{-1, 2}));
  const auto pairs = h.enumerated();
  ASSERT_EQ(pairs.size(), 5u);
  EXPECT_EQ(pairs[3].first.first, 3);
  EXPECT_FLOAT_EQ(pairs[3].first.second, 0.6f);
  EXPECT_EQ(pairs[3].second, 4u);
}

TEST(Histogram, BlackAndWhitePoints) {
  const auto h = floats({10, 10, 10, 10}, 40);
  // Each bin holds a quarter of the 40 pixels. Counting from the low end, a share of 0.25 is used
  // up by bin 0 and 0.5 by bins 0 and 1; the white point does the same from the high end. Shares
  // outside 0 to 1 still give a bin that exists.
  EXPECT_EQ(h.blackPointBucket(0.25), 0);
  EXPECT_EQ(h.whitePointBucket(0.25), 3);
  EXPECT_EQ(h.blackPointBucket(0.5), 1);
  EXPECT_EQ(h.whitePointBucket(0.5), 2);
  EXPECT_EQ(h.blackPointBucket(1), 3);  // never exceeded
  EXPECT_EQ(h.whitePointBucket(1), 0);
  EXPECT_EQ(h.blackPointBucket(-1), 0);
  EXPECT_EQ(h.whitePointBucket(-1), 3);
  // Without bins the two results differ, -1 and 0, and neither can be used as an index.
  EXPECT_EQ(EDRHistogramValues().blackPointBucket(0.1), -1);
  EXPECT_EQ(EDRHistogramValues().whitePointBucket(0.1), 0);
}

TEST(Histogram, ValueAtReachesBothBounds) {
  // valueAt spreads the 5 indexes over the whole range in steps of 4 / 4 = 1, so index 4 is
  // exactly 2. Bucket starts step by 4 / 5 = 0.8 and end at 1.2.
  const auto h = floats({1, 1, 1, 1, 1}, 5, {-2, 2});
  EXPECT_EQ(h.valueAt(0), -2);
  EXPECT_EQ(h.valueAt(4), 2);
  EXPECT_EQ(h.valueAt(2), 0);
  EXPECT_LT(h.buckets.back(), 2);
}

TEST(Histogram, MakersCountPlanesWithClippedEnds) {
  PlanarFx4Buffer buffer(3, 2);
  buffer.planes[0] = {-1, 0, 0.3f, 0.6f, 1, 5};
  buffer.planes[1] = {0, 0, 0, 0, 0, std::numeric_limits<float>::quiet_NaN()};
  buffer.planes[2] = {50, 100, 0, 25, 75, 99};
  const auto edr = makeEDRHistogramRGB(buffer, {0, 1, 2}, 0, 1, 4);
  // Bins are 0.25 wide. Samples outside the range go to the end bins: -1 joins 0 in the first, 5
  // joins 1 in the last. The green plane shows that NaN is counted too, in bin 0, so the counts
  // still add up to the 6 pixels.
  EXPECT_EQ(edr.r.counts, (std::vector<std::uint64_t>{2, 1, 1, 2}));
  EXPECT_EQ(edr.g.counts, (std::vector<std::uint64_t>{6, 0, 0, 0}));
  EXPECT_EQ(edr.pixelCount, 6);
  EXPECT_EQ(edr.binCount, 4);
  EXPECT_EQ(edr.values(RGBHistogramChannel::green), edr.g);
  // An empty range, zero bins and a channel list with fewer than three planes are each rejected.
  EXPECT_THROW(makeEDRHistogramValues(buffer, 0, 1, 1, 4), std::invalid_argument);
  EXPECT_THROW(makeEDRHistogramValues(buffer, 0, 0, 1, 0), std::invalid_argument);
  EXPECT_THROW(makeEDRHistogramRGB(buffer, {0, 1}, 0, 1, 4), std::invalid_argument);

  const auto lab = makeHistogramLAB(buffer, 0.5f, 4);
  // The bounds are -128 and 127 scaled by 0.5.
  EXPECT_EQ(lab.a.range, (ValueRange<float>{-64, 63.5f}));
  EXPECT_EQ(lab.l.counts, (std::vector<std::uint64_t>{6, 0, 0, 0}));

  const auto sdr = makeSDRHistogramRGB(buffer, 256);
  EXPECT_EQ(sdr.binCount, 256);
  EXPECT_EQ(sdr.r.counts[0], 2u);
  EXPECT_EQ(sdr.r.counts[255], 2u);
  EXPECT_EQ(makeSDRHistogramRGB(buffer, 1).r.counts, (std::vector<std::uint64_t>{6}));
}

TEST(Histogram, DrawingMarksBins) {
  // 4 bins into 8 pixels: bars 2 wide drawn 1 wide, each at its share's height.
  const auto h = floats({4, 0, 2, 0}, 4);
  const Bitmap8888 image = h.draw({8, 4}, {1, 1, 1, 1}, {0, 0, 0, 1});
  // Flips y, so the checks can count up from the bottom of the 4-row image. Half the pixels gives
  // a height of 0.5 * 4 = 2.
  auto lit = [&](int x, int yUp) { return image.rgbaAt(x, 3 - yUp)[0] == 255; };
  EXPECT_TRUE(lit(2, 0));   // bin 1: count 0 at the bottom
  EXPECT_TRUE(lit(4, 2));   // bin 2: half the pixels
  EXPECT_FALSE(lit(5, 2));  // the gap between bars
  EXPECT_FALSE(lit(0, 3));  // bin 0 holds every pixel: at the top edge, outside
  // 100 bins share 50 pixels, half a pixel each, which is too narrow for a bar: only the
  // background is left.
  const Bitmap8888 none = floats(std::vector<std::uint64_t>(100, 1), 100).draw({50, 10}, {1, 1, 1, 1}, {0, 0, 0, 1});
  for (int x = 0; x < 50; ++x)
    for (int y = 0; y < 10; ++y) ASSERT_EQ(none.rgbaAt(x, y)[0], 0);
}

TEST(Histogram, RGBDrawingMultipliesChannels) {
  PlanarFx4Buffer buffer(2, 1);
  buffer.planes[0] = {0, 0};
  buffer.planes[1] = {0, 0};
  buffer.planes[2] = {0.9f, 0.9f};
  const auto h = makeEDRHistogramRGB(buffer, {0, 1, 2}, 0, 1, 2);
  const Bitmap8888 image = h.draw({4, 4}, {1, 1, 1, 1});
  // Red and green hold every pixel in bin 0 (a mark at the top edge, outside)
  // and mark empty bin 1 at the bottom of x = 2; blue marks empty bin 0 at x = 0.
  EXPECT_EQ(image.rgbaAt(0, 3), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(image.rgbaAt(2, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  // Untouched pixels keep the white background. Where marks overlap their colours multiply, so red
  // times green gives the black seen at x = 2.
  EXPECT_EQ(image.rgbaAt(1, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

TEST(Bitmap8888, PixelsColumnByColumn) {
  Bitmap8888 bitmap(Pixel8888Format::rgba, {2, 2});
  std::vector<std::pair<int, int>> order;
  for (const auto& p : bitmap.pixels()) order.push_back({p.x, p.y});
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));

  Bitmap8888 argb(Pixel8888Format::argb, {1, 1});
  argb.bitmap = {10, 20, 30, 40};
  const auto p = argb.pixels().front();
  EXPECT_EQ(p.a, 10);
  EXPECT_EQ(p.r, 20);
  EXPECT_EQ(p.g, 30);
  EXPECT_EQ(p.b, 40);
  EXPECT_EQ(p.format, Pixel8888Format::argb);
}

TEST(Bitmap8888, Histogram8CountsEveryPixel) {
  Bitmap8888 bitmap(Pixel8888Format::rgba, {3, 2});
  for (std::size_t i = 0; i < bitmap.bitmap.size(); ++i) bitmap.bitmap[i] = static_cast<std::uint8_t>(i * 7);
  // Green bytes sit at offsets 1, 5, 9, 13, 17 and 21, giving 7, 35, 63, 91, 119 and 147. No
  // product passes 255, so nothing wraps and each value occurs once.
  const Histogram8 h(bitmap, Pixel8888Channel::g);
  std::int64_t sum = 0;
  for (auto c : h.buckets) sum += c;
  EXPECT_EQ(sum, 6);
  EXPECT_EQ(h.buckets[7], 1);
  // An empty histogram draws only its background.
  const Bitmap8888 empty = Histogram8({0, 0, 1, 1}).draw();
  EXPECT_EQ(empty.size, (SizeD{255, 255}));
  EXPECT_EQ(empty.rgbaAt(0, 254), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(Bitmap8888, Waveforms) {
  Bitmap8888 column(Pixel8888Format::rgba, {1, 3});
  column.bitmap = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  const Waveform8 w(column, Pixel8888Channel::r);
  // A bucket holds the sum of its column, 1 + 2 + 3, not the mean.
  EXPECT_EQ(w.buckets, (std::vector<std::int64_t>{6}));

  const RGBWaveform8 ramp = RGBWaveform8::linear({16, 4});
  EXPECT_EQ(ramp.r, ramp.g);
  EXPECT_EQ(ramp.g, ramp.b);
  for (std::size_t x = 1; x < ramp.r.buckets.size(); ++x) EXPECT_GT(ramp.r.buckets[x], ramp.r.buckets[x - 1]);

  Waveform8 two({2, 2});
  two.append(1, 255);
  two.append(1, 255);
  const auto points = two.path({20, 10});
  ASSERT_EQ(points.size(), 2u);
  // Path y grows downwards, so the empty column lies on the bottom edge at 10. The other column
  // sums to 510, which over 2 rows is a mean of 255.
  EXPECT_EQ(points[0], (std::array<double, 2>{0, 10}));
  EXPECT_DOUBLE_EQ(points[1][0], 10);
  EXPECT_DOUBLE_EQ(points[1][1], 10 - 255.0 / 256 * 10);
  const Bitmap8888 drawn = two.draw({1, 1, 1, 1}, {0, 0, 0, 1});
  EXPECT_EQ(drawn.rgbaAt(1, 1)[0], 0);  // y = 510 / 255 = 2: outside the 2-pixel image
  EXPECT_EQ(drawn.rgbaAt(0, 1)[0], 255);
  const Bitmap8888 rgb = ramp.draw({1, 1, 1, 1});
  EXPECT_EQ(rgb.size, (SizeD{16, 4}));
}

TEST(EDRHeadroom, StandardRangeScreens) {
  // The call takes no arguments, so this holds only where the screen reports no extended range.
  EXPECT_EQ(screenEDRHeadroomInfo(), (EDRHeadroomInfo{1, 1, 0, false}));
  EXPECT_TRUE(EDRHeadroomInfo::make(2, 4, 1.5).isReferenceHeadroomEnabled);
}

}  // namespace
}  // namespace pelora
