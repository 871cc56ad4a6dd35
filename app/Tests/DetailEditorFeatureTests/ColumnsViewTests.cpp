/*
 * Tests the detail editor's columns: the handles that resize them, the clicks that pass between
 * them to the photo, and the scroll view that holds its position when its content shrinks. Panel
 * builds the whole set of columns above a click-counting widget, and Column builds a single scroll
 * view with 20 rows. Sizes are updated by hand or by processing events, because layouts are
 * queued. Time comes from a TestClock, so delays and glides can be checked at exact moments.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "Clocks/Clock.h"
#include "DetailEditorFeature/ColumnResizeHandle.h"
#include "DetailEditorFeature/ColumnScrollView.h"
#include "DetailEditorFeature/DetailEditorColumnsView.h"
#include "Dependencies/Dependencies.h"
#include "SharedState/SharedReferences.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using Cursor = ColumnResizeHandle::ResizeCursor;

// A column's content: `count` rows of 30 points.
QWidget* rows(int count, std::vector<QWidget*>* made = nullptr) {
  // Without margins and spacing the height is exactly count * 30, which the scroll tests calculate
  // with. `made` receives plain pointers; the rows belong to the content widget.
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int index = 0; index < count; ++index) {
    auto* row = new QWidget;
    row->setFixedHeight(30);
    row->setAutoFillBackground(true);
    row->setPalette(QPalette(index % 2 ? QColor(40, 40, 40) : QColor(60, 60, 60)));
    layout->addWidget(row);
    if (made) made->push_back(row);
  }
  return content;
}

// Layout requests, then the column's reading of the new height queued
// behind them.
void settleLayouts() {
  QApplication::processEvents();
  QApplication::processEvents();
}

// Counts the presses that reach it: the photo display under the columns.
class Photo : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The photo is created before the columns because later siblings lie on top. A click the columns
// let through then lands on the photo and is counted.
struct Panel {
  Panel() {
    testing::application();
    host.resize(1200, 700);
    photo = new Photo(&host);
    photo->setGeometry(host.rect());
    photo->setAutoFillBackground(true);
    photo->setPalette(QPalette(QColor(120, 90, 60)));
    columns = new DetailEditorColumnsView({rows(4), rows(1), rows(6)}, sidebar, inspector, clock, &host);
    columns->setGeometry(host.rect());
    host.show();
    // An EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    columns->updateColumns();
    columns->looksColumn()->updateContentSize();
    columns->editListColumn()->updateContentSize();
    // Repeated after both columns have measured their contents, so that their geometry follows the
    // measured heights.
    columns->updateColumns();
  }

  // A press, moves by `steps` and a release, in global coordinates.
  void drag(ColumnResizeHandle* handle, std::vector<double> steps, const std::function<void()>& whileHeld = {}) {
    const QPointF local(4, 100);
    const QPointF start = handle->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QPointF at = start;
    for (double dx : steps) {
      at = start + QPointF(dx, 0);
      QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(at), at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(handle, &move);
    }
    // Runs with the button still down, the time when the cursor during a drag can be read.
    if (whileHeld) whileHeld();
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(at), at, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
  }

  // A real click through the window, hit-tested as the user's would be.
  bool reachesPhoto(QPoint point) {
    const int before = photo->presses;
    // Sent to the native window rather than to a widget, so Qt itself picks the widget under the
    // point.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    return photo->presses > before;
  }

  // Members are built in this order, and a QWidget needs the application first. They are destroyed
  // in reverse, so the host and its columns go before the widths and the clock they were given.
  QApplication& app = testing::application();
  std::shared_ptr<TestClock> clock = TestClock::make();
  Shared<double> sidebar{300.0};
  Shared<double> inspector{300.0};
  QWidget host;
  Photo* photo = nullptr;
  DetailEditorColumnsView* columns = nullptr;
};

TEST(ColumnResizeHandle, DragsAreHeldToTheColumnsRange) {
  Panel panel;
  panel.drag(panel.columns->looksHandle(), {100, 300, 500});
  // 300 + 500 would be 800, so the width stops at the upper limit of 350.
  EXPECT_EQ(panel.sidebar.get(), 350);

  Cursor whileDragging = Cursor::leftRight;
  // The edit list lies right of its handle, so dragging right narrows it. It starts at its lower
  // limit of 300 and stays there.
  panel.drag(panel.columns->editListHandle(), {50, 400, 900},
             [&] { whileDragging = panel.columns->editListHandle()->resizeCursor(); });
  EXPECT_EQ(panel.inspector.get(), 300);
  // At its narrowest the edit list can only widen, by dragging left.
  EXPECT_EQ(whileDragging, Cursor::leftOnly);
  EXPECT_EQ(panel.columns->editListHandle()->resizeCursor(), Cursor::leftRight) << "the drag has ended";

  panel.drag(panel.columns->editListHandle(), {-60});
  EXPECT_EQ(panel.inspector.get(), 360);
  EXPECT_EQ(panel.columns->editListColumn()->width() + DetailEditorColumnsView::columnInset, 360)
      << "the column follows its width";
}

TEST(ColumnResizeHandle, AMoveUnderTenPointsChangesNothing) {
  Panel panel;
  // Measured from the press, the moves reach 9 points at most; they do not add up to 13.
  panel.drag(panel.columns->looksHandle(), {4, 9});
  EXPECT_EQ(panel.sidebar.get(), 300);
  EXPECT_FALSE(panel.columns->looksHandle()->isDragging());
}

TEST(ColumnResizeHandle, DirectionCursorAtEitherEnd) {
  testing::application();
  Shared<double> width(300.0);
  // The last argument tells which way the column grows: true when dragging right widens it. At
  // 200, its narrowest, the right handle can therefore go only right, while the left one at 300
  // can go only left.
  const ColumnResizeHandle right(width, {200, 350}, true);
  const ColumnResizeHandle left(width, {300, 450}, false);
  struct Case {
    const ColumnResizeHandle& handle;
    double width;
    Cursor expected;
  };
  const Case cases[] = {
      {right, 200, Cursor::rightOnly}, {right, 275, Cursor::leftRight}, {right, 350, Cursor::leftOnly},
      {left, 300, Cursor::leftOnly},   {left, 400, Cursor::leftRight},  {left, 450, Cursor::rightOnly},
  };
  for (const Case& c : cases) EXPECT_EQ(c.handle.directionCursor(c.width), c.expected) << c.width;
}

TEST(DetailEditorColumnsView, ClicksOutsideTheColumnsReachThePhoto) {
  Panel panel;
  EXPECT_TRUE(panel.reachesPhoto({600, 100})) << "the gap";
  EXPECT_TRUE(panel.reachesPhoto({100, 400})) << "below the looks column's last row";
  EXPECT_TRUE(panel.reachesPhoto({1000, 650})) << "below the edit list's last row";
  EXPECT_FALSE(panel.reachesPhoto({100, 40})) << "a looks row";
  EXPECT_FALSE(panel.reachesPhoto({1000, 20})) << "the scopes header";
  EXPECT_FALSE(panel.reachesPhoto({1000, 100})) << "an edit-list row";
  // At the same height of 400 the click at x = 100 passed through: the handle reaches further down
  // than the rows beside it.
  EXPECT_FALSE(panel.reachesPhoto({304, 400})) << "the looks handle";
  testing::drawn(panel.host, "detail-editor-columns");
}

// As in Panel, the application is the first member and the host comes after the clock. The column
// has no header here, so the first row starts at the top inset.
struct Column {
  Column() {
    testing::application();
    column = new ColumnScrollView({3, 0, 15, 0}, nullptr, rows(20, &made), clock, &host);
    host.resize(300, 300);
    column->setGeometry(host.rect());
    host.show();
    column->updateContentSize();
  }
  QWidget* viewport() const { return column->scrollArea()->viewport(); }
  // Measured in the viewport, so it tells where a row is seen on the screen, whatever the scroll
  // offset is.
  int rowTop(int index) const { return made[index]->mapTo(viewport(), QPoint(0, 0)).y(); }
  // Time moves in two steps: the clock is set forward, then the column runs the timers that have
  // come due by then.
  void advance(Clock::Duration by) {
    clock->advance(by);
    column->runDueTimers();
  }

  QApplication& app = testing::application();
  std::shared_ptr<TestClock> clock = TestClock::make();
  QWidget host;
  std::vector<QWidget*> made;
  ColumnScrollView* column = nullptr;
};

TEST(ColumnScrollView, ShrinkingContentHoldsThePositionThenGlides) {
  Column c;
  // Top inset, 20 rows and bottom inset: 3 + 600 + 15 = 618. With a viewport 300 high the last
  // valid offset would be 318.
  const int full = 3 + 20 * 30 + 15;
  ASSERT_EQ(c.column->contentHeight(), full);
  const double end = full - c.viewport()->height();
  c.column->scrollTo(10'000);
  ASSERT_EQ(c.column->scrollOffset(), end);
  const int top = c.rowTop(15);

  for (int index = 16; index < 20; ++index) c.made[index]->hide();  // the last rows collapse
  settleLayouts();
  EXPECT_EQ(c.column->contentHeight(), full - 4 * 30);
  EXPECT_TRUE(c.column->isPositionHeld());
  // Four rows less make the content 498 high, so the valid end would be 198. The offset stays at
  // 318 all the same, or the rows on screen would jump by 120.
  EXPECT_EQ(c.column->scrollOffset(), end);
  EXPECT_EQ(c.rowTop(15), top) << "the rows on screen stay in place";

  c.advance(190ms);
  EXPECT_EQ(c.column->scrollOffset(), end) << "nothing moves before 0.2 s";
  // Completes the 0.2 s wait and adds one frame of 1/60 s, so exactly one tick has run.
  c.advance(10ms + std::chrono::nanoseconds(1'000'000'000 / 60));
  const double valid = end - 4 * 30;
  // With an end of 318 the distance is -120, and 12 % of it brings the offset to 303.6.
  EXPECT_NEAR(c.column->scrollOffset(), end + 0.12 * (valid - end), 1e-9) << "first tick: 12 % of the distance";
  EXPECT_TRUE(c.column->isPositionHeld());

  c.advance(2s);
  EXPECT_EQ(c.column->scrollOffset(), valid);
  EXPECT_FALSE(c.column->isPositionHeld());
  // The real scroll bar has to end at the same place as the column's own offset.
  EXPECT_EQ(c.column->scrollArea()->verticalScrollBar()->value(), valid);
}

TEST(ColumnScrollView, GrowingEndsTheHoldAtOnce) {
  Column c;
  c.column->scrollTo(10'000);
  const double end = c.column->scrollOffset();
  c.made[19]->hide();
  settleLayouts();
  ASSERT_TRUE(c.column->isPositionHeld());
  // With the row back, the old offset is valid again, so there is nothing left to glide to.
  c.made[19]->show();
  settleLayouts();
  EXPECT_FALSE(c.column->isPositionHeld());
  EXPECT_EQ(c.column->scrollOffset(), end);
  // Well past the 0.2 s delay, so a settle that had not been cancelled would have moved the offset
  // by now.
  c.advance(1s);
  EXPECT_EQ(c.column->scrollOffset(), end) << "no settle is left pending";
}

TEST(ColumnScrollView, FullScreenMovesTheHeaderDown) {
  testing::application();
  QWidget window;
  auto* header = rows(1);
  auto* column = new ColumnScrollView({3, 0, 15, 0}, header, rows(3), TestClock::make(), &window);
  window.resize(300, 400);
  column->setGeometry(window.rect());
  window.show();
  const auto headerTop = [&] {
    // Carries out a pending layout at once, so the position read next already reflects the
    // window's new state.
    column->layout()->activate();
    return header->mapTo(column, QPoint(0, 0)).y();
  };
  EXPECT_EQ(headerTop(), 0);
  window.setWindowState(Qt::WindowFullScreen);
  EXPECT_EQ(column->topOffset(), 10);
  EXPECT_EQ(headerTop(), 10);
  window.setWindowState(Qt::WindowNoState);
  EXPECT_EQ(headerTop(), 0);
}

TEST(ColumnScrollView, WithoutHeaderTheFirstRowCarriesTheOffset) {
  Column c;
  const int top = c.rowTop(0);
  EXPECT_EQ(top, 3);
  c.host.setWindowState(Qt::WindowFullScreen);
  c.column->updateContentSize();
  // The 10 points that a header would take in full screen are added to the top inset instead: 3 +
  // 10 = 13.
  EXPECT_EQ(c.rowTop(0), 13);
}

}  // namespace
}  // namespace pelora
