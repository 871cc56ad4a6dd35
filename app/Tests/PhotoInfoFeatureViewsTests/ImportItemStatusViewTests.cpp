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
    bool unreadable;  // the photo's last render could not read its file
    std::optional<QString> caption;
  };
  const Case cases[] = {
      {"processed, reachable", ImportItemStatus::processed, std::nullopt, false, std::nullopt},
      {"processed, missing", ImportItemStatus::processed, ItemUnavailability::fileMissing(), false, QString("Missing")},
      {"failed on an offline named volume", ImportItemStatus::processingFailed,
       ItemUnavailability::volumeOffline("Card"), false, QString("Card")},
      {"offline without a name", ImportItemStatus::processing, ItemUnavailability::volumeOffline(std::nullopt), false,
       QString("Offline")},
      {"not started", ImportItemStatus::notStarted, std::nullopt, false, QString("Queued")},
      {"deferred", ImportItemStatus::processingDeferred, std::nullopt, false, QString("Queued")},
      {"processing", ImportItemStatus::processing, std::nullopt, false, QString("Processing")},
      {"failed", ImportItemStatus::processingFailed, std::nullopt, false, QString("Failed to add")},
      {"processed, unreadable", ImportItemStatus::processed, std::nullopt, true, QString("Unreadable")},
      {"missing, unreadable", ImportItemStatus::processed, ItemUnavailability::fileMissing(), true, QString("Missing")},
      {"processing, unreadable", ImportItemStatus::processing, std::nullopt, true, QString("Processing")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(importItemStatusText(c.status, c.unavailability, c.unreadable), c.caption) << c.name;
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

// Over the stage, a photo whose file could not be read has its badge and,
// under it, the sentence that says why, wrapped within the area; the badge
// of a file gone or offline comes without it.
TEST(ImportItemStatusView, WritesTheSentenceOfAnUnreadableFileUnderItsBadge) {
  const std::string sentence = "The file could not be read as an image: the file is not a RAW file of a kind Pelora reads.";
  ShownBadge badge;
  badge.window.resize(420, 240);
  badge.view->setGeometry(badge.window.rect());
  badge.view->setStatus(ImportItemStatus::processed, std::nullopt, sentence);
  EXPECT_EQ(badge.view->text(), QString("Unreadable"));
  EXPECT_EQ(badge.view->sentence(), QString::fromStdString(sentence));
  EXPECT_FALSE(badge.view->isAnimating());
  const QImage image = badge.window.grab().toImage();
  saveGrab(badge.window, "badge-unreadable");
  const QColor background = image.pixelColor(2, 2);
  // Text below the badge, in two lines at this width, none at the bottom.
  const QSizeF size = importItemStatusBadgeSize(ImportItemStatus::processed, std::nullopt, true);
  const auto rowHasText = [&](int from, int to) {
    for (int y = from; y < to; ++y)
      for (int x = 10; x < 410; ++x)
        if (image.pixelColor(x, y).lightness() > background.lightness() + 60) return true;
    return false;
  };
  const int badgeBottom = 120 + int(size.height() / 2);
  EXPECT_TRUE(rowHasText(badgeBottom, badgeBottom + 50));
  EXPECT_FALSE(rowHasText(230, 240));
  EXPECT_GT(badge.view->sizeHint().height(), size.height() + 20);

  badge.view->setStatus(ImportItemStatus::processed, ItemUnavailability::fileMissing(), sentence);
  EXPECT_EQ(badge.view->text(), QString("Missing"));
  EXPECT_EQ(badge.view->sentence(), std::nullopt);
}

// A photo whose import failed has, under its badge, the reason the import
// stored; a status other than failed, or a file gone, writes none.
TEST(ImportItemStatusView, WritesWhyAPhotoFailedToBeAddedUnderItsBadge) {
  const std::string reason = "The file could not be read as an image: the file is a PDF document, a kind Pelora does not read.";
  ShownBadge badge;
  badge.window.resize(420, 240);
  badge.view->setGeometry(badge.window.rect());
  badge.view->setStatus(ImportItemStatus::processingFailed, std::nullopt, std::nullopt, reason);
  EXPECT_EQ(badge.view->text(), QString("Failed to add"));
  EXPECT_EQ(badge.view->sentence(), QString::fromStdString(reason));
  const QImage image = badge.window.grab().toImage();
  saveGrab(badge.window, "badge-failed-reason");
  const QColor background = image.pixelColor(2, 2);
  const QSizeF size = importItemStatusBadgeSize(ImportItemStatus::processingFailed, std::nullopt);
  const auto rowHasText = [&](int from, int to) {
    for (int y = from; y < to; ++y)
      for (int x = 10; x < 410; ++x)
        if (image.pixelColor(x, y).lightness() > background.lightness() + 60) return true;
    return false;
  };
  const int badgeBottom = 120 + int(size.height() / 2);
  EXPECT_TRUE(rowHasText(badgeBottom, badgeBottom + 50));
  EXPECT_GT(badge.view->sizeHint().height(), size.height() + 20);

  const struct {
    const char* name;
    ImportItemStatus status;
    std::optional<ItemUnavailability> unavailability;
    QString text;
  } without[] = {
      {"processing again", ImportItemStatus::processing, std::nullopt, "Processing"},
      {"queued again", ImportItemStatus::notStarted, std::nullopt, "Queued"},
      {"missing", ImportItemStatus::processingFailed, ItemUnavailability::fileMissing(), "Missing"},
      {"offline", ImportItemStatus::processingFailed, ItemUnavailability::volumeOffline("Card"), "Card"},
  };
  for (const auto& c : without) {
    badge.view->setStatus(c.status, c.unavailability, std::nullopt, reason);
    EXPECT_EQ(badge.view->text(), c.text) << c.name;
    EXPECT_EQ(badge.view->sentence(), std::nullopt) << c.name;
  }
  // The reason changes: the sentence follows.
  badge.view->setStatus(ImportItemStatus::processingFailed, std::nullopt, std::nullopt, "Another reason.");
  EXPECT_EQ(badge.view->sentence(), QString("Another reason."));
}

}  // namespace
}  // namespace pelora
