/*
 * Checks that a window's grid, working set and filter states all work on the same shared values.
 * The fixture owns those values as Shared handles, and each state is built from them, so a test
 * can write through a handle and read through a child, or the reverse. One test sends child
 * actions through a TestStore and watches the session; the other loads the working set from the
 * project database and reads the filter counts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FeatureStoreTesting/TestStore.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFixture.h"
#include "TestSupport/ManualQueue.h"

namespace pelora {
namespace {

using F = ManyFeature;

class ManyFeatureTest : public ::testing::Test {
 protected:
  ManyFeatureTest() : project(background.poster()) {}

  F::State makeState() {
    return project.run([&] {
      return F::State(1, SharedReader<NavConfig>::constant(NavConfig()), canvasColor, columns, gridMode,
                      SharedReader<std::int64_t>::constant(7), navSession, loading);
    });
  }

  // Must stay declared before project: members are built in declaration order, and project's
  // initializer takes this queue's poster.
  testing::ManualQueue background;
  testing::ProjectFixture project;
  Shared<NavSession> navSession = project.run([] { return Shared<NavSession>(NavSession()); });
  // This, gridMode and loading start at values other than those the sharing test sets later, so
  // its checks cannot pass on the initial ones.
  Shared<CanvasColor> canvasColor = project.run([] { return Shared<CanvasColor>(CanvasColor::middleGray); });
  Shared<PhotoGridColumns> columns = project.run([] { return Shared<PhotoGridColumns>(PhotoGridColumns()); });
  Shared<PhotoGridMode> gridMode = project.run([] { return Shared<PhotoGridMode>(PhotoGridMode::extended); });
  Shared<bool> loading = project.run([] { return Shared<bool>(true); });
};

TEST_F(ManyFeatureTest, ADoubleClickOpensSingleModeWithoutAWayBackToCrop) {
  navSession.withLock([](NavSession& s) {
    s.setMode(ProjectMode::develop);
    s.enterCrop();
  });
  ASSERT_EQ(navSession.get().previousModeForCrop(), ProjectMode::develop);
  auto state = makeState();
  auto store = project.run([&] { return std::make_unique<TestStore<F>>(std::move(state)); });
  // The closure applies the expected change; the sends below have none, so they expect the state
  // to stay as it was.
  store->send(F::grid{PhotoGridFeature::doubleClick(42)},
              [](F::State& s) { s.navSession.withLock([](NavSession& n) { n.setMode(ProjectMode::single); }); });
  // Compares the whole session with a fresh one, as the mode alone would not reveal a leftover
  // mode to return to from crop.
  EXPECT_EQ(navSession.get(), NavSession(ProjectMode::single));
  EXPECT_EQ(store->state().items.projectMode.get(), ProjectMode::single);

  // Every other action of the children leaves the window as it is.
  using Collection = PhotoGridFeature::CollectionAction;
  store->send(F::grid{PhotoGridFeature::collection{Collection{Collection::copyCommand{}}}});
  store->send(F::grid{PhotoGridFeature::collection{Collection{Collection::dropDestination{
      PhotoGridFeature::DropDestination{PhotoGridFeature::DropDestination::urls{URLsDropAction::isTargeted(true)}}}}}});
  store->send(F::items{WorkingSetFeature::didUpdateWorkingSet{}});
  EXPECT_EQ(navSession.get(), NavSession(ProjectMode::single));
}

TEST_F(ManyFeatureTest, TheChildrenShareTheWindowsValuesAndTheFilterCountsFollowTheWorkingSet) {
  const auto root = project.folder("file:///media/Disk/");
  for (int rating : {1, 3, 4}) project.photo({project.file(root, "p.jpg")}, rating);
  // At least 3 stars: of the ratings 1, 3 and 4, two pass, giving 2 filtered and 3 unfiltered once
  // loaded.
  project.sql("UPDATE projects SET ratingFilter = '{\"atLeast\":{\"_0\":3}}'");
  const auto state = makeState();

  EXPECT_EQ(state.filters.filteredCount.get(), 0);
  EXPECT_EQ(state.filters.unfilteredCount.get(), 0);
  // The constant from makeState, not a count of the three photos stored here.
  EXPECT_EQ(state.filters.projectItemsCount.get(), 7);
  project.run([&] { state.items.items.load(WorkingSetRequest{.projectId = 1}); });
  EXPECT_EQ(state.filters.filteredCount.get(), 2);
  EXPECT_EQ(state.filters.unfilteredCount.get(), 3);

  gridMode.set(PhotoGridMode::regular);
  canvasColor.set(CanvasColor::black);
  EXPECT_EQ(state.grid.gridMode.get(), PhotoGridMode::regular);
  EXPECT_EQ(state.grid.canvasColor.get(), CanvasColor::black);
  // Tests identity, since an equal but separate session would miss later changes.
  EXPECT_TRUE(state.filters.navSession.isSameReference(navSession));
  loading.set(false);
  EXPECT_FALSE(state.items.isLoadingWorkingSet.get());
}

}  // namespace
}  // namespace pelora
