// A project window's menu items that follow its many-photo area: the
// selection's and the grid's layout, and the filters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>

#include <functional>
#include <memory>
#include <vector>

#include "AppCommand/KeyboardLayoutModel.h"
#include "FeatureStore/Store.h"
#include "ProjectFeature/MainMenu/MainMenu.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectMenusSupport.h"

namespace pelora::projectmenutests {
namespace {

// A window's commands follow its state after each change, without the menu
// being shown: a selection enables the rating items and "Select None"; the
// grid's layout names the metadata item.
TEST(ProjectMenus, ItemsFollowTheWindowsStateAfterEachChange) {
  application();
  // The recorder keeps its list and its pending change behind shared pointers, so a copy held by
  // the store still writes to the list this test reads.
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  QMenuBar bar;
  // The menu object is a temporary, gone after this statement; the items' later updates can't
  // depend on it.
  ProjectFeatureMainMenu{store.view()}.addMenus(&bar, usKeyboard());
  QAction* oneStar = item(submenu(submenu(bar, "Photo"), "Stars"), "★");
  QAction* selectNone = item(submenu(bar, "Edit"), "Select None");
  EXPECT_FALSE(oneStar->isEnabled());
  EXPECT_FALSE(selectNone->isEnabled());

  // The lookup matches the exact title of the moment, and this title changes below, so the pointer
  // is taken once and kept. A second search for "Hide Metadata" would then record a failure and
  // return a placeholder item.
  QAction* metadata = item(submenu(bar, "View"), "Hide Metadata");  // the grid's extended layout
  EXPECT_TRUE(metadata->isEnabled());

  apply(store, recorder, [](F::State& s) {
    // Photo 7 is both shown and selected, and the same value goes to the primary area and to the
    // window, so the two agree.
    const WorkingSet::Value selected({7}, {7}, 7);
    s.primary->workingSet = SharedFetch<WorkingSet::Value>(selected);
    s.workingSet = SharedFetch<WorkingSet::Value>(selected);
    s.primary->manyPhoto->gridMode.withLock([](PhotoGridMode& mode) { mode = PhotoGridMode::regular; });
  });
  EXPECT_TRUE(oneStar->isEnabled());
  EXPECT_TRUE(selectNone->isEnabled());
  EXPECT_EQ(metadata->text(), "Show Metadata");
  oneStar->trigger();
  // The change made through `apply` is itself recorded as a `pasteCommand`, so only the last entry
  // is compared with what the item sent.
  EXPECT_EQ(recorder.sent->back(), F::Action(F::primary{PrimaryFeature::setRatingCommand{Rating::one}}));
}

TEST(ProjectMenus, TheFilterItemsNeedPhotosAndFollowWhetherFilteringIsOn) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  QMenuBar bar;
  ProjectFeatureMainMenu{store.view()}.addMenus(&bar, usKeyboard());
  QAction* toggle = item(submenu(bar, "Organize"), "Show Filters");
  QAction* reset = item(submenu(submenu(bar, "Organize"), "Filter"), "Reset Filters");
  EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  EXPECT_EQ(reset->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F));
  EXPECT_FALSE(toggle->isEnabled());  // no photo in the project
  EXPECT_FALSE(reset->isEnabled());

  struct Case {
    bool isFilteringDisabled;
    QString title;
  };
  // Both cases run on one bar in this order, so the second also checks that the title turns back.
  // "Show Filters" is the title from before any photo too, but with a count of 3 the item is now
  // enabled.
  for (const Case& c : {Case{false, "Hide Filters"}, Case{true, "Show Filters"}}) {
    apply(store, recorder, [&](F::State& s) {
      s.primary->manyPhoto->filters.projectItemsCount = SharedReader<std::int64_t>::constant(3);
      // A fresh value each time, so the flag is all that differs between the cases.
      NavConfig config;
      config.isFilteringDisabled = c.isFilteringDisabled;
      s.primary->manyPhoto->filters.navConfig = SharedFetch<NavConfig>(config);
    });
    EXPECT_EQ(toggle->text(), c.title);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(reset->isEnabled());
  }
  using Many = PrimaryFeature::manyPhoto;
  // The loop ends with filtering disabled, and the rating filter can still be chosen in that
  // state.
  QAction* three = item(submenu(submenu(bar, "Organize"), "Filter"), "★★★");
  EXPECT_TRUE(three->isEnabled());
  three->trigger();
  EXPECT_EQ(recorder.sent->back(), F::Action(F::primary{Many{ManyFeature::filters{
                                       FiltersFeature::ratings{RatingsFeature::ratingButtonTapped{Rating::three}}}}}));
  // The recorder only notes these actions and changes no state for them, so each trigger runs
  // against the state the loop left.
  toggle->trigger();
  EXPECT_EQ(recorder.sent->back(), F::Action(F::primary{Many{ManyFeature::filters{FiltersFeature::toggleVisibleCommand{}}}}));
  reset->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::primary{Many{ManyFeature::filters{FiltersFeature::resetFiltersButtonTapped{}}}}));
}

}  // namespace
}  // namespace pelora::projectmenutests
