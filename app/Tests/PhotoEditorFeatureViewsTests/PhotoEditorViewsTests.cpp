// The photo editor's views offscreen: the loading view, the crop view's top
// inset, and the display modifiers' information bar and safe areas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QProgressBar>

#include "Clocks/Scheduler.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "PhotoDisplayFeature/PhotoDisplayViews.h"
#include "PhotoEditorFeatureViews/PhotoEditorViews.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "InteractiveImageView/InteractiveImageView.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

// Declared ahead of its definition because RecordingEditor::reduce, just below, builds its
// geometry editor from it.
ResolvedPhoto photo();

// The photo editor's state; its actions are recorded, never reduced, but
// for "crop", which presents a geometry editor of a photo.
struct RecordingEditor {
  using State = PhotoEditorFeature::State;
  using Action = PhotoEditorFeature::Action;
  // Held through a shared pointer, so the const reduce can still append to it and copies of this
  // reducer record into one list.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    if (std::holds_alternative<PhotoEditorFeature::cropButtonTapped>(action))
      state.geometryEditor = GeometryEditorFeature::State(SharedReader<ResolvedPhoto>::constant(photo()));
    return Effect<Action>::none();
  }
};

struct DisplayStore {
  using State = ActivePhotoDisplayFeature::State;
  using Action = ActivePhotoDisplayFeature::Action;
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

ResolvedPhoto photo() {
  ResolvedPhoto p;
  p.projectItemId = 1;
  p.pipelineDocument =
      PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(600, 400), PipelineInputType::usingLibRAW()}});
  return p;
}

// Runs the main queue until `done` holds; fails after many rounds.
template <class Condition>
bool processUntil(Condition done) {
  // The limit turns a condition that never comes true into a false result instead of a hang. The
  // condition is tested before each round, so one that already holds processes no events. The
  // limit counts rounds and not time, because processEvents returns as soon as nothing is pending.
  for (int round = 0; round < 1000 && !done(); ++round) QApplication::processEvents();
  return done();
}

class PhotoEditorViews : public ::testing::Test {
 protected:
  // Qt needs a QApplication before the first QWidget is constructed. The tests make their widgets
  // in their bodies, which run after this constructor.
  PhotoEditorViews() { viewTestApplication(); }

  // The state gets the fixture's own preferences, so a width changed through that member later
  // reaches an editor whose store already exists.
  PhotoEditorFeature::State editorState() {
    PhotoEditorFeature::State state;
    state.projectItemId = 1;
    state.detailEditorPreferences = preferences;
    return state;
  }

  // The two widths come back in the tests as the develop display's left (280) and right (320)
  // insets.
  Shared<DetailEditorPreferences> preferences{DetailEditorPreferences{280, 320}};
  // A display of no photo; its actions go nowhere.
  Store<DisplayStore> display{ActivePhotoDisplayFeature::State(
      SharedReader<bool>::constant(false), SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt),
      SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt), Shared<ZoomSettings>(ZoomSettings()),
      Shared<double>(0.0))};
};

TEST_F(PhotoEditorViews, WithoutAnEditorAModifierKeepsOnlyTheTopInsetAndShowsNoBar) {
  QWidget window;
  // Four different margins, so that a side wrongly passed on to the display would show up in the
  // comparison. Only the 40 at the top may come through.
  setPhotoEditorSafeAreaInsets(&window, QMargins(7, 40, 9, 11));
  for (auto kind : {PhotoEditorDisplayModifier::Kind::content, PhotoEditorDisplayModifier::Kind::develop}) {
    auto* modifier = new PhotoEditorDisplayModifier(kind, new ActivePhotoDisplayView(display.view()), &window);
    modifier->resize(800, 600);
    modifier->setEditor(std::nullopt);
    window.show();
    EXPECT_EQ(modifier->bar(), nullptr);
    EXPECT_EQ(modifier->displaySafeAreaInsets(), QMargins(0, 40, 0, 0));
    EXPECT_EQ(modifier->display()->imageView()->safeAreaInsets(), QMargins(0, 40, 0, 0));
    EXPECT_EQ(modifier->display()->geometry(), QRect(0, 0, 800, 600));
    // The first kind's modifier is gone before the second is created, so each kind is checked
    // alone in the window.
    delete modifier;
  }
}

TEST_F(PhotoEditorViews, TheBarSitsAtTheBottomAndTheDevelopSidesFollowTheWidthsAtOnce) {
  Store<RecordingEditor> store(editorState());
  QWidget window;
  setPhotoEditorSafeAreaInsets(&window, QMargins(0, 40, 0, 0));
  auto* develop = new PhotoEditorDisplayModifier(PhotoEditorDisplayModifier::Kind::develop,
                                                 new ActivePhotoDisplayView(display.view()), &window);
  auto* content = new PhotoEditorDisplayModifier(PhotoEditorDisplayModifier::Kind::content,
                                                 new ActivePhotoDisplayView(display.view()), &window);
  // Shared values tell their observers on the main queue: the application's.
  auto live = DependencyValues::current();
  live.set<MainQueueKey>(QtMainQueue::make());
  for (auto* modifier : {develop, content}) {
    modifier->resize(1000, 700);
    // The editor is set with the Qt main queue in place, so changes observed from here on can
    // arrive through the event loop that processUntil runs.
    withDependencies(live, [&] { modifier->setEditor(store.view()); });
  }
  window.resize(1000, 700);
  window.show();
  saveGrab(*develop, "photo-editor-develop-display");

  // The content display reserves only the bar's 75 at the bottom below the window's top inset. The
  // develop display adds the two side widths.
  EXPECT_EQ(content->displaySafeAreaInsets(), QMargins(0, 40, 0, 75));
  EXPECT_EQ(develop->displaySafeAreaInsets(), QMargins(280, 40, 320, 75));
  EXPECT_EQ(develop->display()->imageView()->safeAreaInsets(), QMargins(280, 40, 320, 75));
  ASSERT_TRUE(develop->bar());
  // The develop bar fills what the sides leave free: 1000 - 280 - 320 = 400 wide from x 280, with
  // its top at 700 - 75 = 625. The content bar has no sides to avoid and spans the full 1000.
  EXPECT_EQ(develop->bar()->geometry(), QRect(280, 625, 400, 75));
  EXPECT_EQ(content->bar()->geometry(), QRect(0, 625, 1000, 75));
  // The line lies 19 above the bar's bottom edge, 15 in from its sides.
  const QRect line = develop->infoView()->geometry();
  // QRect's bottom() and right() name the last pixel inside the rectangle, one less than position
  // plus size, hence the extra 1: here 55 and 384.
  EXPECT_EQ(line.bottom(), 75 - 19 - 1);
  EXPECT_EQ(line.left(), 15);
  EXPECT_EQ(line.right(), 400 - 15 - 1);

  // A side panel's edge dragged: the shared widths change outside the store.
  preferences.withLock([](DetailEditorPreferences& p) { p.sidebarWidth = 200; });
  // The new width is delivered through the main queue and not inside withLock, so events have to
  // be processed before the inset can be compared.
  EXPECT_TRUE(processUntil([&] { return develop->displaySafeAreaInsets().left() == 200; }));
  EXPECT_EQ(develop->bar()->geometry().left(), 200);
  EXPECT_EQ(content->displaySafeAreaInsets(), QMargins(0, 40, 0, 75));
  // The insets move only what is laid out inside a display; the display widget itself keeps the
  // modifier's full size in both kinds.
  for (auto* modifier : {develop, content}) EXPECT_EQ(modifier->display()->geometry(), QRect(0, 0, 1000, 700));

  // Zero widths reserve nothing.
  preferences.withLock([](DetailEditorPreferences& p) { p = {0, 0}; });
  EXPECT_TRUE(processUntil([&] { return develop->displaySafeAreaInsets() == QMargins(0, 40, 0, 75); }));
}

TEST_F(PhotoEditorViews, TheDevelopViewShowsAFullSizeIndeterminateIndicatorUntilItsEditorIsPresented) {
  Store<RecordingEditor> store(editorState());
  PhotoEditorDevelopView view(store.view());
  view.resize(600, 400);
  view.show();
  ASSERT_TRUE(view.isLoading());
  EXPECT_EQ(view.loadingView()->geometry(), QRect(0, 0, 600, 400));
  const QProgressBar* indicator = view.loadingView()->indicator();
  // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
  // percentage.
  EXPECT_EQ(indicator->minimum(), 0);
  EXPECT_EQ(indicator->maximum(), 0);
  EXPECT_FALSE(indicator->isTextVisible());
  EXPECT_EQ(indicator->geometry().center(), QRect(0, 0, 600, 400).center());
}

TEST_F(PhotoEditorViews, TheCropViewTakesTheTopInsetOnlyOnceItsEditorIsPresented) {
  // Both values of the flag must lead to the same insets, while loading and afterwards.
  for (bool isMatchDevelop : {true, false}) {
    SCOPED_TRACE(isMatchDevelop);
    Store<RecordingEditor> store(editorState());
    QWidget window;
    setPhotoEditorSafeAreaInsets(&window, QMargins(5, 40, 6, 7));
    auto* view = new PhotoEditorCropView(store.view(), isMatchDevelop, &window);
    view->resize(800, 600);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(view->isLoading());
    // While loading, the layout has no margins, so the loading view may reach under the top inset.
    EXPECT_EQ(view->layout()->contentsMargins(), QMargins());
    EXPECT_TRUE(view->loadingView()->isVisible());

    // RecordingEditor answers this action by filling in geometryEditor, which ends the loading
    // state. The view learns of it through the event loop, hence the wait.
    store.send(PhotoEditorFeature::cropButtonTapped{});
    ASSERT_TRUE(processUntil([&] { return !view->isLoading(); }));
    ASSERT_TRUE(view->editorView());
    // Of the window's margins 5, 40, 6, 7 only the top one is taken over.
    EXPECT_EQ(view->layout()->contentsMargins(), QMargins(0, 40, 0, 0));
    EXPECT_FALSE(view->loadingView()->isVisible());
  }
}

}  // namespace
}  // namespace pelora
