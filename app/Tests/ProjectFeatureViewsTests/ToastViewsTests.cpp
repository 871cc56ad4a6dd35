// The toast stack offscreen, over the toasts' own feature on a clock that
// only tests move: newest on top, the last to arrive opaque, a replaced
// toast keeping its row, clicks on a bubble (its padding too) dismissing it
// and clicks beside it reaching the widget beneath.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>

#include "ViewTestSupport.h"
#include "Clocks/Clock.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "FeatureStoreQt/ViewTask.h"
#include "ProjectFeatureViews/ProjectStyle.h"
#include "ProjectFeatureViews/ToastViews.h"
#include "ToastClient/ToastClient.h"

namespace pelora {
namespace {

using F = ToastsFeature;
using Item = ToastEvent::ProjectItemEvent;
using namespace std::chrono_literals;

using viewtests::application;
using viewtests::eventually;

ToastEvent rated(std::set<std::int64_t> ids, std::optional<Rating> rating) {
  return ToastEvent::projectItem(std::move(ids), Item{Item::SetRating{rating}});
}

struct Stack : ::testing::Test {
  ToastClient bus = ToastClient::makeBus();
  // The stack's task subscribes on a worker thread some time after it
  // starts, and the bus drops what it sends before then: tests wait for the
  // subscription itself.
  std::atomic<int> subscriptions{0};
  std::shared_ptr<TestClock> clock = TestClock::make();
  std::unique_ptr<Store<F>> store;
  std::unique_ptr<QWidget> window;
  QPushButton* beneath = nullptr;
  ToastsView* view = nullptr;

  Stack() {
    application();
    // Toasts change at once, so what a test sees is where they end.
    QApplication::setEffectEnabled(Qt::UI_General, false);
    store = std::make_unique<Store<F>>(
        F::State{}, F{},
        [this](DependencyValues& v) {
          ToastClient counted = bus;
          counted.publisher = [this] {
            auto events = bus.publisher();
            ++subscriptions;
            return events;
          };
          v.set<ToastClient>(counted);
          v.set<ContinuousClockKey>(clock);
        },
        QtMainQueue::make());
    window = std::make_unique<QWidget>();
    window->resize(500, 300);
    beneath = new QPushButton("Beneath", window.get());
    beneath->setGeometry(window->rect());
    view = new ToastsView(store->view(), window.get());
    view->setGeometry(window->rect().adjusted(0, 20, 0, 0));
    window->show();
    // Events count only once the stack follows the bus.
    EXPECT_TRUE(eventually([&] { return subscriptions.load() == 1; }));
  }
  ~Stack() override {
    window.reset();
    store.reset();
    QApplication::setEffectEnabled(Qt::UI_General, true);
  }

  void post(const ToastEvent& event, std::size_t expectedRows) {
    bus.send(event);
    ASSERT_TRUE(eventually([&] { return view->rows().size() == expectedRows; })) << view->rows().size();
  }
  std::vector<qreal> opacities() const {
    std::vector<qreal> result;
    for (auto* row : view->rows()) result.push_back(row->rowOpacity());
    return result;
  }
};

TEST_F(Stack, FollowsTheBusWhileShownNewestOnTopAndOnlyTheLastOpaque) {
  post(ToastEvent::exportCompleted(2), 1);
  post(rated({1}, Rating::three), 2);
  post(ToastEvent::undo("Set Rating"), 3);
  const auto rows = view->rows();
  EXPECT_EQ(rows[0]->content()->content().text, "Set Rating");
  EXPECT_EQ(rows[2]->content()->content().text, "Export Completed (2 photos)");
  EXPECT_EQ(opacities(), (std::vector<qreal>{1.0, 0.2, 0.2}));
  // Top to bottom, 5 px between bubbles, centred.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const QRectF above = rows[i - 1]->bubbleRect().translated(rows[i - 1]->pos());
    const QRectF below = rows[i]->bubbleRect().translated(rows[i]->pos());
    EXPECT_NEAR(below.top() - above.bottom(), 5, 1);
    EXPECT_NEAR(below.center().x(), view->width() / 2.0, 1);
  }
  EXPECT_NEAR(rows[0]->bubbleRect().translated(rows[0]->pos()).top(), 0, 1);
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) window->grab().save(QString(out) + "/toasts-three.png");

  // The newest goes: the one now last becomes opaque.
  store->send(F::toastTapped{rows[0]->id()});
  ASSERT_TRUE(eventually([&] { return view->rows().size() == 2; }));
  EXPECT_EQ(opacities(), (std::vector<qreal>{1.0, 0.2}));
  EXPECT_EQ(view->rows()[0]->content()->content().text, "");
  EXPECT_TRUE(view->rows()[0]->content()->content().rating);
}

TEST_F(Stack, AReplacedToastKeepsItsRow) {
  post(rated({1, 2}, Rating::two), 1);
  post(ToastEvent::exportCompleted(1), 2);
  ToastsView::ItemView* row = view->rows()[1];
  bus.send(ToastEvent::projectItem({1, 2}, Item{Item::SetRejected{}}));
  ASSERT_TRUE(eventually([&] { return row->content()->content().text == "Rejected (2 photos)"; }));
  ASSERT_EQ(view->rows().size(), 2u);
  EXPECT_EQ(view->rows()[1], row);
  EXPECT_EQ(opacities(), (std::vector<qreal>{0.2, 1.0}));
}

TEST_F(Stack, AClickOnTheBubblePaddingDismissesAndBesideItGoesBeneath) {
  post(ToastEvent::undo("Rename"), 1);
  ToastsView::ItemView* row = view->rows()[0];
  int clicked = 0;
  QObject::connect(beneath, &QPushButton::clicked, [&] { ++clicked; });
  // As the window system delivers a click: to the widget under the point,
  // which masks and mouse transparency decide.
  auto click = [&](QPoint point) {
    QWidget* target = window->childAt(point);
    if (!target) target = window.get();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window.get(), point));
  };

  // Beside the bubble: the button beneath takes the click.
  click(QPoint(10, 150));
  EXPECT_EQ(clicked, 1);
  // Just outside the bubble, in its shadow: still beneath.
  const QRectF bubble = row->bubbleRect().translated(row->mapTo(window.get(), QPoint()));
  click(QPoint(int(bubble.center().x()), int(bubble.bottom()) + 6));
  EXPECT_EQ(clicked, 2);
  EXPECT_EQ(view->rows().size(), 1u);

  // In the padding, left of the text: dismissed.
  click(QPoint(int(bubble.left()) + 3, int(bubble.center().y())));
  ASSERT_TRUE(eventually([&] { return view->rows().empty(); }));
  EXPECT_TRUE(store->state().stack.empty());
  EXPECT_EQ(clicked, 2);
  // Nothing left: the whole stack lets clicks through.
  click(bubble.center().toPoint());
  EXPECT_EQ(clicked, 3);
}

TEST_F(Stack, AnEventBeforeTheStackIsShownNeverAppears) {
  window->hide();
  QCoreApplication::processEvents();
  // A toast of its own kind, so that, were it shown, the redo below could
  // not take its place.
  bus.send(ToastEvent::exportCompleted(2));
  window->show();
  ASSERT_TRUE(eventually([&] { return subscriptions.load() == 2; }));
  post(ToastEvent::redo("Rate"), 1);
  EXPECT_EQ(view->rows()[0]->content()->content().text, "Rate");
  EXPECT_EQ(view->rows()[0]->content()->content().symbol, std::optional<std::string>("arrow.uturn.forward"));
}

TEST_F(Stack, ToastsLeaveWhenTheirTimeIsUp) {
  post(rated({1}, Rating::one), 1);
  // The expiry sleeps on a worker thread: time moves once it sleeps.
  ASSERT_TRUE(eventually([&] { return clock->sleeperCount() == 1; }));
  clock->advance(1s);
  ASSERT_TRUE(eventually([&] { return view->rows().empty(); }));
}

TEST(ToastSymbols, EverySymbolAToastOrThePaneNamesIsDrawn) {
  application();
  for (const char* name : {"square.and.arrow.down", "tray.and.arrow.down", "tray.full", "tray",
                           "square.stack.3d.down.right", "exclamationmark.triangle", "folder",
                           "folder.badge.questionmark", "arrow.clockwise", "arrow.uturn.backward",
                           "arrow.uturn.forward", "photo.badge.plus", "photo.badge.minus", "questionmark.circle",
                           "chevron.down"}) {
    for (bool monochrome : {false, true}) {
      SCOPED_TRACE(std::string(name) + (monochrome ? " monochrome" : ""));
      EXPECT_TRUE(ProjectStyle::hasSymbol(name));
      QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        QPainter painter(&image);
        ProjectStyle::paintSymbol(painter, name, QRectF(4, 4, 24, 24), Qt::white, monochrome);
      }
      int painted = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 64;
      EXPECT_GT(painted, 20);
    }
  }
}

TEST(ToastAnimation, IsADampedSpringSettlingAtOne) {
  const QEasingCurve curve = toastAnimationCurve();
  EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
  EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-9);
  // Damped below critical: it overshoots a little, once.
  qreal peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, curve.valueForProgress(i / 100.0));
  EXPECT_GT(peak, 1.0);
  EXPECT_LT(peak, 1.02);
  EXPECT_GT(toastAnimationMilliseconds(), 500);
  EXPECT_LT(toastAnimationMilliseconds(), 2000);
}

}  // namespace
}  // namespace pelora
