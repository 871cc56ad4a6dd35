// The import-status badge: its caption, its ring and when it moves.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <optional>
#include <utility>
#include <vector>

#include "PhotoInfoFeatureViews/ImportItemStatusView.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

TEST(ImportItemStatusBadge, CaptionFollowsUnavailabilityFirstThenStatus) {
  struct Case {
    const char* name;
    ImportItemStatus status;
    std::optional<ItemUnavailability> unavailability;
    std::optional<QString> caption;
  };
  const Case cases[] = {
      {"processed, reachable", ImportItemStatus::processed, std::nullopt, std::nullopt},
      {"processed, missing", ImportItemStatus::processed, ItemUnavailability::fileMissing(), QString("Missing")},
      {"failed on an offline named volume", ImportItemStatus::processingFailed,
       ItemUnavailability::volumeOffline("Card"), QString("Card")},
      {"offline without a name", ImportItemStatus::processing, ItemUnavailability::volumeOffline(std::nullopt),
       QString("Offline")},
      {"not started", ImportItemStatus::notStarted, std::nullopt, QString("Queued")},
      {"deferred", ImportItemStatus::processingDeferred, std::nullopt, QString("Queued")},
      {"processing", ImportItemStatus::processing, std::nullopt, QString("Processing")},
      {"failed", ImportItemStatus::processingFailed, std::nullopt, QString("Failed to add")},
  };
  for (const Case& c : cases) EXPECT_EQ(importItemStatusText(c.status, c.unavailability), c.caption) << c.name;
}

TEST(ImportItemStatusBadge, RingFillsByTenthsAndRestartsAtATenthPastFull) {
  double progress = 0;
  for (int step = 1; step <= 10; ++step) {
    progress = nextRingProgress(progress);
    EXPECT_NEAR(progress, step * 0.1, 1e-9) << step;
  }
  // Ten double steps stay just below full, so the ring is drawn full once.
  EXPECT_LT(progress, 1.0);
  EXPECT_GT(progress, 0.99);
  EXPECT_DOUBLE_EQ(nextRingProgress(progress), 0.1);
  EXPECT_DOUBLE_EQ(nextRingProgress(1.0), 0.1);
}

TEST(ImportItemStatusBadge, ProcessedAndReachableDrawsNothingAndTakesNoSpace) {
  viewTestApplication();
  EXPECT_TRUE(importItemStatusBadgeSize(ImportItemStatus::processed, std::nullopt).isEmpty());
  QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    paintImportItemStatus(painter, QRectF(image.rect()), ImportItemStatus::processed, std::nullopt);
  }
  EXPECT_EQ(image, [] {
    QImage blank(80, 80, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    return blank;
  }());
  // A badge hugs its content: padding around an indicator over a caption.
  const QSizeF badge = importItemStatusBadgeSize(ImportItemStatus::processing, std::nullopt);
  EXPECT_GT(badge.width(), 16);
  EXPECT_GT(badge.height(), 16 + 16);
}

// The badge in a window, shown, as the overlays place it.
struct ShownBadge {
  bool hasApplication = (viewTestApplication(), true);
  QWidget window;
  ImportItemStatusView* view = new ImportItemStatusView(&window);
  ShownBadge() {
    window.resize(140, 100);
    view->setGeometry(window.rect());
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.18f, 0.18f, 0.18f));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.show();
  }
};

// The badge spans the area of the photo shown and is set at every change of
// that photo (an edit): the same badge again repaints nothing beneath it,
// another one does. (Badges that do not move: a moving ring repaints itself.)
TEST(ImportItemStatusView, TheSameBadgeAgainRepaintsNothingBeneathIt) {
  viewTestApplication();
  struct Beneath final : QWidget {
    using QWidget::QWidget;
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
  };
  QWidget window;
  window.resize(140, 100);
  auto* beneath = new Beneath(&window);
  beneath->setGeometry(window.rect());
  auto* view = new ImportItemStatusView(&window);
  view->setGeometry(window.rect());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (const auto& [status, unavailability] :
       std::vector<std::pair<ImportItemStatus, std::optional<ItemUnavailability>>>{
           {ImportItemStatus::processed, std::nullopt},
           {ImportItemStatus::processed, ItemUnavailability::fileMissing()},
           {ImportItemStatus::processing, ItemUnavailability::fileMissing()}}) {
    view->setStatus(status, unavailability);
    QCoreApplication::processEvents();
    const int paints = beneath->paints;
    for (int i = 0; i < 3; ++i) {
      view->setStatus(status, unavailability);
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(beneath->paints, paints);
  }
  const int paints = beneath->paints;
  view->setStatus(ImportItemStatus::processed, std::nullopt);
  QCoreApplication::processEvents();
  EXPECT_GT(beneath->paints, paints) << "another badge repaints";
}

TEST(ImportItemStatusView, RingMovesOnlyWhileProcessingAndVisibleAndKeepsItsPlaceAcrossStatuses) {
  ShownBadge badge;
  ImportItemStatusView& view = *badge.view;
  view.setStatus(ImportItemStatus::processing, std::nullopt);
  EXPECT_TRUE(view.isAnimating());
  EXPECT_EQ(view.progress(), 0);
  QTRY_VERIFY_WITH_TIMEOUT(view.progress() >= 0.3 - 1e-9, 2000);

  // Queued and back: the ring goes on from where it was.
  const double before = view.progress();
  view.setStatus(ImportItemStatus::notStarted, std::nullopt);
  EXPECT_GE(view.progress(), before);
  view.setStatus(ImportItemStatus::processing, std::nullopt);
  EXPECT_GE(view.progress(), before);

  // Hidden, it stops; a badge that went away starts empty again.
  view.hide();
  EXPECT_FALSE(view.isAnimating());
  view.show();
  EXPECT_TRUE(view.isAnimating());
  view.setStatus(ImportItemStatus::processed, std::nullopt);
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.progress(), 0);
  view.setStatus(ImportItemStatus::processing, ItemUnavailability::fileMissing());
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.progress(), 0);
}

TEST(ImportItemStatusView, PaintsEachBadgeCentredWithItsIndicatorAboveTheCaption) {
  struct Case {
    const char* name;
    ImportItemStatus status;
    std::optional<ItemUnavailability> unavailability;
  };
  const Case cases[] = {
      {"missing", ImportItemStatus::processed, ItemUnavailability::fileMissing()},
      {"offline", ImportItemStatus::processingFailed, ItemUnavailability::volumeOffline("Card")},
      {"queued", ImportItemStatus::notStarted, std::nullopt},
      {"processing", ImportItemStatus::processing, std::nullopt},
      {"failed", ImportItemStatus::processingFailed, std::nullopt},
  };
  ShownBadge badge;
  for (const Case& c : cases) {
    badge.view->setStatus(c.status, c.unavailability);
    const QImage image = badge.window.grab().toImage();
    saveGrab(badge.window, std::string("badge-") + c.name);
    const QColor background = image.pixelColor(2, 2);
    // The badge's tinted box covers the centre, not the corners.
    const QSizeF size = importItemStatusBadgeSize(c.status, c.unavailability);
    const QPoint inside(70 - int(size.width() / 2) + 3, 50 - int(size.height() / 2) + 3);
    EXPECT_NE(image.pixelColor(inside), background) << c.name;
    EXPECT_EQ(image.pixelColor(badge.window.width() - 2, badge.window.height() - 2), background) << c.name;
  }
}

}  // namespace
}  // namespace pelora
