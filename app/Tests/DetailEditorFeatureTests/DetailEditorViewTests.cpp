// The develop side panel's view on a store of its root over an in-memory
// project database, laid over a photo: the columns it builds from the
// store, the observation it runs while shown, the clicks it lets through
// and the widths its handles write.
// The fixture reaches the undo stack, whose `emit` member Qt's macro would
// rename: it comes before every Qt header.
#include "EditRowFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "DetailEditorFeature/ColumnResizeHandle.h"
#include "DetailEditorFeature/ColumnScrollView.h"
#include "DetailEditorFeature/DetailEditorView.h"
#include "DetailEditorFeature/EditListView.h"
#include "DetailEditorFeature/LooksListView.h"
#include "DetailEditorFeature/ScopesHeaderView.h"
#include "FeatureStoreQt/ViewTask.h"
#include "LayerEditorsTesting.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using F = DetailEditorFeature;

// The photo display under the panel: a picture when one is given, and the
// presses that reach it.
class Photo : public QWidget {
 public:
  using QWidget::QWidget;
  QImage picture;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(30, 30, 30));
    if (picture.isNull()) return;
    // The picture is scaled to fit and centred: a 4000 by 3000 picture in the 1200 by 760 host
    // becomes 1013 by 760, with 93 pixels free on the left.
    const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), picture);
  }
};

class DetailEditorViewTest : public testing::EditRowFixture {
 protected:
  // The photo is in place before the state is built from its reader. The Photo widget is created
  // before the panel, and Qt stacks later siblings on top, so the panel lies over it at the same
  // geometry.
  DetailEditorViewTest() {
    item.set(testing::photoWith(firstEditId, PipelineInputType::usingCIRAW()));
    store = withDependencies(values, [&] {
      return std::make_unique<Store<F>>(F::State(1, item.reader(), sidebarWidth, inspectorWidth, nullptr,
                                                 Shared<bool>(true), Shared<ScopeKind>(ScopeKind::histogram)));
    });
    host.resize(1200, 760);
    photo = new Photo(&host);
    photo->setGeometry(host.rect());
    view = withDependencies(values, [&] { return new DetailEditorView(store->view(), &host); });
    view->setGeometry(host.rect());
  }
  // The panel goes while the store it views and its host window still live; settling then runs
  // what its removal left queued.
  ~DetailEditorViewTest() override {
    delete view;
    settle();
  }
  void show() {
    host.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    settle();
    view->looksColumn()->updateContentSize();
    view->editListColumn()->updateContentSize();
    view->updateColumns();
  }
  // Qt's event loop and the test's main queue can hand work to one another, so they are drained by
  // turns for five rounds. With a main queue that is no TestScheduler, Qt events alone are run.
  void settle() {
    for (int round = 0; round < 5; ++round) {
      QApplication::processEvents();
      withDependencies(values, [] {
        if (auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())) queue->advance();
      });
    }
  }
  // The click goes to the native window rather than to a chosen widget, so Qt's own hit testing
  // picks the receiver. The window must therefore be shown first, and the point is in host
  // coordinates.
  bool reachesPhoto(QPoint point) {
    const int before = photo->presses;
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    return photo->presses > before;
  }
  // Both ends are fixed in global coordinates before the press, since the handle may move as the
  // width changes. The local positions of the move and the release are mapped afresh from that end
  // for the same reason.
  void drag(ColumnResizeHandle* handle, double dx) {
    const QPointF local(4, 100);
    const QPointF start = handle->mapToGlobal(local);
    const QPointF end = start + QPointF(dx, 0);
    QMouseEvent press(QEvent::MouseButtonPress, local, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(end), end, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
  }

  // Members are built in declaration order and destroyed in reverse: the application exists before
  // the host widget, which Qt requires, and the store outlives the host.
  QApplication& app = testing::application();
  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>()};
  Shared<double> sidebarWidth{300.0};
  Shared<double> inspectorWidth{300.0};
  std::unique_ptr<Store<F>> store;
  QWidget host;
  Photo* photo = nullptr;
  DetailEditorView* view = nullptr;
};

TEST_F(DetailEditorViewTest, TheColumnsHoldTheStoresChildrenAndObserveThePhotoWhileShown) {
  EXPECT_NE(dynamic_cast<LooksListView*>(view->looksColumn()->content()), nullptr);
  EXPECT_NE(dynamic_cast<ScopesHeaderView*>(view->editListColumn()->header()), nullptr);
  auto* list = dynamic_cast<EditListView*>(view->editListColumn()->content());
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->balanceRow(), nullptr);
  EXPECT_FALSE(view->task()->isRunning());
  show();
  EXPECT_TRUE(view->task()->isRunning());
  view->hide();
  settle();
  EXPECT_FALSE(view->task()->isRunning());
}

// With columns 300 wide in a host of 1200, x = 600 lies between them and x = 1000 in the right
// one. The right handle counts leftward movement as growth: 300 + 40 = 340 on the left, 300 -
// (-50) = 350 on the right.
TEST_F(DetailEditorViewTest, ThePhotoTakesTheGapsClicksAndTheHandlesWriteTheWidths) {
  show();
  EXPECT_TRUE(reachesPhoto({600, 300})) << "the gap";
  EXPECT_FALSE(reachesPhoto({1000, 20})) << "the scopes header";
  drag(view->looksHandle(), 40);
  EXPECT_EQ(sidebarWidth.get(), 340);
  drag(view->editListHandle(), -50);
  EXPECT_EQ(inspectorWidth.get(), 350);
  settle();
  EXPECT_TRUE(reachesPhoto({600, 300})) << "the gap, narrower";
}

TEST_F(DetailEditorViewTest, DevelopModeOverAPhoto) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  photo->picture = QImage(QString::fromStdString((fixtures / "exifr/IMG_5910.jpg").string()));
  ASSERT_FALSE(photo->picture.isNull());
  show();
  // grab(), not render(): render() misplaces the rows under opacity effects.
  const QImage grabbed = host.grab().toImage();
  // The grabbed image is measured in device pixels, so this equality expects a device pixel ratio
  // of one.
  EXPECT_EQ(grabbed.size(), host.size());
  if (const char* folder = std::getenv("PELORA_GRAB_DIR"))
    grabbed.save(QString::fromStdString(std::string(folder) + "/detail-editor-develop.png"));
}

}  // namespace
}  // namespace pelora
