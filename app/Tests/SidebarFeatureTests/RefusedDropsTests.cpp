// Photos dropped on a rating row while the project's database refuses
// writes for the moment (its disk full, another connection's lock): the
// drop waits, says so, and is written once the refusal ends.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../ProjectFeatureTests/ProjectFixture.h"
#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SidebarFeature/SidebarFeature.h"
#include "SQLiteUndo/UndoEngine.h"
#include "TestSupport/ManualQueue.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using F = SidebarFeature;
using Ids = std::vector<std::int64_t>;
using Kind = testing::RefusedProjectWrites::Kind;

// Pauses between 20 and 80 ms let a refused write be tried again several times within a test that
// sleeps for a fraction of a second.
constexpr RefusedSteps::Pauses kShortPauses{.forRoom = 20ms, .longestForRoom = 80ms, .forLock = 20ms,
                                            .longestForLock = 80ms};

ProjectItemsDropAction dropped(const Ids& ids) {
  return ProjectItemsDropAction::drop({DraggedProjectItems{UUID::random(), ids}});
}
ProjectItemsDropDestination photos(const Ids& ids) {
  return {ProjectItemsDropDestination::projectItems{dropped(ids)}};
}

// The parameter is the way in which the database refuses writes; the same cases run for each.
class RefusedDrop : public ::testing::TestWithParam<Kind> {};

// Each case drops photos during a refusal, sees the step wait without touching the ratings, ends
// the refusal and then expects the ratings and a named undo step.
TEST_P(RefusedDrop, WaitsWhileRefusedAndIsWrittenOnceTheRefusalEnds) {
  // Not every machine can produce each refusal, so the test is skipped with the reason instead of
  // failing.
  if (const auto why = testing::RefusedProjectWrites::unavailable(GetParam())) GTEST_SKIP() << *why;
  struct Case {
    const char* name;
    std::function<F::Action(const Ids&)> action;
    Ids after;
    std::string step;
  };
  // The four rows treat the ratings 0, -1, 3 differently. Starred raises those below one star to
  // one, a rating row and Rejected overwrite all three, and All Photos lifts only the rejected
  // photo to 0, under the step name Keep.
  const std::vector<Case> cases = {
      {"Starred", [](const Ids& ids) { return F::Action(F::starred{StarredFeature::dropDestination{photos(ids)}}); },
       {1, 1, 3}, "Add to Starred"},
      {"a rating row",
       [](const Ids& ids) {
         return F::Action(F::starred{StarredFeature::ratingDropDestination{Rating::four, photos(ids)}});
       },
       {4, 4, 4}, "Set \u2605\u2605\u2605\u2605"},
      {"Rejected", [](const Ids& ids) { return F::Action(F::rejected{RejectedFeature::dropDestination{photos(ids)}}); },
       {-1, -1, -1}, "Add to Rejected"},
      {"All Photos",
       [](const Ids& ids) {
         return F::Action(F::allPhotos{AllPhotosFeature::dropDestination{
             {AllPhotosFeature::DropDestination::projectItems{dropped(ids)}}}});
       },
       {0, 0, 3}, "Keep"},
  };
  const Ids before{0, -1, 3};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the project because it provides the database path; the project is then
    // destroyed first, while the refusal still exists.
    testing::RefusedProjectWrites refusal(GetParam());
    testing::ManualQueue background;
    // Takes the short pauses and sends background work to the manual queue, which runs when the
    // test says so.
    testing::ProjectFixture project(refusal.databasePath(), 20ms, kShortPauses, background.poster());
    // Order matters: the queued background work runs first, then the main scheduler advances and
    // hands its results to the store.
    const auto deliver = [&] {
      background.runAll();
      project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
    };
    const auto ratings = [&] { return project.ids("SELECT rating FROM projectItems ORDER BY id"); };
    Ids ids;
    for (std::size_t i = 0; i < before.size(); ++i)
      ids.push_back(project.photo({project.asset("asset-" + std::to_string(i))}, before[i]));
    auto store = project.run([&] {
      auto made = std::make_unique<TestStore<F>>(F::State(
          1, Shared<NavSession>(NavSession(ProjectMode::grid)), Shared<AppWindow>(AppWindow{}),
          Shared<std::optional<TargetedDropAction>>(std::optional<TargetedDropAction>())));
      // The test judges by the waiting steps, the ratings and the undo stack, so state changes in
      // the store need not be asserted.
      made->setExhaustivity(Exhaustivity::off);
      return made;
    });
    deliver();
    const UndoEngine engine = project.run([] { return dependency<UndoEngine>(); });

    // Begins after the photos are stored and the store is set up, since those writes would be
    // refused as well.
    refusal.begin(project.database);
    store->send(c.action(ids));
    // The step's name and the reason must both match: no room for the full disk, locked for the
    // other connection.
    const WaitingSteps waiting{{c.step}, GetParam() == Kind::fullDisk ? WriteRefusal::noRoom : WriteRefusal::locked};
    // A generous limit that a passing run does not use up. It ends the loop if the step never
    // waits, and the assertion after it then reports the failure.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (engine.waitingSteps() != waiting && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    ASSERT_EQ(engine.waitingSteps(), waiting) << "the drop waits, and says why";
    // Longer than the longest pause of 80 ms, so at least one further attempt falls into this
    // sleep.
    std::this_thread::sleep_for(100ms);  // tried again, and refused again
    EXPECT_EQ(ratings(), before) << "nothing is written while refused";
    EXPECT_EQ(engine.waitingSteps(), waiting) << "nor given up";

    refusal.end();
    // The write happens on a later attempt, not at the moment the refusal ends, so the ratings are
    // read only once no step waits.
    ASSERT_TRUE(testing::waitUntilNoStepWaits(project.values));
    EXPECT_EQ(ratings(), c.after) << "written once the refusal ends";
    EXPECT_EQ(engine.waitingSteps(), std::nullopt);
    const auto steps = project.run([] { return dependency<UndoStack>().currentState().undo; });
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), c.step);
    deliver();
    store->finish();
  }
}

// The generator below names the two runs, so a failure shows which refusal it came from instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusedDrop, ::testing::Values(Kind::fullDisk, Kind::anotherConnectionsLock),
                         [](const auto& info) {
                           return info.param == Kind::fullDisk ? std::string("FullDisk")
                                                               : std::string("AnotherConnectionsLock");
                         });

}  // namespace
}  // namespace pelora
