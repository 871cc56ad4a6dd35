/*
 * Checks sorting at two levels: a state built straight from a NavConfig, and a store whose actions
 * write to the projects row. The store tests send an action and then read the column and the undo
 * names back, so they judge what was stored and not only what the state shows.
 */
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "FiltersFeature/SortFeature.h"
#include "FiltersFixture.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using SortF = SortFeature;
using S = SidebarItemID;

// The item, stored and invert fields go into the NavConfig; shown, shownInvert, fixed and help are
// what the state must derive from them.
struct SortShownCase {
  const char* name;
  std::optional<S> item;
  std::optional<WorkingSetSort> stored;
  bool invert;
  WorkingSetSort shown;
  bool shownInvert;
  bool fixed;
  const char* help;
};

TEST(SortState, ShowsTheOrderInEffectAndExplainsAFixedOne) {
  const std::vector<SortShownCase> cases = {
      {"nothing stored", std::nullopt, std::nullopt, false, WorkingSetSort::originalDateTime, false, false,
       "Sort by: Capture Time"},
      {"rating, reversed", S::allPhotos(), WorkingSetSort::rating, true, WorkingSetSort::rating, true, false,
       "Sort by: Rating (Reversed)"},
      {"Last Added fixes import order, not reversed", S::lastImport(), WorkingSetSort::rating, true,
       WorkingSetSort::importOrder, false, true, "Sort by is fixed on this view"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NavConfig config;
    config.sidebarItemId = c.item;
    config.sortOrder = c.stored;
    config.sortInvert = c.invert;
    // In the third row rating and reversed are stored, yet the state shows importOrder unreversed,
    // because the last import item overrides both.
    const SortF::State state{SharedFetch<NavConfig>(config)};
    EXPECT_EQ(state.sortOrder(), c.shown);
    EXPECT_EQ(state.sortInvert(), c.shownInvert);
    EXPECT_EQ(state.isFixed(), c.fixed);
    EXPECT_EQ(state.helpText(), c.help);
  }
}

class SortTest : public ::testing::Test {
 protected:
  std::unique_ptr<TestStore<SortF>> makeStore() {
    auto store = project.run([&] {
      SharedFetch<NavConfig> config(NavConfig{});
      return std::make_unique<TestStore<SortF>>(SortF::State(config));
    });
    store->setExhaustivity(Exhaustivity::off);
    return store;
  }
  testing::FiltersFixture project;
};

TEST_F(SortTest, EachChoiceIsAStepThatUndoRestores) {
  // Filtering starts switched off so that the last check can tell whether sorting touched it.
  project.store("isFilteringDisabled = 1");
  auto store = makeStore();
  store->send(SortF::sortOrderChanged{WorkingSetSort::originalFileName});
  EXPECT_EQ(project.column("sortOrder"), "originalFileName");
  EXPECT_EQ(project.undoNames().front(), "Sort Photos");
  project.run([&] { project.manager->undo(); });
  EXPECT_EQ(project.column("sortOrder"), std::nullopt);

  store->send(SortF::sortInvertChanged{true});
  EXPECT_EQ(project.column("sortInvert"), "1");
  EXPECT_EQ(project.undoNames(), (std::vector<std::string>{"Reverse Sort Order"}));
  // The same value again is written, but a write that changes nothing
  // leaves the undo engine nothing to record.
  store->send(SortF::sortInvertChanged{true});
  // Both waits must come before the check: an undo step from a write still under way would
  // otherwise be missed.
  store->finish();
  project.waitForWrites();
  EXPECT_EQ(project.undoNames(), (std::vector<std::string>{"Reverse Sort Order"}));
  EXPECT_EQ(project.column("isFilteringDisabled"), "1") << "sorting does not switch filtering on";
}

TEST_F(SortTest, AFailingWriteIsReportedAndChangesNothing) {
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto store = makeStore();
  // The text matches the message the trigger raises, and the object must still be alive when the
  // failed write is reported.
  ExpectedIssues issues("refused");
  store->send(SortF::sortOrderChanged{WorkingSetSort::rating});
  store->finish();
  project.waitForWrites();
  EXPECT_EQ(issues.matched(), 1);
  EXPECT_EQ(project.column("sortOrder"), std::nullopt);
  EXPECT_TRUE(project.undoNames().empty());
}

}  // namespace
}  // namespace pelora
