#include <gtest/gtest.h>

#include <lcms2.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include <filesystem>
#include <fstream>
#include <vector>

#include "DisplayColorMatching/MonitorProfiles.h"
#include "HeldPaintingPool/HeldPaintingPool.h"
#include "PaintingThreads/PaintingThreads.h"
#include "SharedState/Shared.h"
#include "StaticImageView/Internal/PictureDrawing.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

QApplication& pictureDrawingApplication() {
  static int argc = 1;
  static char name[] = "StaticImageViewTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
  return *app;
}

// Adobe RGB (1998) primaries, gamma 2.2, D65: a wide-gamut monitor.
std::vector<std::uint8_t> wideGamutProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

struct PictureWidget : QWidget {
  Bitmap picture;
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawPicture(painter, picture, QRectF(rect()), ImageContentMode::fit);
  }
};

// Thumbnails and static pictures are matched to the display as the photo
// views are; without a profile they are drawn as they are.
TEST(PictureDrawing, PicturesAreMatchedToTheDisplayProfile) {
  pictureDrawingApplication();
  testing::TemporaryDirectory folder;
  const auto icc = wideGamutProfile();
  const auto file = folder.path() / "Adobe RGB.icc";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(icc.data()), icc.size());

  PictureWidget widget;
  widget.picture = Bitmap(PixelFormat::rgba8, 16, 8);
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(widget.picture.mutableData() + y * widget.picture.rowBytes());
    for (int x = 0; x < 16; ++x) {
      row[4 * x + 0] = static_cast<std::uint8_t>(x * 16);
      row[4 * x + 1] = static_cast<std::uint8_t>(255 - y * 30);
      row[4 * x + 2] = static_cast<std::uint8_t>((x * y * 9) % 256);
      row[4 * x + 3] = 255;
    }
  }
  widget.resize(16, 8);
  const auto grabbed = [&] {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  };
  Shared<std::string> choice(SharedKey::preference(kDisplayColorProfilePreferenceKey), "");
  choice.set(kDisplayColorProfileNone);
  const QImage plain = grabbed();
  choice.set(file.string());
  const QImage matched = grabbed();
  choice.set("");
  ASSERT_EQ(plain.size(), QSize(16, 8));

  Bitmap expected = widget.picture;
  Bitmap copy(PixelFormat::rgba8, 16, 8);
  std::memcpy(copy.mutableData(), expected.data(), expected.byteCount());
  DisplayColorMatch::make(icc)->apply(copy.mutableView());
  int changed = 0;
  for (int y = 0; y < 8; ++y) {
    const auto* original = reinterpret_cast<const std::uint8_t*>(widget.picture.data() + y * widget.picture.rowBytes());
    const auto* want = reinterpret_cast<const std::uint8_t*>(copy.data() + y * copy.rowBytes());
    for (int x = 0; x < 16 * 4; ++x) {
      EXPECT_EQ(plain.constScanLine(y)[x], original[x]) << x << "," << y;
      EXPECT_EQ(matched.constScanLine(y)[x], want[x]) << x << "," << y;
      changed += want[x] != original[x];
    }
  }
  EXPECT_GT(changed, 100);
}

// A picture with something in every pixel: gradients and a diagonal.
Bitmap patternedPicture(int width, int height) {
  Bitmap picture(PixelFormat::rgba8, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(picture.mutableData() + y * picture.rowBytes());
    for (int x = 0; x < width; ++x) {
      row[4 * x + 0] = static_cast<std::uint8_t>(x * 255 / width);
      row[4 * x + 1] = static_cast<std::uint8_t>(y * 255 / height);
      row[4 * x + 2] = static_cast<std::uint8_t>((x + y) % 7 == 0 ? 255 : 40);
      row[4 * x + 3] = 255;
    }
  }
  return picture;
}

// Drawn in bands, a picture lands as one draw of the toolkit's would put it:
// the same pixels, scaled up or down, fitted or filling, enlarged, faded,
// on a device of twice the pixels, at fractional places.
TEST(PictureDrawing, BandsDrawTheSamePixelsAsOneDraw) {
  pictureDrawingApplication();
  struct Case {
    QSize picture;
    QRectF bounds;
    ImageContentMode mode;
    double enlargement, opacity, deviceRatio;
  };
  const Case cases[] = {
      {{512, 341}, {10.5, 7.25, 240, 240}, ImageContentMode::fit, 1, 1, 1},
      {{120, 80}, {3, 4, 300, 300}, ImageContentMode::fit, 1.0001, 1, 1},
      {{512, 341}, {0, 0, 200, 150}, ImageContentMode::fill, 1, 1, 1},
      {{300, 500}, {20.3, 0.6, 180, 260}, ImageContentMode::fit, 1, 0.75, 1},
      {{512, 341}, {5.5, 9, 240, 240}, ImageContentMode::fit, 1, 1, 2},
      {{64, 40}, {1, 1, 60, 30}, ImageContentMode::fit, 1, 1, 1},
  };
  for (const Case& c : cases) {
    const Bitmap picture = patternedPicture(c.picture.width(), c.picture.height());
    auto canvas = [&] {
      QImage image(int(320 * c.deviceRatio), int(320 * c.deviceRatio), QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(c.deviceRatio);
      image.fill(Qt::darkGray);
      return image;
    };
    QImage banded = canvas();
    {
      QPainter painter(&banded);
      painter.setOpacity(c.opacity);
      drawPicture(painter, picture, c.bounds, c.mode, c.enlargement);
    }
    QImage whole = canvas();
    {
      const QImage view(reinterpret_cast<const uchar*>(picture.data()), picture.width(), picture.height(),
                        static_cast<qsizetype>(picture.rowBytes()), QImage::Format_RGBA8888_Premultiplied);
      QRectF target = contentRect(QSizeF(c.picture), c.bounds, c.mode);
      target.setSize(target.size() * c.enlargement);
      QPainter painter(&whole);
      painter.setOpacity(c.opacity);
      painter.setClipRect(c.bounds);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(target, view);
    }
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
      for (int x = 0; x < whole.width(); ++x) differing += banded.pixel(x, y) != whole.pixel(x, y);
    EXPECT_EQ(differing, 0) << c.picture.width() << "x" << c.picture.height() << " into " << c.bounds.width() << "x"
                            << c.bounds.height() << " at ratio " << c.deviceRatio;
  }
}

// What the application paints over large areas: a picture, a translucent
// column added to what lies below (as the window's hairline over the
// content), a view's scroll bar and a progress bar drawn by the
// application's style, and rounded surfaces (as a window's panels).
struct LargePaint {
  const char* name;
  std::function<void(QImage&)> paint;
  // How far a channel of a pixel painted in bands may lie from one paint's.
  int tolerance = 0;
};

// The largest difference of two pixels' channels.
int apart(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                   std::abs(qAlpha(a) - qAlpha(b))});
}

std::vector<LargePaint> largePaints(bool banded) {
  auto added = [banded](QImage& canvas) {
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    const auto draw = [&] { painter.fillRect(QRectF(600.3, 0.4, 80, 900), QColor(20, 30, 40, 90)); };
    if (banded) paintInBands(painter, QRectF(600.3, 0.4, 80, 900), draw);
    else draw();
  };
  auto picture = [](QImage& canvas) {
    const Bitmap bitmap = patternedPicture(1200, 800);
    QPainter painter(&canvas);
    painter.setOpacity(0.9);
    drawPicture(painter, bitmap, QRectF(0.5, 0.5, 900, 900), ImageContentMode::fill);
  };
  auto scrollBar = [banded](QImage& canvas) {
    static QStyle* const plain = QStyleFactory::create(QStringLiteral("Fusion"));
    static QStyle* const inBands = bandedStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(banded ? inBands : plain);
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.setValue(420);
    bar.resize(16, 900);
    bar.render(&canvas, QPoint(880, 0));
  };
  auto rounded = [banded](QImage& canvas) {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.8);
    for (const QRectF& r : {QRectF(20.5, 30.25, 500, 600), QRectF(560, 700.5, 300, 40)}) {
      QPainterPath shape;
      shape.addRoundedRect(r, 20, 20);
      const auto draw = [&] { painter.fillPath(shape, QColor(200, 190, 170)); };
      if (banded) paintInBands(painter, r, draw, roundedBandRows);
      else draw();
    }
  };
  auto progressBar = [banded](QImage& canvas) {
    static QStyle* const plain = QStyleFactory::create(QStringLiteral("Fusion"));
    static QStyle* const inTiles = bandedStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QProgressBar bar;
    bar.setStyle(banded ? inTiles : plain);
    bar.setRange(0, 1000);
    bar.setValue(420);
    bar.setTextVisible(false);
    bar.resize(250, 8);
    bar.render(&canvas, QPoint(40, 900));
  };
  // The progress bar's translucent edges are laid over the canvas from its
  // tiles' images, one rounding more than painting them in place.
  return {{"an added translucent band", added},
          {"a picture", picture},
          {"a scroll bar", scrollBar},
          {"rounded surfaces", rounded},
          {"a progress bar", progressBar, 1}};
}

QImage paintingCanvas() {
  QImage canvas(1000, 950, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(QColor(40, 40, 40));
  return canvas;
}

// In bands, each paints the pixels one paint would.
TEST(PaintingInBands, PaintsTheSamePixelsAsOnePaint) {
  pictureDrawingApplication();
  const auto banded = largePaints(true);
  const auto whole = largePaints(false);
  for (std::size_t i = 0; i < banded.size(); ++i) {
    if (std::string(banded[i].name) == "a picture") continue;  // against one draw above
    QImage inBands = paintingCanvas(), once = paintingCanvas();
    banded[i].paint(inBands);
    whole[i].paint(once);
    int differing = 0;
    for (int y = 0; y < once.height(); ++y)
      for (int x = 0; x < once.width(); ++x) differing += apart(inBands.pixel(x, y), once.pixel(x, y)) > banded[i].tolerance;
    EXPECT_EQ(differing, 0) << banded[i].name;
    EXPECT_NE(once, paintingCanvas()) << banded[i].name << " painted nothing";
  }
}

// With every thread of the toolkit's pool held (on a busy machine: behind
// the programs that hold the cores), each still paints: it waits for no
// other thread.
TEST(PaintingInBands, NothingPaintedInBandsWaitsForTheHeldPool) {
  pictureDrawingApplication();
  for (const LargePaint& each : largePaints(true)) {
    QImage canvas = paintingCanvas();
    testing::HeldPaintingPool held;
    ASSERT_TRUE(held.holdsEveryThread());
    each.paint(canvas);
    EXPECT_TRUE(held.release()) << each.name << " waited for the held pool";
    EXPECT_NE(canvas, paintingCanvas()) << each.name << " painted nothing";
  }
}

}  // namespace
}  // namespace pelora
