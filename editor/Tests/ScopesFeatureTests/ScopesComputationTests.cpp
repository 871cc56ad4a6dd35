/*
 * Pins down the numbers that turn pixels into histogram bins, a waveform image and a colour plot.
 * Uniform or generated images go through compute, which runs the whole measurement, while small
 * float arrays go straight to makeColorPlotImage and makeWaveformImage, so that single cells can
 * be worked out by hand. The helpers nonZeroBins, litRows and visibleCells reduce a result to its
 * occupied places, so a test states where things lie and also that nothing lies elsewhere. Row 0
 * is the top of the waveform, so level n of its 128 levels is found in row 127 - n.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "ImageEngine/Image.h"
#include "ScopesFeature/ScopesComputation.h"
#include "ScopesTesting.h"

namespace pelora {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

using testing::pixelImage;
using testing::uniformImage;

struct RGBA8 {
  std::uint8_t r, g, b, a;
  bool operator==(const RGBA8&) const = default;
};

// Reads the stored bytes at four per cell, without undoing any premultiplication. Column and row
// must lie inside the image, because nothing here checks them.
RGBA8 pixelAt(const ScopeImage& image, int column, int row) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(image.bitmap.view().row(row)) + column * 4;
  return {p[0], p[1], p[2], p[3]};
}

// The bins that are not 0, as (bin, height).
std::vector<std::pair<int, double>> nonZeroBins(const std::vector<double>& bins) {
  std::vector<std::pair<int, double>> result;
  for (int i = 0; i < static_cast<int>(bins.size()); ++i) {
    // The comparison is with exactly 0, so even a bin holding a single pixel is reported, however
    // low it is.
    if (bins[i] != 0) result.emplace_back(i, bins[i]);
  }
  return result;
}

// The image rows holding any cell that is not opaque black.
std::vector<int> litRows(const ScopeImage& image) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Alpha takes part in the comparison, so a transparent cell would count as lit too. The
      // break keeps a row from being listed once per lit cell.
      if (pixelAt(image, x, y) != RGBA8{0, 0, 0, 255}) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

// (column, row) of every cell that is not fully transparent.
std::vector<std::pair<int, int>> visibleCells(const ScopeImage& image) {
  std::vector<std::pair<int, int>> cells;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (pixelAt(image, x, y).a != 0) cells.emplace_back(x, y);
    }
  }
  return cells;
}

ScopesResult compute(const ImagePtr& image) { return computeScopes(image, scopesImageContext(), 256); }

TEST(ScopesComputationTests, MidGreyFillsOneBinOneWaveformRowAndTheCentreOfThePlot) {
  const ScopesResult result = compute(uniformImage(256, 256, 0.18f));
  // 0.18^(1/2.2) = 0.4586, so bin and level trunc(0.4586 · 128) = 58; the
  // count, 65536, is far above d = 3072 and is clipped to full height.
  for (const auto* bins : {&result.histogramBinsR, &result.histogramBinsG, &result.histogramBinsB}) {
    ASSERT_EQ(bins->size(), 128u);
    EXPECT_EQ(nonZeroBins(*bins), (std::vector<std::pair<int, double>>{{58, 1.0}}));
  }
  ASSERT_TRUE(result.waveformImage);
  EXPECT_EQ(result.waveformImage->width(), 256);
  EXPECT_EQ(result.waveformImage->height(), 128);
  EXPECT_EQ(result.waveformImage->alphaMode, AlphaMode::premultiplied);
  EXPECT_EQ(litRows(*result.waveformImage), std::vector<int>{127 - 58});
  // Row 69 is 127 - 58. The line is white because all three channels share the level, and both
  // ends are sampled to show that it spans the full width.
  for (int x : {0, 100, 255}) EXPECT_EQ(pixelAt(*result.waveformImage, x, 69), (RGBA8{255, 255, 255, 255}));

  ASSERT_TRUE(result.colorWaveformImage);
  EXPECT_EQ(result.colorWaveformImage->width(), 64);
  EXPECT_EQ(result.colorWaveformImage->height(), 64);
  EXPECT_EQ(result.colorWaveformImage->alphaMode, AlphaMode::straight);
  EXPECT_EQ(visibleCells(*result.colorWaveformImage), (std::vector<std::pair<int, int>>{{32, 31}}));
  const RGBA8 centre = pixelAt(*result.colorWaveformImage, 32, 31);
  EXPECT_EQ(centre.a, 255);
  // The cell shows the hue at full brightness, not the grey of 0.18 that was measured; the bound
  // leaves five steps of room below 255.
  EXPECT_GE(std::min({centre.r, centre.g, centre.b}), 250);
}

TEST(ScopesComputationTests, BlackIsMeasuredButHasNoColour) {
  const ScopesResult result = compute(uniformImage(256, 256, 0));
  for (const auto* bins : {&result.histogramBinsR, &result.histogramBinsG, &result.histogramBinsB}) {
    EXPECT_EQ(nonZeroBins(*bins), (std::vector<std::pair<int, double>>{{0, 1.0}}));
  }
  ASSERT_TRUE(result.waveformImage);
  EXPECT_EQ(litRows(*result.waveformImage), std::vector<int>{127});
  // Black has no hue to place, so the plot is absent altogether rather than present and
  // transparent.
  EXPECT_FALSE(result.colorWaveformImage);
}

TEST(ScopesComputationTests, ValuesBeyondWhiteLandInTheLastBinAndTheTopLevel) {
  const ScopesResult result = compute(uniformImage(256, 256, 1.5f));
  // 1.5^(1/2.2) is about 1.20, which times 128 would give bin 153; it is held at 127, the last
  // one.
  EXPECT_EQ(nonZeroBins(result.histogramBinsG), (std::vector<std::pair<int, double>>{{127, 1.0}}));
  ASSERT_TRUE(result.waveformImage);
  EXPECT_EQ(litRows(*result.waveformImage), std::vector<int>{0});
}

TEST(ScopesComputationTests, NonFiniteColoursCountOnlyInTheNormaliser) {
  // One black pixel among pixels that each have one non-finite channel: the
  // black pixel alone is measured, but every pixel counts in
  // d = 65536 / 128 · 6 = 3072.
  for (const float bad : {kNaN, kInfinity}) {
    const ImagePtr image = pixelImage(256, 256, [bad](int x, int y) {
      if (x == 7 && y == 0) return PixelF{0, 0, 0, 1};
      return PixelF{0.5f, bad, 0.5f, 1};
    });
    const ScopesResult result = compute(image);
    // The division is done in float and then widened, because the bins are compared exactly and
    // 1.0 / 3072.0 in double could differ in the last digits.
    EXPECT_EQ(nonZeroBins(result.histogramBinsR),
              (std::vector<std::pair<int, double>>{{0, double(1.0f / 3072.0f)}}));
    ASSERT_TRUE(result.waveformImage);
    EXPECT_EQ(litRows(*result.waveformImage), std::vector<int>{127});
    // One measured pixel is enough for full white here, although the column has 256 pixels. Its
    // neighbour in column 8 had no measurable pixel and stays opaque black.
    EXPECT_EQ(pixelAt(*result.waveformImage, 7, 127), (RGBA8{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(*result.waveformImage, 8, 127), (RGBA8{0, 0, 0, 255}));
    EXPECT_FALSE(result.colorWaveformImage);
  }
}

TEST(ScopesComputationTests, ImagesWithoutUsableExtentGiveEmptyScopes) {
  // In turn: no extent, an unbounded extent, an extent of zero height, and no image at all. Each
  // must give a default ScopesResult instead of failing.
  const ImagePtr images[] = {Image::empty(), Image::constant(PixelF{0.5f, 0.5f, 0.5f, 1}),
                             uniformImage(10, 10, 0.5f)->croppedTo(Rect{0, 0, 10, 0}), nullptr};
  for (std::size_t i = 0; i < std::size(images); ++i) EXPECT_EQ(compute(images[i]), ScopesResult{}) << i;
}

TEST(ScopesComputationTests, ImagesAreMeasuredWithinTheBoxAndNeverEnlarged) {
  struct Case {
    int width, height;
    int measuredWidth;
  };
  // The longer side is brought down to 256, so 256 x 512 is halved to 128 columns. 100 x 50
  // already fits and keeps its 100 columns.
  for (const Case& c : {Case{512, 256, 256}, Case{256, 512, 128}, Case{100, 50, 100}}) {
    const ScopesResult result = compute(uniformImage(c.width, c.height, 0.18f));
    ASSERT_TRUE(result.waveformImage) << c.width << "x" << c.height;
    EXPECT_EQ(result.waveformImage->width(), c.measuredWidth) << c.width << "x" << c.height;
    // Scaling a uniform image must not invent new values, such as darker ones along the edges,
    // which would fill a second bin.
    EXPECT_EQ(nonZeroBins(result.histogramBinsB).size(), 1u) << c.width << "x" << c.height;
  }
}

TEST(ScopesComputationTests, PureHuesLandOnTheCornersOfTheHexagon) {
  struct Case {
    const char* name;
    PixelF pixel;
    int column, row;
  };
  const Case cases[] = {
      {"red", {1, 0, 0, 1}, 32, 0},    {"yellow", {1, 1, 0, 1}, 0, 15}, {"green", {0, 1, 0, 1}, 0, 47},
      {"cyan", {0, 1, 1, 1}, 32, 63},  {"blue", {0, 0, 1, 1}, 63, 47},  {"magenta", {1, 0, 1, 1}, 63, 15},
  };
  for (const Case& c : cases) {
    // The plot function takes a pointer to floats, so this relies on the four channels of PixelF
    // lying next to each other, starting with r.
    const auto image = makeColorPlotImage(&c.pixel.r, 1, 1);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(visibleCells(*image), (std::vector<std::pair<int, int>>{{c.column, c.row}})) << c.name;
    // The hue itself, fully opaque: the one cell is the fullest.
    const RGBA8 cell = pixelAt(*image, c.column, c.row);
    // The channels of these hues are 0 or 1, so the products are exactly 0 or 255 and need no
    // tolerance.
    EXPECT_EQ(cell, (RGBA8{std::uint8_t(c.pixel.r * 255), std::uint8_t(c.pixel.g * 255),
                           std::uint8_t(c.pixel.b * 255), 255}))
        << c.name;
  }
  const PixelF black{0, 0, 0, 1};
  EXPECT_FALSE(makeColorPlotImage(&black.r, 1, 1));
}

TEST(ScopesComputationTests, ColourPlotAveragesACellAndFadesSparseCells) {
  // Two bright reds of different brightness share one cell (only hue counts);
  // one blue sits alone: alpha 0.3 + 0.7 · (1/2)^0.25 of the fullest.
  const std::vector<float> pixels = {1, 0, 0, 1, 0.25f, 0, 0, 1, 0, 0, 4, 1};
  const auto image = makeColorPlotImage(pixels.data(), 3, 1);
  ASSERT_TRUE(image);
  EXPECT_EQ(pixelAt(*image, 32, 0), (RGBA8{255, 0, 0, 255}));
  // The blue cell holds one pixel against two in the red cell, which gives 0.8886 · 255 = 226.6,
  // cut to 226. Its input of 4 still comes out as 255, since brightness does not affect the cell's
  // colour.
  EXPECT_EQ(pixelAt(*image, 63, 47), (RGBA8{0, 0, 255, std::uint8_t((0.3f + 0.7f * std::pow(0.5f, 0.25f)) * 255)}));
}

TEST(ScopesComputationTests, WaveformShowsTheRootOfEachCountPerColumn) {
  // Column 0: four pixels at level 0 in every channel; column 1: one pixel
  // with red at the top level, green at level 64, blue below 0.
  const std::vector<float> pixels = {
      0, 0, 0, 1, 1.0f, 0.5f, -1, 1,  //
      0, 0, 0, 1, kNaN, 0, 0, 1,      //
      0, 0, 0, 1, kNaN, 0, 0, 1,      //
      0, 0, 0, 1, kNaN, 0, 0, 1,
  };
  // The values are used without a curve here: 0.5 becomes level 0.5 · 128 = 64. A value of 1.0
  // would be level 128 and is held at 127, which is row 0.
  const auto image = makeWaveformImage(pixels.data(), 2, 4, 128, 1.0f);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 2);
  EXPECT_EQ(pixelAt(*image, 0, 127), (RGBA8{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(*image, 1, 0), (RGBA8{127, 0, 0, 255}));   // √(1/4) · 255
  EXPECT_EQ(pixelAt(*image, 1, 63), (RGBA8{0, 127, 0, 255}));  // level 64
  // The three pixels with a NaN red are left out entirely. If their zeros in blue were counted,
  // this cell would hold four and show 255 instead of 127.
  EXPECT_EQ(pixelAt(*image, 1, 127), (RGBA8{0, 0, 127, 255}));

  const std::vector<float> nothingFinite = {kNaN, 0, 0, 1};
  EXPECT_FALSE(makeWaveformImage(nothingFinite.data(), 1, 1, 128, 1.0f));
}

TEST(ScopesComputationTests, EqualMeasurementsCompareEqual) {
  const ScopesResult a = compute(uniformImage(64, 64, 0.3f));
  const ScopesResult b = compute(uniformImage(64, 64, 0.3f));
  EXPECT_EQ(a, b);
  // The two results own different pixel buffers, so the equality above must come from comparing
  // contents and not addresses.
  EXPECT_NE(a.waveformImage->bitmap.data(), b.waveformImage->bitmap.data());
  // 0.3 falls in bin 74 and 0.31 in bin 75, so the small step is enough to change the measurement.
  EXPECT_NE(a, compute(uniformImage(64, 64, 0.31f)));
  ScopeImage straight = *a.waveformImage;
  straight.alphaMode = AlphaMode::straight;
  // The bytes are the same in both, so the alpha mode alone has to make them unequal.
  EXPECT_NE(straight, *a.waveformImage);
}

}  // namespace
}  // namespace pelora
