// The project window's placement and its lightbox window, on two offscreen
// screens side by side.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>

#include "AppWindowFeature/AppWindowController.h"
#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"

namespace pelora {
namespace {

using F = AppWindowFeature;
using Placement = LightboxState::Placement;

// Screen 1 at the origin, screen 2 to its right.
QApplication& application() {
  // Function statics are built once and last until exit, so repeated calls return the one
  // application. QApplication keeps a reference to argc and uses argv for as long as it lives,
  // which is why neither may be an ordinary local.
  static QTemporaryDir dir;
  static int argc = 1;
  static char name[] = "AppWindowControllerTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    const QString path = dir.filePath("screens.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"screens": [
      {"name": "One", "x": 0, "y": 0, "width": 1512, "height": 944, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
      {"name": "Two", "x": 1512, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    // Closing writes the JSON out to disk, where the offscreen platform finds it when the
    // application is constructed.
    file.close();
    // Qt picks its platform inside the QApplication constructor, so setting the variable any later
    // would leave the tests without the two screens.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The expected frame is 80% of the screen's width and 90% of its height, at least 1200 x 800, and
// centred: 1512 x 944 gives 1209.6 x 849.6 at x = (1512 - 1209.6) / 2 = 151.2. On the 700 high
// screen an 800 high frame would centre at y = -50; it starts at the top edge, 0, instead.
TEST(AppWindowPlacement, FirstWindowsAreLargeCentredAndNeverLeaveTheirScreen) {
  struct Case {
    QRectF available;
    QRectF expected;
  };
  const Case cases[] = {
      {{0, 0, 1512, 944}, {151.2, 47.2, 1209.6, 849.6}},
      {{0, 0, 1280, 800}, {40, 0, 1200, 800}},
      // A screen left of the main one: the window stays on it.
      {{-1920, 0, 1280, 700}, {-1880, 0, 1200, 800}},
  };
  for (const Case& c : cases) {
    const QRectF frame = centeredWindowFrame(c.available);
    EXPECT_NEAR(frame.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(frame.y(), c.expected.y(), 1e-9);
    EXPECT_NEAR(frame.width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(frame.height(), c.expected.height(), 1e-9);
  }
}

// A later window goes 22 right and 22 down from the one before: (151, 47) becomes (173, 69), which
// fits since 173 + 1210 = 1383 and 69 + 850 = 919. With x = 290 the right edge would be 1522, past
// 1512; with y = 80 the bottom would be 952, past 944. Either overflow resets both coordinates to
// the screen's corner.
TEST(AppWindowPlacement, LaterWindowsCascadeAndStartOverAtTheEdge) {
  const QRect available(0, 0, 1512, 944);
  EXPECT_EQ(cascadedTopLeft({151, 47}, {1210, 850}, available), QPoint(173, 69));
  EXPECT_EQ(cascadedTopLeft({290, 47}, {1210, 850}, available), QPoint(0, 0));  // past the right edge
  EXPECT_EQ(cascadedTopLeft({0, 80}, {1210, 850}, available), QPoint(0, 0));   // past the bottom edge
  const QRect left(-1920, 0, 1920, 1080);
  EXPECT_EQ(cascadedTopLeft({-1900, 900}, {1200, 800}, left), QPoint(-1920, 0));
  // The window placed before lies on another screen: this one starts over on
  // its own screen instead of joining it there.
  const QRect right(1512, 0, 1920, 1080);
  // The step would give x = 173, which passes the right and bottom limits of this screen. It takes
  // a comparison with the left edge at 1512 to see that the point is not on it.
  EXPECT_EQ(cascadedTopLeft({151, 47}, {1200, 800}, right), QPoint(1512, 0));
}

TEST(AppWindowPlacement, CentringAppliesTheRoundedFrameAndCascadesTheNextWindow) {
  application();
  // The last placed position is shared between controllers. Without the reset a window centred
  // earlier in the same process would make `first` cascade instead of centring.
  AppWindowController::resetCascade();
  AppWindowController first;
  first.window()->setScreen(QGuiApplication::screens().at(0));
  first.centerWindow();
  // The fractional frame is rounded value by value: 151.2, 47.2, 1209.6 and 849.6 become 151, 47,
  // 1210 and 850.
  EXPECT_EQ(first.window()->geometry(), QRect(151, 47, 1210, 850));
  AppWindowController second;
  second.centerWindow();
  EXPECT_EQ(second.window()->geometry().topLeft(), QPoint(173, 69));
}

// Fixture with a shown project window, a store and a lightbox content widget. Tests change the
// shared window value through `write` and then look at what the controller did with its lightbox
// window.
struct Lightbox : ::testing::Test {
  Lightbox() {
    screens = QGuiApplication::screens();
    // This lies wholly on the first screen, which is why later tests expect screens[0] wherever
    // the lightbox follows the project window.
    controller.mainWindow()->setGeometry(100, 100, 1200, 700);
    controller.mainWindow()->show();
    content = new QWidget;
    controller.setLightboxContent(store.view(), content);
  }
  // Changes the value directly instead of sending an action, so the tests cover how the controller
  // reacts and not the reducer.
  void write(const std::function<void(AppWindow&)>& change) {
    store.state().window.withLock(change);
    settle();
  }
  // The store hears of shared writes on its main queue.
  static void settle() {
    // The queue runs first so that observers update the widgets; the Qt events this causes, such
    // as showing and activation, are handled after it. The cast relies on the main queue being a
    // TestScheduler here.
    std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run();
    QCoreApplication::processEvents();
  }
  Placement display(int index) const { return Placement{LightboxState::Display{screenNumber(screens.at(index))}}; }

  // Members are built in declaration order and before the constructor's body. Declared below
  // `controller`, this would come too late, because Qt needs the application before the first
  // widget.
  struct App {
    App() { application(); }
  } app;  // before any widget
  QList<QScreen*> screens;
  AppWindowController controller;
  Store<F> store{F::State{}};
  QWidget* content = nullptr;
};

TEST_F(Lightbox, ScreensHaveDistinctStableNumbers) {
  ASSERT_EQ(screens.size(), 2);
  EXPECT_NE(screenNumber(screens[0]), screenNumber(screens[1]));
  EXPECT_EQ(screenNumber(screens[0]), screenNumber(QGuiApplication::screens()[0]));
  // Zero stands for no screen.
  EXPECT_EQ(screenNumber(nullptr), 0u);
}

TEST_F(Lightbox, InTheWindowItIsAChildOverTheWholeScreenAndHidingGivesTheWindowBack) {
  EXPECT_FALSE(controller.lightboxWindow()->isVisible());
  write([](AppWindow& w) { w.lightbox.isVisible = true; });
  QWidget* lightbox = controller.lightboxWindow();
  EXPECT_TRUE(lightbox->isVisible());
  EXPECT_EQ(lightbox->parentWidget(), controller.window());
  // The lightbox covers the full 1512 x 944 screen, not just the 1200 x 700 project window it is a
  // child of.
  EXPECT_EQ(lightbox->geometry(), screens[0]->geometry());
  EXPECT_EQ(controller.presentationOptions(), AppWindowController::PresentationOptions::autoHideDockAndMenuBar);

  write([](AppWindow& w) { w.lightbox.isVisible = false; });
  EXPECT_FALSE(lightbox->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), controller.window());
  EXPECT_EQ(controller.presentationOptions(), AppWindowController::PresentationOptions::none);
}

TEST_F(Lightbox, OnAnotherDisplayItIsAWindowOfItsOwnWithTheSameContent) {
  const Placement two = display(1);
  // Visibility and placement change in one write, so the lightbox is never asked to show inside
  // the project window first.
  write([&](AppWindow& w) { w.lightbox = LightboxState{true, two}; });
  QWidget* lightbox = controller.lightboxWindow();
  EXPECT_EQ(lightbox->parentWidget(), nullptr);
  EXPECT_TRUE(lightbox->isVisible());
  EXPECT_EQ(lightbox->geometry(), screens[1]->geometry());
  EXPECT_EQ(content->window(), lightbox);
  // The search is recursive, so it would also find a lightbox left behind in the project window
  // after the move.
  EXPECT_TRUE(controller.window()->findChildren<QWidget*>("LightboxWindow").isEmpty());
  EXPECT_EQ(controller.presentationOptions(), AppWindowController::PresentationOptions::none);

  // A click into the project window or a mode change leaves the keys there.
  controller.window()->activateWindow();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), controller.window());
  write([](AppWindow& w) { w.focus = AppWindowFocus::inspector; });
  // This write bypasses `write`, so it needs its own `settle` before the checks.
  store.state().navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::single); });
  settle();
  EXPECT_EQ(QApplication::activeWindow(), controller.window());
  // Neither change may replace the lightbox window with another one.
  EXPECT_EQ(controller.lightboxWindow(), lightbox);

  // Back into the window: a child again, still the same content.
  write([](AppWindow& w) { w.lightbox.placement = Placement{LightboxState::ProjectWindow{}}; });
  // The window is asked for again because a change of placement may bring a different widget.
  EXPECT_EQ(controller.lightboxWindow()->parentWidget(), controller.window());
  EXPECT_EQ(controller.lightboxWindow()->geometry(), screens[0]->geometry());
  EXPECT_EQ(content->window(), controller.lightboxWindow());
}

TEST_F(Lightbox, AnUnknownDisplayUsesTheProjectWindowsScreen) {
  // The number is assumed to match neither screen, as with a display that was unplugged after
  // being chosen.
  write([](AppWindow& w) { w.lightbox = LightboxState{true, Placement{LightboxState::Display{12345}}}; });
  EXPECT_EQ(controller.lightboxWindow()->geometry(), controller.window()->screen()->geometry());
  EXPECT_TRUE(controller.lightboxWindow()->isVisible());
}

TEST_F(Lightbox, WhileShownItCarriesTheWindowsMenuShortcuts) {
  auto* menu = controller.mainWindow()->menuBar()->addMenu("View");
  QAction* toggle = menu->addAction("Close Lightbox");
  toggle->setShortcut(QKeySequence("L"));
  write([](AppWindow& w) { w.lightbox.isVisible = true; });
  // Qt matches a shortcut against the widgets its action was added to, so the lightbox needs the
  // menu's actions itself for L to work while it is the active window. Hiding it takes them off
  // again.
  EXPECT_TRUE(controller.lightboxWindow()->actions().contains(toggle));
  write([](AppWindow& w) { w.lightbox.isVisible = false; });
  EXPECT_FALSE(controller.lightboxWindow()->actions().contains(toggle));
}

}  // namespace
}  // namespace pelora
