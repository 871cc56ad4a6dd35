#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PeloraStyles/Palette.h"
#include "ScopesFeature/ScopeViews.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using testing::application;
using testing::drawn;

// The rows holding any pixel that is not fully transparent.
std::vector<int> paintedRows(const QImage& image) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

bool isBlank(const QImage& image) { return paintedRows(image).empty(); }

ScopeImage checkerboard(int width, int height) {
  Bitmap bitmap(PixelFormat::rgba8, width, height);
  auto view = bitmap.mutableView();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(view.row(y));
    for (int x = 0; x < width; ++x) {
      const std::uint8_t level = (x + y) % 2 ? 255 : 0;
      row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = level;
      row[x * 4 + 3] = 255;
    }
  }
  return {std::move(bitmap), AlphaMode::premultiplied};
}

TEST(ScopeViewsTests, HistogramsWithoutTwoBinsDrawNothing) {
  application();
  ScopesHistogramView view;
  view.resize(200, 100);
  EXPECT_TRUE(isBlank(drawn(view)));
  view.setBins({0.5}, {0.5}, {0.5});
  EXPECT_TRUE(isBlank(drawn(view)));
  // Red present, green and blue empty: only red is drawn.
  view.setBins(std::vector<double>(128, 0.5), {}, {});
  const QImage redOnly = drawn(view, "histogram-red-only");
  ASSERT_FALSE(isBlank(redOnly));
  for (int y = 0; y < redOnly.height(); ++y) {
    for (int x = 0; x < redOnly.width(); ++x) {
      const QRgb pixel = redOnly.pixel(x, y);
      if (qAlpha(pixel) == 0) continue;
      ASSERT_GT(qRed(pixel), qBlue(pixel)) << x << "," << y;
      ASSERT_GT(qRed(pixel), qGreen(pixel)) << x << "," << y;
    }
  }
}

TEST(ScopeViewsTests, EmptyBinsDrawThreeOutlinesOnTheBottomEdge) {
  application();
  ScopesHistogramView view;
  view.resize(200, 100);
  view.setBins(std::vector<double>(128, 0), std::vector<double>(128, 0), std::vector<double>(128, 0));
  const std::vector<int> rows = paintedRows(drawn(view, "histogram-empty-bins"));
  ASSERT_FALSE(rows.empty());
  // The outlines are centred on y = 100: only their upper half shows.
  EXPECT_GE(rows.front(), 98);
}

TEST(ScopeViewsTests, HistogramCurvesReachTheTopOnlyAtFullEnds) {
  application();
  ScopesHistogramView view;
  view.resize(256, 128);
  std::vector<double> bins(128, 0.2);
  bins.front() = 1;
  std::vector<double> middle(128, 0.2);
  middle[64] = 1;
  view.setBins(bins, middle, std::vector<double>(128, 0.2));
  const QImage image = drawn(view, "histogram-peaks");
  // Red starts at the top edge; green's lone inner peak stays well below it.
  EXPECT_GT(qAlpha(image.pixel(0, 0)), 0);
  for (int x = 100; x < 156; ++x) EXPECT_EQ(qAlpha(image.pixel(x, 0)), 0) << x;
  // Below the curves, the screen-blended fills of all three are lighter
  // than any one of them.
  const QRgb filled = image.pixel(128, 120);
  EXPECT_GT(qRed(filled), 0);
  EXPECT_GT(qGreen(filled), 0);
  EXPECT_GT(qBlue(filled), 0);
}

TEST(ScopeViewsTests, HistogramFillsBlendWithEachOtherNotWithWhatLiesBehind) {
  application();
  // The histogram over a light panel, drawn as a window draws it: the panel
  // first, the histogram on top.
  const QColor panel = QColor::fromRgbF(0.74f, 0.74f, 0.74f);
  QWidget parent;
  parent.resize(200, 100);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, panel);
  parent.setPalette(palette);
  parent.setAutoFillBackground(true);
  auto* view = new ScopesHistogramView(&parent);
  view->resize(200, 100);
  view->setBins(std::vector<double>(128, 0.5), {}, {});
  QImage image(parent.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  parent.render(&image);

  // Inside the red fill: system red at 0.55 over the panel.
  const QColor red = Color::systemRed();
  const QRgb inside = image.pixel(100, 80);
  const auto over = [](double fill, double behind) { return fill * 255 * 0.55 + behind * 255 * 0.45; };
  EXPECT_NEAR(qRed(inside), over(red.redF(), 0.74), 3);
  EXPECT_NEAR(qGreen(inside), over(red.greenF(), 0.74), 3);
  EXPECT_NEAR(qBlue(inside), over(red.blueF(), 0.74), 3);
  // Above the curve the panel is untouched.
  EXPECT_EQ(image.pixel(100, 20), panel.rgba());
}

TEST(ScopeViewsTests, WaveformsStretchWithoutSmoothing) {
  application();
  ScopesWaveformView view;
  view.resize(300, 300);
  EXPECT_TRUE(isBlank(drawn(view)));
  view.setImage(checkerboard(256, 128));
  const QImage image = drawn(view, "waveform-checkerboard");
  // Every pixel is one of the source's two colours: no blending of cells.
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      ASSERT_EQ(qAlpha(pixel), 255) << x << "," << y;
      ASSERT_TRUE(qRed(pixel) == 0 || qRed(pixel) == 255) << x << "," << y << ": " << qRed(pixel);
    }
  }
  // Rows of source cells are about 2.3 px high: the top rows repeat one.
  EXPECT_EQ(image.pixel(0, 0), image.pixel(0, 1));
}

TEST(ScopeViewsTests, ColourPlotShowsTheHexagonAndTargetsInsetByTen) {
  application();
  ScopesColorWaveformView view;
  view.resize(300, 300);
  const QImage image = drawn(view, "color-plot-empty");
  struct Target {
    int x, y;
    QColor color;
  };
  const Target targets[] = {{150, 10, Color::systemRed()}, {10, 80, QColor(255, 255, 0)},
                            {10, 220, Color::systemGreen()}, {150, 290, QColor(0, 255, 255)},
                            {290, 220, Color::systemBlue()}, {290, 80, QColor(255, 0, 255)}};
  for (const Target& target : targets) {
    const QColor centre = QColor::fromRgba(image.pixel(target.x, target.y));
    EXPECT_EQ(centre.alpha(), 255) << target.x << "," << target.y;
    EXPECT_NEAR(centre.red(), target.color.red(), 2) << target.x << "," << target.y;
    EXPECT_NEAR(centre.green(), target.color.green(), 2) << target.x << "," << target.y;
    EXPECT_NEAR(centre.blue(), target.color.blue(), 2) << target.x << "," << target.y;
  }
  // The graticule: a faint white edge between red and yellow, nothing in the
  // middle or in the corners.
  const QRgb edge = image.pixel(80, 45);
  EXPECT_GT(qAlpha(edge), 0);
  EXPECT_EQ(qAlpha(image.pixel(150, 150)), 0);
  EXPECT_EQ(qAlpha(image.pixel(3, 3)), 0);
  EXPECT_EQ(qAlpha(image.pixel(296, 296)), 0);
}

TEST(ScopeViewsTests, ColourPlotImagesKeepTheirStraightAlpha) {
  application();
  ScopesColorWaveformView view;
  view.resize(64, 64);
  Bitmap bitmap(PixelFormat::rgba8, 64, 64);
  auto* cell = reinterpret_cast<std::uint8_t*>(bitmap.mutableView().row(32)) + 40 * 4;
  cell[0] = 255;
  cell[3] = 128;
  view.setImage(ScopeImage{std::move(bitmap), AlphaMode::straight});
  const QColor shown = drawn(view).pixelColor(40, 32);
  EXPECT_NEAR(shown.alpha(), 128, 1);
  EXPECT_NEAR(shown.red(), 255, 2);
}

}  // namespace
}  // namespace pelora
