/*
 * Renders the curve, waveform and background widgets into transparent images and judges them by
 * pixel alpha, so the tests depend on where something is drawn and not on its colour.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "PhotographyCoreViews/CurveViews.h"
#include "PhotographyPreviewing/PreviewFixtures.h"

namespace pelora {
namespace {

// Qt needs an application object before any widget is constructed, so tests call this first. The
// arguments are static because QApplication keeps referring to them for its whole life.
QApplication& application() {
  static int argc = 1;
  static char name[] = "CurveViewsTests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// DrawChildren without the window background flag leaves untouched pixels transparent, which the
// alpha checks rely on.
QImage grab(QWidget& widget, int w, int h) {
  application();
  widget.resize(w, h);
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

int drawnPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  return count;
}

TEST(CurveViews, DrawCurvesAndNothingWithoutWidth) {
  application();
  GammaView linear(GammaCurve::linear(), 10);
  const QImage image = grab(linear, 50, 50);
  // At x = 25 the rising diagonal of a 50 pixel square falls between rows 24 and 25, so paint in
  // either one counts.
  EXPECT_GT(qAlpha(image.pixel(25, 24)) + qAlpha(image.pixel(25, 25)), 0);  // on the diagonal
  EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
  LogisticalSigmoidFlongView flong({0.5, {0, 1}}, 20);
  const QImage both = grab(flong, 60, 40);
  EXPECT_GT(drawnPixels(both), 60);
  LogisticalSigmoidCustomView custom({10, {1, 40}, 0.5, {0, 1}}, 20);
  EXPECT_GT(drawnPixels(grab(custom, 40, 40)), 20);
  GammaView empty(GammaCurve::sRGB(), 10);
  empty.resize(0, 10);
  EXPECT_NO_FATAL_FAILURE(empty.repaint());
}

TEST(CurveViews, WaveformAndBackground) {
  application();
  RGBWaveform8View view(RGBWaveform8::linear({32, 8}));
  EXPECT_GT(drawnPixels(grab(view, 64, 64)), 32);
  PreviewBackgroundImage background(previewFixtures::ggbridge_jpg());
  const QImage image = grab(background, 30, 60);
  EXPECT_EQ(qAlpha(image.pixel(15, 5)), 255);  // filled edge to edge
  EXPECT_EQ(qAlpha(image.pixel(0, 59)), 255);
}

}  // namespace
}  // namespace pelora
