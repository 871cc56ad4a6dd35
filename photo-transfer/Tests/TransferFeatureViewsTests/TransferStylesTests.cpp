// The transfer styles: the colour table, the light default of a subtree
// nobody dressed, writes that reach the subtree, the dimming rule, and the
// two symbols drawn by our own hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {
namespace {

// QColor keeps its components as integers, so an expected grey has to go through the same float
// conversion as the table's colours to compare equal.
QColor grey(double g) { return QColor::fromRgbF(float(g), float(g), float(g)); }

// Only the tests that make widgets or paint call this; the colour table and the opacities are
// plain values. An existing application is reused, as Qt allows one per process.
QApplication& stylesApplication() {
  static int argc = 1;
  static char name[] = "TransferFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  static auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()) ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                                                                 : new QApplication(argc, argv);
  return *app;
}

TEST(TransferStylesTest, TheTwoVariants) {
  const auto& dark = TransferStyles::dark();
  const auto& light = TransferStyles::light();
  EXPECT_EQ(dark.colorScheme, ColorScheme::dark);
  EXPECT_EQ(dark.foregroundSecondary, grey(0.55));
  EXPECT_EQ(dark.surface2, grey(0.11));
  EXPECT_EQ(dark.background, grey(0.13));
  EXPECT_EQ(light.colorScheme, ColorScheme::light);
  EXPECT_EQ(light.surface2, QColor::fromRgbF(0.72f, 0.71f, 0.66f));
  EXPECT_EQ(light.warning, QColor(0xC7, 0x5E, 0x03));
  EXPECT_EQ(light.tint, QColor(Qt::black));
  // A copy that differs in its background alone, to show that equality takes the optional
  // background into account.
  auto withoutBackground = light;
  withoutBackground.background.reset();
  EXPECT_NE(withoutBackground, light);
}

TEST(TransferStylesTest, ASubtreeNobodyDressedIsLightAndAWriteReachesTheSubtree) {
  stylesApplication();
  QWidget window;
  auto* child = new QWidget(&window);
  EXPECT_EQ(transferStyles(child), TransferStyles::light());
  // Written on the window only; the child finds it through its parent.
  setTransferStyles(&window, TransferStyles::dark());
  EXPECT_EQ(transferStyles(child), TransferStyles::dark());
  EXPECT_EQ(styleEnvironment(child).foreground(HierarchicalLevel::secondary), grey(0.55));
  EXPECT_EQ(transferBackground(styleEnvironment(child)), grey(0.13));
  // Dark styles without a background, set on the child itself, take precedence over the window's.
  // With no background to use, transferBackground falls back to the palette's window colour.
  auto plain = TransferStyles::dark();
  plain.background.reset();
  setTransferStyles(child, plain);
  EXPECT_EQ(transferBackground(styleEnvironment(child)), styleEnvironment(child).palette.color(QPalette::Window));
}

TEST(TransferStylesTest, DimmingHalvesAndATargetMenuIsDimmedTwice) {
  EXPECT_EQ(dimmedOpacity(true, true), 1.0);
  EXPECT_EQ(dimmedOpacity(false, true), 0.5);
  EXPECT_EQ(dimmedOpacity(true, false), 0.5);
  // The row is dimmed once more than its box: 0.5 × 0.5 gives 0.25 for the row, while the box
  // stays at 0.5.
  auto disabled = targetMenuOpacities(false, true, false);
  EXPECT_EQ(disabled.row, 0.25);
  EXPECT_EQ(disabled.box, 0.5);
  auto pressed = targetMenuOpacities(true, true, true);
  // Compared with a tolerance because 0.7 has no exact binary form; the halves and quarters above
  // do.
  EXPECT_DOUBLE_EQ(pressed.row, 0.7);
  EXPECT_EQ(pressed.box, 1.0);
}

TEST(TransferStylesTest, TheSymbolsDrawInTheirColour) {
  stylesApplication();
  // Two cells of 48 by 48 side by side, the warning symbol on the left and the card from x = 48
  // on.
  QImage image(96, 48, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the checks below need white wherever nothing is
  // drawn.
  image.fill(Qt::white);
  {
    // The painter lives in a scope of its own so that painting has ended before the image is saved
    // and read.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbolDrawing(painter, drawWarningSymbol, QRectF(0, 0, 48, 48), TransferStyles::light().warning, 1.5,
                       SymbolLayer::ownLayer);
    paintSymbolDrawing(painter, drawUnknownCardSymbol, QRectF(48, 0, 48, 48), Qt::black, 1.5, SymbolLayer::ownLayer);
  }
  if (const char* folder = std::getenv("PELORA_TEST_IMAGES")) image.save(QString(folder) + "/transfer-symbols.png");
  // The warning colour fills the triangle; the mark's cut shows white.
  EXPECT_EQ(image.pixelColor(24, 42).rgb(), TransferStyles::light().warning.rgb());
  // Column 24 is the middle of the left cell, so this point, higher up than the one before it,
  // falls on the mark.
  EXPECT_EQ(image.pixelColor(24, 22).rgb(), QColor(Qt::white).rgb());
  // The card's outline is drawn; inside it stays white.
  bool inked = false;
  // Walks one row across the card's cell until it meets a dark pixel. White has a value of 255, so
  // anything below 80 must be ink, and the exact column of the outline does not matter.
  for (int x = 48; x < 96 && !inked; ++x) inked = image.pixelColor(x, 30).value() < 80;
  EXPECT_TRUE(inked);
}

}  // namespace
}  // namespace pelora
