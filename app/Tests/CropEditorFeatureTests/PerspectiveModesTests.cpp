/*
 * Tests the perspective tools' feature in two ways: through a TestStore, where a confirm leads to
 * a finished action and then a delegate action, and through a real Store with its tool view. The
 * starting states come mostly from stateWith, and results are read back from the shared geometry
 * model. The solved numbers depend on the guides, so the tests match the finished action by type
 * and check limits, zeros and kept values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QApplication>
#include <QLabel>

#include "Clocks/Scheduler.h"
#include "CropEditorFeature/Modes/PerspectiveModesFeature.h"
#include "Dependencies/BuiltinDependencies.h"
#include "CropEditorFeature/Modes/PerspectiveModesViews.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using PerspectiveF = PerspectiveModesFeature;
using Finished = PerspectiveF::perspectiveCorrectionCalculationFinished;

// The guides run top left, top right, bottom right, bottom left around (0, 0): the top edge is 160
// wide, the bottom one 220. With `sizes` false the model has none, which is the state a confirm
// has to refuse.
PerspectiveF::State stateWith(GeometryEditorToolsMode mode, bool sizes = true) {
  GeometryEditorModel model;
  if (sizes) model.perspectiveModel().setSizes({800, 600}, {600, 400});
  // Converging verticals, as a building shot from below shows them.
  model.perspectiveModel().setQuadPoints({{-80, -100}, {80, -100}, {110, 100}, {-110, 100}});
  PerspectiveF::State state{Shared<GeometryEditorModel>(model)};
  state.toolsMode.set(mode);
  return state;
}

// Returns a copy, so a value taken before a send does not follow later changes; call it again
// after one.
const GeometryEditorModel model(const TestStore<PerspectiveF>& store) { return store.state().geometryModel.get(); }

bool isFinished(const PerspectiveF::Action& a) { return std::holds_alternative<Finished>(a); }

TEST(PerspectiveModes, ApplyingSolvesTheModesParametersAndKeepsTheDesqueeze) {
  PerspectiveF::State state = stateWith(GeometryEditorToolsMode::fullPerspective);
  state.geometryModel.withLock([](GeometryEditorModel& m) {
    // Set before the solve, so that a result which overwrote the whole warp would show as a lost
    // 1.33.
    m.modifyComponent([](GeometryComponent& c) { c.perspective.settings.value.desqueeze = 1.33; });
  });
  TestStore<PerspectiveF> store(std::move(state));
  store.setExhaustivity(Exhaustivity::off);
  store.send(PerspectiveF::confirmButtonTapped{});
  store.receive(isFinished);
  store.receive(PerspectiveF::delegate{PerspectiveF::Delegate::didCalculate{}});
  const PerspectiveWarpSettings full = model(store).perspective();
  EXPECT_GT(std::abs(full.lensShiftV), 1);
  EXPECT_EQ(full.desqueeze, 1.33);

  store.state().toolsMode.set(GeometryEditorToolsMode::horizontalPerspective);
  // Guide 1 goes from (80, -100) to (80, -90), so the top edge is no longer level and the
  // horizontal mode has something to correct.
  store.send(PerspectiveF::quadPointMoved{1, 80, -90});  // tilt the top edge a little
  store.send(PerspectiveF::confirmButtonTapped{});
  store.receive(isFinished);
  store.receive(PerspectiveF::delegate{PerspectiveF::Delegate::didCalculate{}});
  // The first apply left a vertical shift larger than 1, so a zero here shows that the new result
  // replaces the old one instead of adding to it.
  EXPECT_EQ(model(store).perspective().lensShiftV, 0);
  EXPECT_EQ(model(store).perspective().shear, 0);
  EXPECT_EQ(model(store).perspective().desqueeze, 1.33);

  store.send(PerspectiveF::resetButtonTapped{});
  EXPECT_EQ(model(store).perspective(), PerspectiveWarpSettings::identity());
  EXPECT_FALSE(model(store).perspectiveModel().hasMovedQuadPoints());
  EXPECT_FALSE(hasPerspectiveChanges(model(store)));
}

TEST(PerspectiveModes, EveryApplyGivesItsOwnResult) {
  TestStore<PerspectiveF> store(stateWith(GeometryEditorToolsMode::verticalPerspective));
  store.setExhaustivity(Exhaustivity::off);
  // The guides stay put between the rounds, yet the second confirm has to deliver its own finished
  // action and delegate.
  for (int i = 0; i < 2; ++i) {
    store.send(PerspectiveF::confirmButtonTapped{});
    store.receive(isFinished);
    store.receive(PerspectiveF::delegate{PerspectiveF::Delegate::didCalculate{}});
  }
  EXPECT_EQ(model(store).perspective().lensShiftH, 0);
}

TEST(PerspectiveModes, ResultsAreLimitedAndGuidesTooCloseChangeNothing) {
  TestStore<PerspectiveF> store(stateWith(GeometryEditorToolsMode::verticalPerspective));
  store.setExhaustivity(Exhaustivity::off);
  // Sent by hand to bypass the solver. The first number is the rotation in degrees, 50 cut to 45
  // or pi / 4; the second is the vertical lens shift.
  store.send(Finished{50, 3, 4, 0.1});
  store.receive(PerspectiveF::delegate{PerspectiveF::Delegate::didCalculate{}});
  EXPECT_DOUBLE_EQ(model(store).cropSettings().rotation.radians, std::numbers::pi / 4);
  store.send(Finished{-60, 3, 4, 0.1});
  store.receive(PerspectiveF::delegate{PerspectiveF::Delegate::didCalculate{}});
  EXPECT_DOUBLE_EQ(model(store).cropSettings().rotation.radians, -std::numbers::pi / 4);
  store.send(Finished{std::nan(""), 0, 0, 0});  // not a number: ignored
  EXPECT_DOUBLE_EQ(model(store).cropSettings().rotation.radians, -std::numbers::pi / 4);

  // tl and bl within 10 points: no result, the geometry stays as it is.
  store.send(PerspectiveF::quadPointMoved{3, -80, -95});
  store.send(PerspectiveF::confirmButtonTapped{});
  // Comes before the checks, so that a late result could not slip in after them.
  store.finish();
  EXPECT_DOUBLE_EQ(model(store).cropSettings().rotation.radians, -std::numbers::pi / 4);
  // The 3 came with the -60 result; neither the NaN nor the refused solve wrote over it.
  EXPECT_EQ(model(store).perspective().lensShiftV, 3);
}

TEST(PerspectiveModes, ApplyBeforeTheSizesIsReported) {
  TestStore<PerspectiveF> store(stateWith(GeometryEditorToolsMode::fullPerspective, false));
  store.setExhaustivity(Exhaustivity::off);
  // Has to exist before the send, because the count is read straight after it.
  ExpectedIssues issue("confirm perspective without valid context");
  store.send(PerspectiveF::confirmButtonTapped{});
  EXPECT_EQ(issue.matched(), 1);
}

class PerspectiveModesViewTest : public ::testing::Test {
 protected:
  // Widgets need a QApplication, and a process can hold one at a time, so an existing one is
  // reused. It keeps referring to argc and argv, which is why they are static.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
};

TEST_F(PerspectiveModesViewTest, MovingAGuideShowsTheButtonsAndTheHintFollowsTheMode) {
  GeometryEditorModel plain;
  plain.perspectiveModel().setSizes({800, 600}, {600, 400});
  PerspectiveF::State state{Shared<GeometryEditorModel>(plain)};
  // The crop tool is no perspective mode; the view then shows the vertical hint.
  state.toolsMode.set(GeometryEditorToolsMode::crop);
  Store<PerspectiveF> store(std::move(state));
  PerspectiveModesToolView view(store.view());
  EXPECT_EQ(view.hint()->text(), "Move Guides for Vertical Perspective");
  EXPECT_TRUE(isViewTransparent(view.buttons()));
  // This changes the shared mode without an action, so the view learns of it through the main
  // queue. Without running that queue the hint would still show the old text.
  store.state().toolsMode.set(GeometryEditorToolsMode::fullPerspective);
  std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run();  // the store hears of it
  EXPECT_EQ(view.hint()->text(), "Move Guides for Full Perspective");
  store.send(PerspectiveF::quadPointMoved{0, -90, -100});
  EXPECT_FALSE(isViewTransparent(view.buttons()));
  EXPECT_TRUE(isViewTransparent(view.hint()));
}

}  // namespace
}  // namespace pelora
