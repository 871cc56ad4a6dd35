/*
 * Tests the filter bar as a whole: resetting, showing and hiding, passing actions on to its
 * children, and starting from stored settings. Each test prepares the project row, creates a store
 * over it and a shared NavSession, sends an action and then compares columns, undo names and the
 * session's mode. The row and the session are separate state: undo brings back columns, while the
 * mode is read from the session that test and store share.
 */
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "FiltersFeature/FiltersFeature.h"
#include "FiltersFixture.h"

namespace pelora {
namespace {

using F = FiltersFeature;

class FiltersTest : public ::testing::Test {
 protected:
  std::unique_ptr<TestStore<F>> makeStore(ProjectMode mode) {
    // The test keeps the same shared session that it hands to the state, so a mode set by the
    // reducer can be read here afterwards. Each call replaces it, so the mode has to be checked
    // before the next store is made.
    navSession = project.run([&] { return Shared<NavSession>(NavSession(mode)); });
    auto store = project.run([&] {
      // The state needs three counts, but no test here looks at them, so one constant serves for
      // each.
      auto count = SharedReader<std::int64_t>::constant(3);
      return std::make_unique<TestStore<F>>(F::State(1, navSession, count, count, count));
    });
    store->setExhaustivity(Exhaustivity::off);
    return store;
  }
  // The chip columns in a fixed order: camera, capture date, file type, group, lens. The expected
  // lists depend on it.
  std::vector<std::optional<std::string>> facets() const {
    return {project.column("cameraFilter"), project.column("captureDateFilter"), project.column("fileTypeFilter"),
            project.column("groupFilter"), project.column("lensFilter")};
  }

  testing::FiltersFixture project;
  Shared<NavSession> navSession{NavSession()};
};

TEST_F(FiltersTest, ResetEmptiesTheChipsOnTheBarAndShowsAllPhotosInTheGrid) {
  // Only the camera chip is on. Sidebar item and sort settings are given values too, so that a
  // reset reaching beyond the filters would show.
  project.store(R"(cameraFilter = '[{"make":"A"},{"make":"B"}]', ratingFilter = '{"atLeast":{"_0":2}}',
                   isFilteringDisabled = 1, sidebarItemId = '{"starred":{}}', sortOrder = 'rating', sortInvert = 1)");
  auto store = makeStore(ProjectMode::single);
  store->send(F::resetFiltersButtonTapped{});
  store->finish();
  // Reset keeps a chip that is on and empties it, hence "[]" for the camera; chips that were off
  // stay NULL.
  EXPECT_EQ(facets(), (std::vector<std::optional<std::string>>{"[]", std::nullopt, std::nullopt, std::nullopt,
                                                               std::nullopt}));
  EXPECT_EQ(project.column("ratingFilter"), R"({"all":{}})");
  EXPECT_EQ(project.column("isFilteringDisabled"), "0");
  EXPECT_EQ(project.column("sidebarItemId"), R"({"starred":{}})");
  EXPECT_EQ(project.column("sortOrder"), "rating");
  EXPECT_EQ(project.column("sortInvert"), "1");
  // The whole reset is one step, which is why the single undo below restores both the cameras and
  // the disabled flag.
  EXPECT_EQ(project.undoNames(), std::vector<std::string>{"Reset Filters"});
  EXPECT_EQ(navSession.get().mode(), ProjectMode::grid);

  project.run([&] { project.manager->undo(); });
  EXPECT_EQ(project.column("cameraFilter"), R"([{"make":"A"},{"make":"B"}])");
  EXPECT_EQ(project.column("isFilteringDisabled"), "1");
}

TEST_F(FiltersTest, TheToggleInTheGridIsAStepAndElsewhereOnlyBringsTheGridBack) {
  // A toggle in the grid flips the flag and records a step. From another mode it goes to the grid
  // and makes sure the filters are shown: in develop a stored 1 becomes 0 and a stored 0 stays,
  // without a step either way.
  struct Case {
    const char* name;
    ProjectMode mode;
    bool hidden;
    bool hiddenAfter;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"grid, shown: hide", ProjectMode::grid, false, true, {"Hide Filters"}},
      {"grid, hidden: show", ProjectMode::grid, true, false, {"Show Filters"}},
      {"develop, hidden: shown without a step", ProjectMode::develop, true, false, {}},
      {"develop, shown: nothing written", ProjectMode::develop, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project.store(std::string("isFilteringDisabled = ") + (c.hidden ? "1" : "0"));
    auto store = makeStore(c.mode);
    // Taken after the row is prepared; the cases share one undo stack, so only the growth is
    // compared.
    const auto before = project.undoNames();
    store->send(F::toggleVisibleCommand{});
    store->finish();
    EXPECT_EQ(project.column("isFilteringDisabled"), c.hiddenAfter ? "1" : "0");
    EXPECT_EQ(navSession.get().mode(), ProjectMode::grid);
    auto names = project.undoNames();
    ASSERT_EQ(names.size(), before.size() + c.steps.size());
    if (!c.steps.empty()) {
      EXPECT_EQ(names.front(), c.steps.front());
    }
  }

  project.store("isFilteringDisabled = 0");
  auto store = makeStore(ProjectMode::grid);
  store->send(F::toggleVisibleCommand{});
  // The column is read, and the step undone, before finish is called, so both must be in place as
  // soon as send returns.
  EXPECT_EQ(project.column("isFilteringDisabled"), "1");
  project.run([&] { project.manager->undo(); });
  EXPECT_EQ(project.column("isFilteringDisabled"), "0");
  store->finish();
}

TEST_F(FiltersTest, AChildActionReachesOnlyItsChild) {
  project.store(R"(lensFilter = '[]', isFilteringDisabled = 1)");
  auto store = makeStore(ProjectMode::develop);
  // The action is wrapped twice, once for the bar and once for the lens chip, and must change only
  // lensFilter and the disabled flag. Develop is the starting mode because the bar's own toggle
  // and reset would end in the grid.
  store->send(F::metadata{MetadataFilterFeature::lens{MetadataFilterFeature::LensChip::selectionChanged{{"Wide"}}}});
  store->finish();
  EXPECT_EQ(facets(), (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, std::nullopt,
                                                               std::nullopt, R"(["Wide"])"}));
  EXPECT_EQ(project.column("isFilteringDisabled"), "0");
  EXPECT_EQ(project.undoNames(), std::vector<std::string>{"Filter Lenses"});
  EXPECT_EQ(navSession.get().mode(), ProjectMode::develop) << "the bar's own reducer did not run";

  // No rating is stored, so the new store remembers atLeast, and one press of the operator button
  // turns that into exactly.
  store = makeStore(ProjectMode::develop);
  store->send(F::ratings{RatingsFeature::ratingOperatorButtonTapped{}});
  store->finish();
  EXPECT_EQ(store->state().ratings.lastRatingOperator, RatingOperator::exactly);
  EXPECT_EQ(navSession.get().mode(), ProjectMode::develop);
}

TEST_F(FiltersTest, TheBarAndItsChildrenStartFromTheStoredSettings) {
  project.store(R"(ratingFilter = '{"exactly":{"_0":2}}', fileTypeFilter = '["public.jpeg"]')");
  auto store = makeStore(ProjectMode::grid);
  const auto& state = store->state();
  // With nothing stored the operator would be atLeast, so exactly can only come from the row.
  EXPECT_EQ(state.ratings.lastRatingOperator, RatingOperator::exactly);
  EXPECT_TRUE(state.metadata.fileType.isEnabled());
  EXPECT_TRUE(state.metadata.isAnyChipShown());
  EXPECT_FALSE(state.metadata.camera.isEnabled());
  // The sort child has to start from the same configuration as the bar itself.
  EXPECT_EQ(state.sort.navConfig.get(), state.navConfig.get());
  store->finish();
}

}  // namespace
}  // namespace pelora
