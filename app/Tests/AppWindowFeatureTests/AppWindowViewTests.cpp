// The frame of a project window's content, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "AppWindowFeature/AppWindowController.h"
#include "AppWindowFeature/AppWindowView.h"
#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreQt/ViewOpacity.h"

namespace pelora {
namespace {

using F = AppWindowFeature;

// Qt needs the application before the first widget. Tests that create widgets ahead of their
// `Frame` therefore call this themselves.
QApplication& application() {
  static int argc = 1;
  static char name[] = "AppWindowFeatureTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The store hears of shared writes on its main queue.
void settle() {
  // Views hear of a shared write through this queue, so a check made without running it would
  // still see the old layout.
  std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run();
  QCoreApplication::processEvents();
}

// A pane with a text field that can take the keyboard focus.
QWidget* pane(const char* name) {
  auto* widget = new QWidget;
  widget->setObjectName(name);
  auto* field = new QLineEdit(widget);
  // The field's name is derived from the pane's, "inspector" giving "inspectorField", and tests
  // find it by that name.
  field->setObjectName(QString(name) + "Field");
  auto* layout = new QVBoxLayout(widget);
  layout->addWidget(field);
  // Focus given to the pane goes on to its field, so tests compare `focusWidget` with the field
  // and not the pane.
  widget->setFocusProxy(field);
  return widget;
}

// A complete project window around one store: three panes and a toolbar item in the root view, and
// the stage beside it in the outer view. Tests change the state through `write`, `setMode` or
// actions and then read back geometry, focus and painting.
struct Frame {
  // `stage`, when given, is the stage's content instead of a pane with a field.
  explicit Frame(QWidget* stage = nullptr) {
    // The content slot stays null for a moment, because the content view is built from the store
    // and its own field below. It has to be filled before the root view receives the panes.
    panes = {pane("sidebar"), nullptr, pane("inspector"), new QWidget};
    contentField = pane("content");
    content = new AppWindowContentView(store.view(), contentField);
    panes.content = content;
    root = new AppWindowRootView(panes, store.view(), nullptr);
    stageContent = stage ? stage : pane("stage");
    view = new AppWindowView(root, stageContent, store.view());
    // The main window takes ownership of the view.
    window.setCentralWidget(view);
    window.resize(1200, 700);
    window.show();
    // Keyboard focus shows up in `QApplication::focusWidget` only within the active window, so the
    // focus tests depend on this.
    window.activateWindow();
    // Lets Qt finish the first layout, as the tests read widths straight after construction.
    QCoreApplication::processEvents();
  }
  void write(const std::function<void(AppWindow&)>& change) {
    store.state().window.withLock(change);
    settle();
  }
  void setMode(ProjectMode mode, bool thenCrop = false) {
    // Both steps happen under one lock, so observers see the final session, crop remembering
    // `mode`, and not the mode in between.
    store.state().navSession.withLock([&](NavSession& s) {
      s.setMode(mode);
      if (thenCrop) s.enterCrop();
    });
    settle();
  }
  // Gives the deepest visible child at a point in the view's coordinates, leaving out widgets that
  // are transparent for the mouse. That makes it a test of who would get a click.
  QWidget* widgetAt(QPoint inView) const { return view->childAt(inView); }

  struct App {
    App() { application(); }
  } app;  // before any widget
  // Declared before the window, so the widgets the window owns are destroyed while the store they
  // observe still exists.
  Store<F> store{F::State{}};
  QMainWindow window;
  AppWindowRootView::Panes panes;
  QWidget* contentField = nullptr;
  AppWindowContentView* content = nullptr;
  AppWindowRootView* root = nullptr;
  QWidget* stageContent = nullptr;
  AppWindowView* view = nullptr;
};

TEST(AppWindowViewTests, ResizingTheWindowWidensOnlyTheContentPaneAndDragsStayWithinTheSideLimits) {
  Frame f;
  QSplitter* splitter = f.root->splitter();
  ASSERT_EQ(splitter->count(), 3);
  EXPECT_EQ(splitter->widget(1), f.panes.content);
  ASSERT_NE(f.root->toolbar(), nullptr);
  // The toolbar's geometry is in the view's coordinates and the splitter's in the root's, so the
  // splitter's corner is mapped before the two are compared.
  EXPECT_LE(f.root->toolbar()->geometry().bottom(), f.root->mapTo(f.view, splitter->geometry().topLeft()).y());
  const int sidebarWidth = f.root->sidebarPane()->width();
  const int contentWidth = f.panes.content->width();
  EXPECT_GE(sidebarWidth, 280);
  EXPECT_LE(sidebarWidth, 350);

  f.window.resize(1500, 700);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.root->sidebarPane()->width(), sidebarWidth);
  // The window grew from 1200 to 1500, and the content pane has to take all 300.
  EXPECT_EQ(f.panes.content->width(), contentWidth + 300);

  // One width below the limits, one inside and one above them. Sizes set here stand in for a drag
  // of the handle.
  for (int wanted : {100, 320, 600}) {
    splitter->setSizes({wanted, splitter->sizes()[1], splitter->sizes()[2]});
    EXPECT_GE(f.root->sidebarPane()->width(), 280) << wanted;
    EXPECT_LE(f.root->sidebarPane()->width(), 350) << wanted;
  }
  // Asking for 100 stops at the minimum width and does not collapse the pane.
  EXPECT_FALSE(f.store.state().window.get().isSidebarCollapsed);
}

TEST(AppWindowViewTests, CollapsingTheSidebarWidensTheContentAndKeepsTheWindowWidth) {
  Frame f;
  const int windowWidth = f.window.width();
  const int contentWidth = f.panes.content->width();
  const int sidebarWidth = f.root->sidebarPane()->width();
  // This goes through the action, so reducer, shared value and view are covered together.
  f.store.send(F::toggleSidebarButtonTapped{});
  settle();
  EXPECT_FALSE(f.root->sidebarPane()->isVisible());
  EXPECT_EQ(f.window.width(), windowWidth);
  // The extra pixel is the splitter handle beside the sidebar, which disappears along with the
  // pane.
  EXPECT_EQ(f.panes.content->width(), contentWidth + sidebarWidth + 1);
  EXPECT_EQ(f.store.state().window.get().focus, AppWindowFocus::sidebar);  // collapsing moves no focus
}

// The side contents move 1000 pixels outwards, the sidebar to the left and the inspector to the
// right, while the content pane stays in the splitter.
TEST(AppWindowViewTests, SideContentsSlideOutOnlyInTheDevelopLayoutAndFullScreenInsetsThem) {
  Frame f;
  struct Case {
    ProjectMode mode;
    bool thenCrop;
    int sidebarX;
  };
  // The cases alternate between slid out and in place, so the contents have to move in both
  // directions. Crop follows the mode it was opened from: out over develop, in place over grid.
  for (const Case& c : {Case{ProjectMode::develop, true, -1000}, Case{ProjectMode::grid, true, 0},
                        Case{ProjectMode::develop, false, -1000}, Case{ProjectMode::single, false, 0}}) {
    f.setMode(c.mode, c.thenCrop);
    EXPECT_EQ(f.panes.sidebar->x(), c.sidebarX) << enumText(c.mode) << c.thenCrop;
    EXPECT_EQ(f.panes.inspector->x(), -c.sidebarX) << enumText(c.mode) << c.thenCrop;
    EXPECT_EQ(f.panes.content->parentWidget(), f.root->splitter());
  }
  f.write([](AppWindow& w) { w.isFullScreen = true; });
  // The last case left the contents in place, so the 10 pixel inset is seen without the sideways
  // shift.
  EXPECT_EQ(f.panes.sidebar->y(), 10);
  EXPECT_EQ(f.panes.inspector->y(), 10);
  f.write([](AppWindow& w) { w.isFullScreen = false; });
  EXPECT_EQ(f.panes.sidebar->y(), 0);
}

TEST(AppWindowViewTests, TheStagePaintsAndTakesClicksOnlyInTheDevelopLayout) {
  Frame f;
  AppWindowStageView* stage = f.view->stage();
  // Outside the develop layout the stage is made transparent instead of being hidden, so
  // `isVisible` alone does not tell whether the user sees it.
  EXPECT_TRUE(stage->isVisible());  // on screen, its work running
  EXPECT_TRUE(isViewTransparent(stage));
  // The same point is tried before and after the mode change: first the content pane has to get
  // the click, then the stage.
  const QPoint middle = f.panes.content->mapTo(f.view, f.panes.content->rect().center());
  EXPECT_FALSE(stage->isAncestorOf(f.widgetAt(middle)));

  f.setMode(ProjectMode::develop);
  EXPECT_FALSE(isViewTransparent(stage));
  EXPECT_TRUE(stage->isAncestorOf(f.widgetAt(middle)));
  EXPECT_EQ(stage->geometry().top(), 0);  // from the top, under the toolbar
  const QRect toolbar = f.root->toolbar()->geometry();
  EXPECT_EQ(f.root->toolbar()->parentWidget(), f.view);
  EXPECT_EQ(f.widgetAt(toolbar.center())->window(), &f.window);
  // Close to the toolbar's right end, where the stage lies beneath, a click must still go to the
  // toolbar.
  EXPECT_FALSE(stage->isAncestorOf(f.widgetAt(QPoint(toolbar.right() - 2, toolbar.center().y()))));
  // The stage reaches up under the toolbar, so its content is told how much of the top is covered.
  // A widget outside the stage gets empty margins.
  EXPECT_EQ(appWindowStageSafeAreaInsets(f.stageContent), QMargins(0, toolbar.height(), 0, 0));
  EXPECT_EQ(appWindowStageSafeAreaInsets(f.contentField), QMargins());
}

TEST(AppWindowViewTests, ContentCornersFollowTheSidePanesAndFullScreen) {
  struct Case {
    bool sidebarCollapsed, fullScreen;
    ContentCornerRadii radii;
    int leadingGap;
  };
  // A corner is rounded by 6 where a side pane adjoins it: collapsing the sidebar squares the
  // leading corner alone, and full screen squares both.
  for (const Case& c : {Case{false, false, {6, 6}, 1}, Case{true, false, {0, 6}, 0}, Case{false, true, {0, 0}, 1}}) {
    AppWindow window = AppWindow::newWindow();
    window.isSidebarCollapsed = c.sidebarCollapsed;
    window.isFullScreen = c.fullScreen;
    EXPECT_EQ(contentCornerRadii(window), c.radii);
  }
  Frame f;
  EXPECT_EQ(f.content->radii(), (ContentCornerRadii{6, 6}));
  EXPECT_EQ(f.contentField->geometry().left(), 1);
  // QRect::right() is the last column inside the rectangle, one less than left plus width, hence
  // the extra - 1. The gap that remains is one pixel.
  EXPECT_EQ(f.content->width() - f.contentField->geometry().right() - 1, 1);
  f.store.send(F::toggleSidebarButtonTapped{});
  settle();
  EXPECT_EQ(f.content->radii(), (ContentCornerRadii{0, 6}));
  EXPECT_EQ(f.contentField->geometry().left(), 0);

  // The hairline: along the top outside full screen (a little lighter than
  // the pane's own colour), not in full screen; never along the bottom.
  f.write([](AppWindow& w) { w.isSidebarCollapsed = false; });
  const QImage shown = f.content->grab().toImage();
  // The middle column keeps clear of the rounded corners and the side gaps.
  const int x = shown.width() / 2;
  f.write([](AppWindow& w) { w.isFullScreen = true; });
  const QImage full = f.content->grab().toImage();
  EXPECT_GT(qGray(shown.pixel(x, 0)), qGray(full.pixel(x, 0)));
  // The bottom row is compared with one two pixels further up; a line along the edge would make
  // them differ.
  EXPECT_EQ(qGray(full.pixel(x, full.height() - 1)), qGray(full.pixel(x, full.height() - 3)));
}

TEST(AppWindowViewTests, PaneFocusAndTheWindowValueFollowEachOther) {
  Frame f;
  QWidget* inspectorField = f.panes.inspector->findChild<QWidget*>("inspectorField");
  std::vector<std::optional<AppWindowFocus>> written;
  // Observing reports the current value first, so the list starts with the sidebar. The token is
  // held because the observation depends on it.
  ObservationToken watch = f.store.view().observe([](const F::State& s) { return s.window.get().focus; },
                                                  [&](const std::optional<AppWindowFocus>& v) { written.push_back(v); });
  QTest::mouseClick(inspectorField, Qt::LeftButton);
  settle();
  // A second click on the focused field must not write the value again: the list below has one
  // inspector entry.
  QTest::mouseClick(inspectorField, Qt::LeftButton);
  settle();
  EXPECT_EQ(written, (std::vector<std::optional<AppWindowFocus>>{AppWindowFocus::sidebar, AppWindowFocus::inspector}));
  size_t count = 0;

  f.write([](AppWindow& w) { w.focus = AppWindowFocus::sidebar; });
  // Captures just the output of the one write to the stage, not that of the clicks and writes
  // around it.
  testing::internal::CaptureStdout();
  f.write([](AppWindow& w) { w.focus = AppWindowFocus::stage; });
  std::string moved = testing::internal::GetCapturedStdout();
  f.setMode(ProjectMode::develop);  // the stage takes focus only where it shows
  f.write([](AppWindow& w) { w.focus = AppWindowFocus::inspector; });
  EXPECT_EQ(QApplication::focusWidget(), inspectorField);
  count = 0;
  // Counts how often the phrase occurs in the captured text. Searching on from `at + 1` moves past
  // the last hit, which is what ends the loop. Four is the expected total for one change of focus.
  for (size_t at = moved.find("focus of "); at != std::string::npos; at = moved.find("focus of ", at + 1)) ++count;
  EXPECT_EQ(count, 4u) << moved;

  f.write([](AppWindow& w) { w.focus = std::nullopt; });
  // An empty value takes the keyboard focus away from the field altogether.
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(f.store.state().window.get().focus, std::nullopt);  // losing it writes nothing back
}

// Left and Right step through the photos while the stage has the focus:
// entering a photo from the grid gives it the focus, and so does a click on
// the photo, which takes no focus of its own.
TEST(AppWindowViewTests, EnteringAPhotoFromTheGridOrClickingItFocusesTheStage) {
  // The photo widgets are created before the frame, so its own `App` member would come too late.
  application();
  auto* stageContent = new QWidget;
  auto* photo = new QWidget(stageContent);
  photo->setObjectName("photo");
  auto* layout = new QVBoxLayout(stageContent);
  // The photo fills the stage content apart from the layout's margins, so a click at its centre
  // lands on it and not on its parent.
  layout->addWidget(photo);
  Frame f(stageContent);
  ASSERT_EQ(photo->focusPolicy(), Qt::NoFocus);
  auto focus = [&] { return f.store.state().window.get().focus; };
  ASSERT_EQ(focus(), AppWindowFocus::sidebar);

  f.setMode(ProjectMode::develop);
  EXPECT_EQ(focus(), AppWindowFocus::stage);
  EXPECT_EQ(QApplication::focusWidget(), stageContent);
  f.setMode(ProjectMode::grid);
  // Going back to the grid moves the focus on to the content pane, whose value is `detail`.
  EXPECT_EQ(focus(), AppWindowFocus::detail);
  EXPECT_EQ(QApplication::focusWidget(), f.contentField->findChild<QLineEdit*>("contentField"));
  // The single photo shows in the content pane, the stage hidden: the value
  // names the stage for the keys, and the stage takes the focus once shown.
  f.setMode(ProjectMode::single);
  EXPECT_EQ(focus(), AppWindowFocus::stage);
  f.setMode(ProjectMode::develop);
  EXPECT_EQ(focus(), AppWindowFocus::stage);
  EXPECT_EQ(QApplication::focusWidget(), stageContent);

  // Focus elsewhere, then a click on the photo.
  f.write([](AppWindow& w) { w.focus = AppWindowFocus::detail; });
  // Makes sure that the click below has something to change.
  ASSERT_NE(QApplication::focusWidget(), stageContent);
  QTest::mouseClick(photo, Qt::LeftButton, {}, photo->rect().center());
  settle();
  EXPECT_EQ(focus(), AppWindowFocus::stage);
  EXPECT_EQ(QApplication::focusWidget(), stageContent);

  // Not from another photo mode: develop to the single photo keeps the
  // focus where the user put it.
  f.write([](AppWindow& w) { w.focus = AppWindowFocus::inspector; });
  // Both modes show a photo, so there is no step in from the grid and the inspector keeps the
  // focus.
  f.setMode(ProjectMode::single);
  EXPECT_EQ(focus(), AppWindowFocus::inspector);
}

// Two complete windows exist at once, so a toolbar that listened to the wrong window would show up
// in the other frame.
TEST(AppWindowViewTests, EachToolbarCapsAndReportsOnlyItsOwnWindow) {
  Frame one;
  Frame two;
  AppWindowToolbar* toolbar = one.root->toolbar();
  const QList<QAction*> items = toolbar->actions();
  // The indexes below rely on this count: item 1 holds the toolbar pane and item 3 the share
  // button.
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(toolbar->widgetForAction(items[1]), one.panes.toolbar);
  EXPECT_EQ(toolbar->widgetForAction(items[3]), toolbar->shareButton());
  EXPECT_FALSE(toolbar->shareButton()->isEnabled());  // no delegate
  EXPECT_FALSE(toolbar->isMovable());

  one.window.resize(1300, 700);
  QCoreApplication::processEvents();
  // The cap follows the toolbar's own window, here its new width of 1300. The other pane still has
  // Qt's default maximum, which means no cap.
  EXPECT_EQ(one.panes.toolbar->maximumWidth(), 1300);
  EXPECT_EQ(two.panes.toolbar->maximumWidth(), QWIDGETSIZE_MAX);

  // The state is changed by Qt and not by an action, so the flag checked below has to be reported
  // by the window itself.
  one.window.showFullScreen();
  QCoreApplication::processEvents();
  settle();
  EXPECT_TRUE(one.store.state().window.get().isFullScreen);
  EXPECT_FALSE(two.store.state().window.get().isFullScreen);
}

TEST(AppWindowViewTests, TheToolbarTakesTheCanvasSchemeOnlyInTheDevelopLayout) {
  struct Case {
    CanvasColor color;
    ProjectMode mode;
    bool fullScreen;
    AppWindowToolbar::Scheme expected;
  };
  using S = AppWindowToolbar::Scheme;
  const Case cases[] = {
      {CanvasColor::white, ProjectMode::develop, false, S::light},
      {CanvasColor::middleGray, ProjectMode::develop, false, S::dark},
      {CanvasColor::white, ProjectMode::grid, false, S::none},
      {CanvasColor::white, ProjectMode::develop, true, S::none},
  };
  for (const Case& c : cases) {
    Frame f;
    // Written before the second store and the toolbar are created, so the toolbar starts out with
    // the full screen value already in place.
    f.store.state().window.withLock([&](AppWindow& w) { w.isFullScreen = c.fullScreen; });
    // A second store shares the window and session values with the frame's and adds a fixed canvas
    // colour. Through this sharing `f.setMode` also reaches the separate toolbar.
    Store<F> store(F::State{0, f.store.state().window, f.store.state().navSession,
                            SharedReader<CanvasColor>::constant(c.color)});
    AppWindowToolbar toolbar(store.view(), nullptr, nullptr);
    f.setMode(c.mode);
    EXPECT_EQ(toolbar.scheme(), c.expected) << enumText(c.color) << enumText(c.mode) << c.fullScreen;
    // The share symbol is drawn in the scheme's text colour: the strokes'
    // most opaque pixel has it.
    const QImage share = toolbar.shareButton()->icon().pixmap(QSize(16, 16)).toImage();
    // Starts fully transparent, so the first pixel with any opacity replaces it.
    QRgb stroke = 0;
    for (int y = 0; y < share.height(); ++y)
      for (int x = 0; x < share.width(); ++x)
        if (qAlpha(share.pixel(x, y)) > qAlpha(stroke)) stroke = share.pixel(x, y);
    // Pixels on the soft edge of a stroke are partly transparent and give an unreliable colour, so
    // a nearly opaque one is required before comparing.
    ASSERT_GT(qAlpha(stroke), 200);
    const QColor text = toolbar.palette().color(QPalette::WindowText);
    // Red alone is compared, with a tolerance of 8 for rounding in the drawing.
    EXPECT_NEAR(qRed(stroke), text.red(), 8) << enumText(c.color);
  }
}

// In a real project window (dark, its minimum size); set PELORA_GRAB_DIR to
// keep the picture.
TEST(AppWindowViewTests, AnEmptyProjectWindowGrabbed) {
  Frame f;
  AppWindowController controller;
  // `takeCentralWidget` detaches the view without deleting it, and the controller's window takes
  // it over. The controller is declared after the frame, so it is destroyed before the store that
  // the view observes.
  controller.setContent(f.window.takeCentralWidget());
  controller.window()->resize(1400, 800);
  controller.window()->show();
  QCoreApplication::processEvents();
  const QImage image = controller.window()->grab().toImage();
  ASSERT_FALSE(image.isNull());
  // The gaps beside the content pane show the window's own dark grey.
  const QRect content = f.content->geometry().translated(f.content->mapTo(controller.window(), QPoint(0, 0)) - f.content->pos());
  // The content view's first column is its one pixel gap, so this pixel shows what lies behind the
  // pane; red 20 is the expected dark grey.
  EXPECT_EQ(QColor(image.pixel(content.left(), content.center().y())).red(), 20);
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) image.save(QString(out) + "/empty-project-window.png");
}

}  // namespace
}  // namespace pelora
