// The drawing of a sidebar cell: where the icon, title and count go, their
// colours, and the count's capsule; and a grab of a whole outline to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QPainter>

#include "PeloraStyles/Palette.h"
#include "SidebarFeatureViews/SidebarCellView.h"
#include "SidebarFeatureViews/SidebarOutlineViewController.h"
#include "SidebarViewsFixture.h"

namespace pelora {
namespace {

using namespace sidebarTesting;

// Members are initialised before the constructor's body runs, so `saved` takes the default locale
// as it was, and the destructor puts it back even when a fatal assertion leaves the test early.
struct LocaleScope {
  QLocale saved;
  explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
  ~LocaleScope() { QLocale::setDefault(saved); }
};

TEST(SidebarCell, CountsColoursAndTheCapsuleFollowTheRow) {
  application();
  // Needed for the comma in "12,345"; another default locale could group the digits differently.
  LocaleScope english{QLocale(QLocale::English, QLocale::UnitedStates)};
  // Starts at x 30 rather than 0, so a position measured from the wrong origin fails. The cell's
  // right edge is 230, which puts the count's end at 222.
  const QRectF cell(30, 0, 200, 25);
  struct Case {
    const char* what;
    std::optional<std::int64_t> badge;
    bool dimmed, selected;
    QString text;
    QColor badgeColor, titleColor;
    bool capsule;
  };
  const QColor gray90 = Color::gray90(), gray55 = Color::gray55(), gray32 = Color::gray32(), gray74 = Color::gray74();
  // A capsule needs a count other than zero and a row that is not selected. Selection decides the
  // count's colour before dimming does, gray74 over gray32, while the title follows dimming alone.
  for (const Case& c : {
           Case{"absent", std::nullopt, false, false, "", gray55, gray90, false},
           Case{"zero", 0, false, false, "", gray55, gray90, false},
           Case{"plain", 7, false, false, "7", gray55, gray90, true},
           Case{"grouped", 12345, false, false, "12,345", gray55, gray90, true},
           Case{"selected", 12, false, true, "12", gray74, gray90, false},
           Case{"dimmed", 12, true, false, "12", gray32, gray55, true},
           Case{"dimmed and selected", 12, true, true, "12", gray74, gray55, false},
       }) {
    // The namespace is spelled out because the variable `row` already hides the function of that
    // name in its own initialiser.
    L::Row row = sidebarTesting::row(I::allPhotos(), "All", c.badge);
    row.isDimmed = c.dimmed;
    const SidebarCellDrawing d = sidebarCellDrawing(row, cell, c.selected);
    EXPECT_EQ(d.badgeText, c.text) << c.what;
    EXPECT_EQ(d.badgeColor, c.badgeColor) << c.what;
    EXPECT_EQ(d.titleColor, c.titleColor) << c.what;
    // Fatal, since the checks below dereference the capsule.
    ASSERT_EQ(d.capsule.has_value(), c.capsule) << c.what;
    if (c.capsule) {
      // 6 around the count, 16 high, centred on the cell; the count ends 8
      // before the cell's edge.
      EXPECT_DOUBLE_EQ(d.badge.right(), cell.right() - 8) << c.what;
      EXPECT_DOUBLE_EQ(d.capsule->left(), d.badge.left() - 6) << c.what;
      EXPECT_DOUBLE_EQ(d.capsule->width(), d.badge.width() + 12) << c.what;
      EXPECT_DOUBLE_EQ(d.capsule->height(), 16) << c.what;
      EXPECT_DOUBLE_EQ(d.capsule->center().y(), cell.center().y()) << c.what;
    }
  }
  // The capsule widens with the text.
  const auto narrow = sidebarCellDrawing(row(I::allPhotos(), "All", 7), cell, false);
  const auto wide = sidebarCellDrawing(row(I::allPhotos(), "All", 12345), cell, false);
  // Going from "7" to "12,345" adds five characters; the capsule grows to the left and the title's
  // field gives up the room.
  EXPECT_GT(wide.capsule->width(), narrow.capsule->width() + 10);
  EXPECT_LT(wide.titleField.right(), narrow.titleField.right());
}

TEST(SidebarCell, WithoutAnIconTheTitleTakesItsPlace) {
  application();
  const QRectF cell(30, 0, 200, 25);
  L::Row plain = row(I::rating(Rating::three), "\u2605\u2605\u2605", 2);
  const auto bare = sidebarCellDrawing(plain, cell, false);
  EXPECT_FALSE(bare.icon);
  // The cell starts at 30, so the title begins at 36 here and at 56 once the row has an icon,
  // whose centre is at 41.
  EXPECT_DOUBLE_EQ(bare.titleField.left(), cell.left() + 6);

  plain.icon = L::Icon::starred();
  const auto withIcon = sidebarCellDrawing(plain, cell, false);
  ASSERT_TRUE(withIcon.icon);
  EXPECT_DOUBLE_EQ(withIcon.titleField.left(), cell.left() + 26);
  EXPECT_DOUBLE_EQ(withIcon.icon->width(), 13);  // the default point size
  EXPECT_DOUBLE_EQ(withIcon.icon->center().x(), cell.left() + 11);
  plain.icon->size = 12;
  EXPECT_DOUBLE_EQ(sidebarCellDrawing(plain, cell, false).icon->width(), 12);
}

TEST(SidebarCell, TheSelectionCapsuleLiesInsideTheRow) {
  const QRectF capsule = sidebarSelectionCapsule(QRectF(0, 50, 240, 25));
  // The row is inset by 10 at each side and 1 above and below: 240 becomes 220 wide and 25 becomes
  // 23 high.
  EXPECT_EQ(capsule, QRectF(10, 51, 220, 23));
  EXPECT_EQ(sidebarStyle::selectionColor(true), QColor(Color::gray23()));
  EXPECT_EQ(sidebarStyle::selectionColor(false), QColor(Color::gray18()));
}

// A count is drawn in the badge colour on its capsule; a zero count not at
// all. Read from the pixels of a painted cell.
TEST(SidebarCell, PaintedCountsShowOnlyWhereThereIsACount) {
  application();
  // Paints on black, so a gray found afterwards comes from the cell and not from the background.
  auto paint = [](const L::Row& row, bool selected) {
    QImage image(240, 25, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    paintSidebarCell(painter, row, sidebarCellDrawing(row, QRectF(0, 0, 240, 25), selected));
    return image;
  };
  // Looks for an exact match from column `fromX` to the right edge. The calls below pass 180 of
  // 240, which leaves out the icon and the start of the title.
  auto hasColour = [](const QImage& image, QColor colour, int fromX) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = fromX; x < image.width(); ++x)
        if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
  };
  const QColor capsule = Color::gray18();
  EXPECT_TRUE(hasColour(paint(row(I::allPhotos(), "All", 5), false), capsule, 180));
  EXPECT_FALSE(hasColour(paint(row(I::allPhotos(), "All", 0), false), capsule, 180));
  // The same count as in the first check, but a selected row draws it without a capsule.
  EXPECT_FALSE(hasColour(paint(row(I::allPhotos(), "All", 5), true), capsule, 180));
}

TEST(SidebarCell, TheOutlineDrawsSectionsRowsAndSelection) {
  application();
  QWidget window;
  window.resize(260, 620);
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(Color::gray13()));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  auto* outline = new SidebarOutlineViewController(L{}, &window);
  outline->outlineView()->setGeometry(window.rect());
  window.show();
  outline->setList(sampleList());
  // At once: an animated expansion paints the rows below from a picture
  // taken before the selection moved.
  outline->outlineView()->setAnimated(false);
  outline->outlineView()->expand(indexOf(*outline, kStarred));
  outline->setSelectedId(I::group(42));
  QCoreApplication::processEvents();
  const QImage image = window.grab().toImage();
  // The picture is saved only when the variable names a directory; the check below does not depend
  // on it.
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) image.save(QString(out) + "/sidebar-outline.png");
  // The selected row's capsule, between its row's edges.
  const QRect rect = outline->outlineView()->visualRect(indexOf(*outline, I::group(42)));
  // The x of 14 lies 4 inside the capsule, whose left edge is inset by 10. The point is mapped to
  // the window because the grab covers the whole window, not the viewport.
  const QPoint inCapsule = outline->outlineView()->viewport()->mapTo(&window, QPoint(14, rect.center().y()));
  // Whether the window is active is up to the platform, so the expected colour is asked for rather
  // than fixed.
  const QColor expected = sidebarStyle::selectionColor(window.isActiveWindow());
  EXPECT_EQ(image.pixelColor(inCapsule).rgb(), expected.rgb());
}

}  // namespace
}  // namespace pelora
