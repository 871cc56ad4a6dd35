#include <gtest/gtest.h>

#include <lcms2.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <vector>

#include "DisplayColorMatching/MonitorProfiles.h"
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

}  // namespace
}  // namespace pelora
