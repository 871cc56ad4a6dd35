/*
 * Tests the straighten tool, which sets the crop's rotation from a typed angle or from a guide
 * with two ends. The exhaustive TestStore tests describe the expected state change in a closure
 * passed with the action, and an action sent without one must change nothing. Applying the guide
 * runs a calculation whose response is stored and then reported by a delegate action. The view
 * tests use a real Store and check that field, stepper and model agree on the angle.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <cmath>
#include <numbers>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "CropEditorFeature/Modes/StraightenModeFeature.h"
#include "CropEditorFeature/Modes/StraightenModeViews.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using StraightenF = StraightenModeFeature;

// With `sizes` false the model keeps none, as before the photo's layout is known; confirming then
// raises an issue.
Shared<GeometryEditorModel> modelWithSizes(bool sizes = true) {
  GeometryEditorModel model;
  if (sizes) model.perspectiveModel().setSizes({800, 600}, {600, 400});
  return Shared<GeometryEditorModel>(model);
}

// In radians, as the model stores it, while actions and the field work in degrees.
double rotationOf(const StraightenF::State& state) {
  return state.geometryModel.get().cropSettings().rotation.radians;
}

// Checks nothing itself: it writes the rotation into the state it is given, and the TestStore
// compares that state with what the feature produced.
void expectRotation(StraightenF::State& s, double degrees) {
  s.geometryModel.withLock([&](GeometryEditorModel& m) {
    m.modifyComponent([&](GeometryComponent& c) { c.crop.settings.value.rotation.setDegrees(degrees); });
  });
}

TEST(StraightenMode, TypedAnglesAreLimitedToFortyFiveDegreesAndNonNumbersIgnored) {
  TestStore<StraightenF> store(StraightenF::State{modelWithSizes()});
  store.send(StraightenF::cropRotationDegreesChanged{50}, [](StraightenF::State& s) { expectRotation(s, 45); });
  EXPECT_DOUBLE_EQ(rotationOf(store.state()), std::numbers::pi / 4);
  store.send(StraightenF::cropRotationDegreesChanged{-50}, [](StraightenF::State& s) { expectRotation(s, -45); });
  EXPECT_DOUBLE_EQ(rotationOf(store.state()), -std::numbers::pi / 4);
  store.send(StraightenF::cropRotationDegreesChanged{30}, [](StraightenF::State& s) { expectRotation(s, 30); });
  EXPECT_DOUBLE_EQ(rotationOf(store.state()), 30 * std::numbers::pi / 180);
  // Sent without a closure, so the exhaustive store also confirms that the state stays as it was.
  store.send(StraightenF::cropRotationDegreesChanged{std::nan("")});
  store.send(StraightenF::calculationResponse{std::numeric_limits<double>::infinity()});
  EXPECT_DOUBLE_EQ(rotationOf(store.state()), 30 * std::numbers::pi / 180);
}

TEST(StraightenMode, AResponseIsStoredAndReportedToTheEditor) {
  TestStore<StraightenF> store(StraightenF::State{modelWithSizes()});
  store.send(StraightenF::calculationResponse{30}, [](StraightenF::State& s) { expectRotation(s, 30); });
  // The delegate follows the stored value and has to be received here, since this store is
  // exhaustive.
  store.receive(StraightenF::delegate{StraightenF::Delegate::didCalculate{}});
}

TEST(StraightenMode, ApplyingTheGuideLevelsThePhoto) {
  TestStore<StraightenF> store(StraightenF::State{modelWithSizes()});
  EXPECT_FALSE(store.state().hasChanges());
  store.send(StraightenF::quadPointChanged{1, 100, -20}, [](StraightenF::State& s) {
    s.geometryModel.withLock([](GeometryEditorModel& m) { m.perspectiveModel().setRotationPoint({100, -20}, 1); });
  });
  EXPECT_TRUE(store.state().hasChanges());
  // A moved guide makes hasChanges() true, which offers the reset, but the photo's edit is the
  // same as before until the guide is applied.
  EXPECT_EQ(store.state().geometryModel.get().component(), GeometryComponent{});  // the guide is no edit
  // From here on the solved angle is known only roughly, so no exact state change can be stated
  // for it.
  store.setExhaustivity(Exhaustivity::off);
  store.send(StraightenF::confirmButtonTapped{});
  store.receive([](const StraightenF::Action& a) { return std::holds_alternative<StraightenF::calculationResponse>(a); });
  store.receive(StraightenF::delegate{StraightenF::Delegate::didCalculate{}});
  // The right end is raised by 20 over a guide 200 wide, a slope of 0.1 or about 5.71 degrees. The
  // tolerance of 0.005 degrees leaves room for a numeric solver.
  EXPECT_NEAR(rotationOf(store.state()) * 180 / std::numbers::pi, std::atan(0.1) * 180 / std::numbers::pi, 0.005);

  // Reset: rotation 0, both guide sets home, the warp untouched.
  store.send(StraightenF::resetButtonTapped{});
  EXPECT_EQ(rotationOf(store.state()), 0);
  EXPECT_FALSE(store.state().hasChanges());
}

TEST(StraightenMode, AGuideTooShortOrAnEmptyFitChangesNothing) {
  TestStore<StraightenF> store(StraightenF::State{modelWithSizes()});
  // Set first because a level guide would solve to 0; a rotation still at 12 shows that no result
  // was stored.
  store.send(StraightenF::cropRotationDegreesChanged{12}, [](StraightenF::State& s) { expectRotation(s, 12); });
  store.send(StraightenF::quadPointChanged{0, -5, 0}, [](StraightenF::State& s) {
    s.geometryModel.withLock([](GeometryEditorModel& m) { m.perspectiveModel().setRotationPoint({-5, 0}, 0); });
  });
  // A commit stores the point just as a change does, so the expected state is written the same
  // way.
  store.send(StraightenF::quadPointCommit{1, 5, 0}, [](StraightenF::State& s) {
    s.geometryModel.withLock([](GeometryEditorModel& m) { m.perspectiveModel().setRotationPoint({5, 0}, 1); });
  });
  store.send(StraightenF::confirmButtonTapped{});  // ends 10 apart: no result, the rotation stays
  EXPECT_DOUBLE_EQ(rotationOf(store.state()), 12 * std::numbers::pi / 180);

  GeometryEditorModel empty;
  // The sizes are set, so no issue is raised, but a fit width of 0 leaves the solver nothing to
  // work with. It stops at its own guard and prints the line checked below.
  empty.perspectiveModel().setSizes({800, 600}, {0, 400});
  TestStore<StraightenF> flat(StraightenF::State{Shared<GeometryEditorModel>(empty)});
  ::testing::internal::CaptureStdout();
  flat.send(StraightenF::confirmButtonTapped{});
  // Lets the calculation end before the captured output is read; otherwise the line might still be
  // missing.
  flat.finish();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "DEBUG: optimizeRotationOnly guard failed: count=2, fitSize=(0, 400)\n");
}

TEST(StraightenMode, ConfirmBeforeTheSizesIsReported) {
  TestStore<StraightenF> store(StraightenF::State{modelWithSizes(false)});
  ExpectedIssues issue("confirm level without valid context");
  store.send(StraightenF::confirmButtonTapped{});
  EXPECT_EQ(issue.matched(), 1);
  ExpectedIssues index("invalid rotation point 2");
  // The guide has two ends, 0 and 1, so index 2 is the first one out of range. It is reported and
  // the state stays unchanged.
  store.send(StraightenF::quadPointCommit{2, 1, 1});
  EXPECT_EQ(index.matched(), 1);
}

class StraightenViewTest : public ::testing::Test {
 protected:
  // Created once and kept for the whole process, since widgets cannot be built without it. The
  // statics outlive it, as QApplication goes on using argc and argv.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
};

TEST_F(StraightenViewTest, TheFieldShowsTheStoredAngleAndTheStepperAddsATenth) {
  Store<StraightenF> store(StraightenF::State{modelWithSizes()});
  StraightenModeToolView view(store.view());
  view.resize(500, 40);
  // Hint and buttons trade places: the hint shows while nothing has changed, the buttons once
  // there is something to reset.
  EXPECT_FALSE(isViewTransparent(view.hint()));
  EXPECT_TRUE(isViewTransparent(view.buttons()));

  view.input()->field()->setText("50");
  // setText alone does not send editingFinished, so the signal is emitted by hand, as it would be
  // on Return or loss of focus.
  emit view.input()->field()->editingFinished();
  EXPECT_EQ(view.input()->field()->text(), "45.0");
  EXPECT_DOUBLE_EQ(rotationOf(store.state()), std::numbers::pi / 4);
  EXPECT_FALSE(isViewTransparent(view.buttons()));
  EXPECT_TRUE(isViewTransparent(view.hint()));
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    view.grab().save(QString::fromStdString((*grabs / "straighten-tools.png").string()));

  store.send(StraightenF::cropRotationDegreesChanged{44.95});
  EXPECT_EQ(view.input()->field()->text(), "45.0");  // one fraction digit
  view.input()->stepUp()->click();                    // 45.05
  // The step adds 0.1 to the stored 44.95, and the 45.05 is cut to 45.
  EXPECT_DOUBLE_EQ(rotationOf(store.state()), std::numbers::pi / 4);
  store.send(StraightenF::cropRotationDegreesChanged{12.34});
  EXPECT_EQ(view.input()->field()->text(), "12.3");
  view.input()->stepDown()->click();
  // The step starts from the stored 12.34 and not from the 12.3 on show, which would give 12.2.
  EXPECT_NEAR(rotationOf(store.state()) * 180 / std::numbers::pi, 12.24, 1e-9);
}

// A typed angle ends with Return in the field, even where the window has a
// shortcut on Return: the field takes the key and the angle is applied.
TEST_F(StraightenViewTest, ReturnInTheFieldAppliesTheAngleBeforeAWindowShortcut) {
  // Declared before the window, so it is destroyed after the window and the view inside it, which
  // uses the store.
  Store<StraightenF> store(StraightenF::State{modelWithSizes()});
  QWidget window;
  int shortcuts = 0;
  auto* returnKey = new QAction(&window);
  returnKey->setShortcut(QKeySequence(Qt::Key_Return));
  QObject::connect(returnKey, &QAction::triggered, [&] { ++shortcuts; });
  window.addAction(returnKey);
  auto* view = new StraightenModeToolView(store.view(), &window);
  window.resize(500, 40);
  window.show();
  window.activateWindow();
  // Focus and window shortcuts work in an active window; without one, a shortcut count of 0 would
  // prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QLineEdit* field = view->input()->field();
  field->setFocus();
  // Selected so that the typed 2 replaces the old text instead of joining it.
  field->selectAll();
  QTest::keyClicks(field, "2");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(shortcuts, 0);
  EXPECT_NEAR(rotationOf(store.state()) * 180 / std::numbers::pi, 2, 1e-9);
}

}  // namespace
}  // namespace pelora
