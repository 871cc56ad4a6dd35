/*
 * Tests the slider tools, where typed or dragged warp values go into the shared geometry model as
 * actions. The first test uses a TestStore for the stored values and the reset; the second works
 * the real view through its preset menu, a label's double click and the reset button. Both read
 * the warp back from the store after a change.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include "CropEditorFeature/Modes/SlidersModeFeature.h"
#include "CropEditorFeature/Modes/SlidersModeViews.h"
#include "EditorControls/LabelInput.h"
#include "EditorControls/RangedSliderControl.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreTesting/TestStore.h"
#include "PeloraStyles/ChicletButtons.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using SlidersF = SlidersModeFeature;

TEST(SlidersMode, ValuesAreStoredAsTheyComeAndResetKeepsTheGuides) {
  GeometryEditorModel model;
  // Moved before the reset, so that the last check can tell whether the reset left the guides
  // alone.
  model.perspectiveModel().setQuadPoint({-90, -90}, 0);
  TestStore<SlidersF> store(SlidersF::State{Shared<GeometryEditorModel>(model)});
  store.setExhaustivity(Exhaustivity::off);
  store.send(SlidersF::warpShearChanged{0.25});  // beyond the guide solve's ±0.2, kept
  store.send(SlidersF::warpDesqueezeChanged{1.33});
  store.send(SlidersF::warpLensShiftVChanged{-12});
  store.send(SlidersF::warpLensShiftHChanged{std::nan("")});  // not a number: ignored
  const auto warp = [&] { return store.state().geometryModel.get().perspective(); };
  // The order is desqueeze, vertical shift, horizontal shift, shear. The third is 0 because the
  // NaN was dropped.
  EXPECT_EQ(warp(), (PerspectiveWarpSettings{1.33, -12, 0, 0.25}));
  store.send(SlidersF::resetButtonTapped{});
  EXPECT_EQ(warp(), PerspectiveWarpSettings::identity());
  EXPECT_TRUE(store.state().geometryModel.get().perspectiveModel().hasMovedQuadPoints());
}

class SlidersViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
};

TEST_F(SlidersViewTest, PresetsDoubleClicksAndTheResetButton) {
  Store<SlidersF> store(SlidersF::State{Shared<GeometryEditorModel>(GeometryEditorModel())});
  SlidersModeToolView view(store.view());
  const auto warp = [&] { return store.state().geometryModel.get().perspective(); };
  EXPECT_FALSE(view.resetButton()->isEnabled());
  view.adjustSize();
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    view.grab().save(QString::fromStdString((*grabs / "sliders-tools.png").string()));

  QAction* preset = nullptr;
  // Menu entries are found by their text, which relies on a locale with a decimal point.
  for (QAction* action : view.desqueezeMenu()->actions())
    if (action->text() == "1.33") preset = action;
  ASSERT_TRUE(preset);
  preset->trigger();
  EXPECT_EQ(warp().desqueeze, 1.33);
  EXPECT_TRUE(view.resetButton()->isEnabled());

  store.send(SlidersF::warpShearChanged{0.25});
  QWidget* label = view.shear()->labelWidget();
  ASSERT_TRUE(label);
  // Built by hand and sent to the label itself, because the double click on the label is what sets
  // the value back to 0.
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(label, &click);
  EXPECT_EQ(warp().shear, 0);

  EXPECT_EQ(desqueezePresetTitle(1.3), "1.30");
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(desqueezePresetTitle(1.5), "1,50");
  // The default locale belongs to the whole process; left German, it would turn "1.33" into "1,33"
  // for later tests. A failed EXPECT does not end the test, so this line is still reached.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace pelora
