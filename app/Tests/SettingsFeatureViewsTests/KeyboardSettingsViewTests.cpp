/*
 * Clicks the choices of the keyboard settings pane and checks both ways of the binding: a click
 * ends up in the shared setting, and a setting written from outside ends up in the buttons and the
 * key table. The fixture builds a store and a shown view for each test; options are looked up by
 * group and title.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "SettingsFeatureViews/KeyboardSettingsView.h"
#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "SettingsModel/PreferenceKeys.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

class KeyboardSettingsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::application();
    store = std::make_unique<Store<KeyboardSettingsFeature>>(KeyboardSettingsFeature::State{});
    view = std::make_unique<KeyboardSettingsView>(store->view());
    view->resize(700, 600);
    view->show();
  }
  void click(const QString& group, const QString& title) {
    QAbstractButton* button = view->option(group, title);
    // A failed assertion here leaves only click(), not the test that called it.
    ASSERT_NE(button, nullptr) << title.toStdString();
    // Clicks near the left edge, where the indicator and title begin; a button stretched wider
    // than its text may not react to a click at its centre.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
  }
  bool checked(const QString& group, const QString& title) { return view->option(group, title)->isChecked(); }

  std::unique_ptr<Store<KeyboardSettingsFeature>> store;
  std::unique_ptr<KeyboardSettingsView> view;
};

TEST_F(KeyboardSettingsViewTest, NoStoredValuesSelectTheDefaults) {
  EXPECT_TRUE(checked("numberRow", "Stars"));
  EXPECT_TRUE(checked("rating", "Keep current rating"));
  EXPECT_TRUE(checked("look", "Keep current look"));
  EXPECT_FALSE(view->note()->isVisible());
  EXPECT_EQ(view->tableCells(),
            (QStringList{"1 2 3 4 5", "0", "Ctrl 1 2 3 4 5 6 7 8 9",
                         "Ctrl 0"}));
}

TEST_F(KeyboardSettingsViewTest, BothStoresSplitAndShowsTheSplitTableWithItsNote) {
  click("numberRow", "Both");
  EXPECT_EQ(SharedReaderKey::numberRowMode().get(), NumberRowMode::split);
  EXPECT_TRUE(view->note()->isVisible());
  EXPECT_EQ(view->note()->text(), QString::fromUtf8("The \u2018Both\u2019 option benefits from a US-style keyboard layout."));
  EXPECT_EQ(view->tableCells(), (QStringList{"1 2 3 4 5", QString::fromUtf8("` (left of 1)"), "6 7 8 9 0",
                                             QString::fromUtf8("\u2212 (right of 0)")}));
  testing::grab(view.get(), "keyboard-settings-split");

  // Going back to Stars shows that the note leaves again with the split mode.
  click("numberRow", "Stars");
  EXPECT_EQ(SharedReaderKey::numberRowMode().get(), NumberRowMode::preferRatings);
  EXPECT_FALSE(view->note()->isVisible());
}

TEST_F(KeyboardSettingsViewTest, TheRepeatChoicesStoreTheirValues) {
  click("rating", "Change to No Stars");
  EXPECT_TRUE(SharedReaderKey::toggleRatingOnRepeat().get());
  click("look", "Change to Base Look");
  EXPECT_TRUE(SharedReaderKey::toggleLookOnRepeat().get());
  // The reverse choice is clicked after the other one, since a false read without a prior true
  // would also pass if nothing were stored.
  click("look", "Keep current look");
  EXPECT_FALSE(SharedReaderKey::toggleLookOnRepeat().get());
}

TEST_F(KeyboardSettingsViewTest, AValueWrittenElsewhereShowsAtOnce) {
  SharedReaderKey::numberRowMode().set(NumberRowMode::preferLooks);
  SharedReaderKey::toggleRatingOnRepeat().set(true);
  // The store looks at shared writes on its main queue.
  std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run();
  EXPECT_TRUE(checked("numberRow", "Looks"));
  EXPECT_TRUE(checked("rating", "Change to No Stars"));
  // The first row gains Ctrl, compared with the bare 1 2 3 4 5 of the default mode.
  EXPECT_EQ(view->tableCells().front(), "Ctrl 1 2 3 4 5");
}

TEST_F(KeyboardSettingsViewTest, TheDescriptionStaysAtMost400WideInAWideWindow) {
  view->resize(1600, 600);
  QCoreApplication::processEvents();
  EXPECT_LE(view->description()->width(), 400);
  // Maps the centre into the view's coordinates, as a widget's rect starts at its own corner. In a
  // view 1600 wide it has to lie between 760 and 840.
  const int centre = view->description()->mapTo(view.get(), view->description()->rect().center()).x();
  EXPECT_NEAR(centre, view->width() / 2, 40);
}

}  // namespace
}  // namespace pelora
