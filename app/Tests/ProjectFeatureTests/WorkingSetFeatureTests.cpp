#include <gtest/gtest.h>

#include <chrono>
#include <any>
#include <atomic>
#include <memory>
#include <stop_token>
#include <string>

#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectFeature/Primary/WorkingSetFeature.h"
#include "ProjectFixture.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "TestSupport/ManualQueue.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using F = WorkingSetFeature;
using Ids = std::vector<std::int64_t>;

std::vector<std::string> collectionLog(const LogCapture& log, std::string_view prefix) {
  std::vector<std::string> lines;
  for (const auto& message : log.messages("PhotoEditor", "Collection"))
    if (message.starts_with(prefix)) lines.push_back(message);
  return lines;
}

// A project of five photos; the stored configuration shows three of them
// (two stars or more). Observed queries re-fetch on `background`; the test's
// own writes run it, so their results are on the main queue afterwards.
class WorkingSetFeatureTest : public ::testing::Test {
 protected:
  WorkingSetFeatureTest() : project(background.poster()) {
    const auto root = project.folder("file:///media/Disk/");
    for (int rating : {1, 2, 3, 4, 0}) photos.push_back(project.photo({project.file(root, "p.jpg")}, rating));
    setRatingFilter(RatingFilter::atLeast(Rating::two));
  }

  std::unique_ptr<TestStore<F>> makeStore(std::function<void(DependencyValues&)> prepare = {}) {
    return project.run([&] {
      F::State state(1, loading, navSession.map([](const NavSession& s) { return s.mode(); }));
      return std::make_unique<TestStore<F>>(std::move(state), F{}, std::move(prepare));
    });
  }

  void change(const std::string& sql) {
    project.sql(sql);
    background.runAll();
  }
  void setRatingFilter(const RatingFilter& filter) {
    change("UPDATE projects SET ratingFilter = '" + encodeJSON(filter) + "' WHERE id = 1");
  }
  void setSidebar(const SidebarItemID& item) {
    change("UPDATE projects SET sidebarItemId = '" + encodeJSON(item) + "' WHERE id = 1");
  }
  WorkingSetRequest::Value fetched() {
    return project.database.read([](Connection& c) { return WorkingSetRequest{.projectId = 1}.fetch(c); });
  }
  Ids tables() { return project.ids("SELECT projectItemId FROM itemSet ORDER BY position"); }
  std::string builtFor() {
    return project.database.read(
        [](Connection& c) { return *c.fetchOne<std::string>("SELECT sidebarItemId FROM itemSetContext"); });
  }

  testing::ManualQueue background;
  testing::ProjectFixture project;
  Ids photos;
  Shared<bool> loading = project.run([] { return Shared<bool>(true); });
  Shared<NavSession> navSession = project.run([] { return Shared<NavSession>(NavSession()); });
  LogCapture log;
};

TEST_F(WorkingSetFeatureTest, TheTaskLoadsRebuildsOnceAndClearsTheFlag) {
  auto store = makeStore();
  store->send(F::task{}, [&](F::State& s) {
    s.items.expectValue(fetched());
    s.workingSetIds.expectValue({photos[1], photos[2], photos[3]});
    s.workingSetSelection.expectValue(
        project.database.read([](Connection& c) { return WorkingSetSelection{}.fetch(c); }));
  });
  store->receive(F::didCompleteFirstLoad{}, [](F::State& s) { s.isLoadingWorkingSet.set(false); });
  EXPECT_EQ(tables(), (Ids{photos[1], photos[2], photos[3]}));
  EXPECT_EQ(collectionLog(log, ""), (std::vector<std::string>{"Initial load: items: 3 of 5"}));
  EXPECT_FALSE(loading.get());

  // The value the first rebuild used is not rebuilt again.
  store->advance(1s);
  EXPECT_TRUE(collectionLog(log, "Observer:").empty());
  store->skipInFlightEffects();
}

class WorkingSetLoop : public WorkingSetFeatureTest {
 protected:
  // The task started and its first load received; steps assert what they
  // name, and every `didUpdateWorkingSet` must be received.
  std::unique_ptr<TestStore<F>> started() {
    auto store = makeStore();
    store->setExhaustivity(Exhaustivity::off);
    store->send(F::task{});
    store->receive(F::didCompleteFirstLoad{}, [](F::State& s) { s.isLoadingWorkingSet.set(false); });
    return store;
  }
  std::size_t rebuilds() const { return collectionLog(log, "Observer:").size(); }
};

TEST_F(WorkingSetLoop, ABurstIsRebuiltOncePerIntervalWithItsLastValue) {
  auto store = started();
  setRatingFilter(RatingFilter::all());
  store->receive(F::didUpdateWorkingSet{});  // the first change after a quiet time goes at once
  EXPECT_EQ(rebuilds(), 1u);
  EXPECT_EQ(tables().size(), 5u);

  // Five changes within the interval that the change above opened.
  for (auto rating : {Rating::one, Rating::two, Rating::three, Rating::four, Rating::five}) {
    setRatingFilter(RatingFilter::atLeast(rating));
    store->advance(40ms);
  }
  EXPECT_EQ(rebuilds(), 1u);
  store->advance(50ms);
  store->receive(F::didUpdateWorkingSet{});
  EXPECT_EQ(rebuilds(), 2u);
  EXPECT_TRUE(tables().empty());  // no photo has five stars: the last value was rebuilt
  EXPECT_TRUE(collectionLog(log, "Observer:").back().find("rating=") != std::string::npos);

  store->advance(1s);
  EXPECT_EQ(rebuilds(), 2u);
  store->skipInFlightEffects();
}

TEST_F(WorkingSetLoop, AnEqualValueIsNotRebuilt) {
  auto store = started();
  // A rating change of an ungrouped set that keeps the ids and their order,
  // and a write the request does not read.
  change("UPDATE projectItems SET rating = 4 WHERE id = " + std::to_string(photos[2]));
  change("UPDATE projects SET name = 'Renamed'");
  store->advance(1s);
  EXPECT_EQ(rebuilds(), 0u);

  // Grouped by rating, the same kind of change alters the value.
  setSidebar(SidebarItemID{SidebarItemID::Starred{}});
  store->receive(F::didUpdateWorkingSet{});
  store->advance(1s);
  change("UPDATE projectItems SET rating = 5 WHERE id = " + std::to_string(photos[2]));
  store->advance(1s);
  store->receive(F::didUpdateWorkingSet{});
  EXPECT_EQ(rebuilds(), 2u);
  store->skipInFlightEffects();
}

TEST_F(WorkingSetLoop, AFailingRebuildIsReportedAndTheNextChangeRebuilds) {
  auto store = started();
  project.sql("CREATE TEMP TRIGGER refuse BEFORE INSERT ON itemSet BEGIN SELECT RAISE(ABORT, 'rebuild refused'); END");
  {
    ExpectedIssues issues("rebuild refused");
    setRatingFilter(RatingFilter::all());
    store->advance(1s);
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_EQ(tables().size(), 3u);
  EXPECT_FALSE(loading.get());

  project.sql("DROP TRIGGER refuse");
  setRatingFilter(RatingFilter::exactly(Rating::three));
  store->receive(F::didUpdateWorkingSet{});
  EXPECT_EQ(tables(), (Ids{photos[2]}));
  store->skipInFlightEffects();
}

// The disk holding the tables has no room while `full` holds: every write
// of the tables fails as SQLite fails a write that needs a page it cannot
// have.
class WorkingSetOnAFullDisk : public WorkingSetLoop {
 protected:
  WorkingSetOnAFullDisk() {
    project.database.write([full = full](Connection& c) {
      c.createFunction("diskIsFull", 0, {}, [full](const FunctionArguments&) {
        if (*full) throw DatabaseError(13, "database or disk is full");
        return DatabaseValue();
      });
    });
  }
  void fill() {
    *full = true;
    project.sql("CREATE TEMP TRIGGER IF NOT EXISTS full BEFORE INSERT ON itemSet BEGIN SELECT diskIsFull(); END");
  }
  std::vector<std::string> waits() { return collectionLog(log, "The disk has no room for the working set"); }

  std::shared_ptr<std::atomic<bool>> full = std::make_shared<std::atomic<bool>>(false);
};

// A rebuild the full disk refuses is no fault (nothing is reported): it is
// tried again a pause later, with the same value, while the disk stays
// full, and once there is room the tables hold that value although nothing
// changed in the meantime.
TEST_F(WorkingSetOnAFullDisk, ARefusedRebuildIsTriedAgainWithItsValueOnceThereIsRoom) {
  auto store = started();
  fill();
  setRatingFilter(RatingFilter::all());
  store->advance(1s);
  EXPECT_EQ(rebuilds(), 1u);
  EXPECT_EQ(tables().size(), 3u) << "the tables keep the last value they took";
  EXPECT_EQ(waits().size(), 1u);

  store->advance(F::roomPauses.first);
  EXPECT_EQ(rebuilds(), 2u) << "tried again a pause later";
  store->advance(F::roomPauses.first);
  EXPECT_EQ(rebuilds(), 2u) << "the next pause is longer";
  store->advance(F::roomPauses.first);
  EXPECT_EQ(rebuilds(), 3u);
  EXPECT_EQ(waits().size(), 1u) << "said once while it waits";

  *full = false;
  store->advance(F::roomPauses.longest);
  store->receive(F::didUpdateWorkingSet{});
  EXPECT_EQ(rebuilds(), 4u);
  EXPECT_EQ(tables().size(), 5u);
  EXPECT_EQ(collectionLog(log, "The working set is rebuilt again").size(), 1u);
  store->advance(F::roomPauses.longest * 2);
  EXPECT_EQ(rebuilds(), 4u) << "nothing more once it went through";
  store->skipInFlightEffects();
}

// A project opened on a full disk: its first rebuild, refused, is no fault
// either. The window shows its loading while the disk stays full, and once
// there is room the rebuild is made, with the value of that moment, and the
// loading ends.
TEST_F(WorkingSetOnAFullDisk, AFirstRebuildRefusedIsMadeOnceThereIsRoomAndTheLoadingEnds) {
  fill();
  auto store = makeStore();
  store->setExhaustivity(Exhaustivity::off);
  store->send(F::task{});
  store->advance(F::roomPauses.first * 3);
  EXPECT_TRUE(loading.get());
  EXPECT_EQ(waits().size(), 1u);
  EXPECT_TRUE(tables().empty());

  *full = false;
  setRatingFilter(RatingFilter::all());
  store->advance(F::roomPauses.longest);
  store->receive(F::didCompleteFirstLoad{}, [](F::State& s) { s.isLoadingWorkingSet.set(false); });
  EXPECT_FALSE(loading.get());
  EXPECT_EQ(tables().size(), 5u) << "the value of the moment the disk had room";
  EXPECT_EQ(collectionLog(log, "The working set is rebuilt again").size(), 1u);
  store->advance(F::roomPauses.longest * 2);
  EXPECT_TRUE(collectionLog(log, "Observer:").empty()) << "the value rebuilt first is not rebuilt again";
  store->skipInFlightEffects();
}

// A change while the refused rebuild waits takes its place: the later value
// is rebuilt once, and the one refused never after it.
TEST_F(WorkingSetOnAFullDisk, AChangeWhileARebuildWaitsForRoomTakesItsPlace) {
  auto store = started();
  fill();
  setRatingFilter(RatingFilter::all());
  store->advance(1s);
  EXPECT_EQ(rebuilds(), 1u);
  *full = false;
  setRatingFilter(RatingFilter::exactly(Rating::three));
  store->receive(F::didUpdateWorkingSet{});
  EXPECT_EQ(tables(), (Ids{photos[2]}));
  store->advance(F::roomPauses.longest * 2);
  EXPECT_EQ(rebuilds(), 2u) << "the value refused is not rebuilt after the later one";
  EXPECT_EQ(tables(), (Ids{photos[2]}));
  store->skipInFlightEffects();
}

TEST_F(WorkingSetLoop, TheTablesHoldTheLastValueEvenWhenTheProjectChangedBackAndForthBeforeItsRebuild) {
  // A photo gets two stars, and its value waits for its rebuild; meanwhile
  // the write is undone, and redone only after the rebuild ran. The re-read
  // after the redo equals the value already followed, so nothing more comes:
  // the rebuild must have written that value, not the project as it stood.
  auto store = started();
  const std::string twoStars = "UPDATE projectItems SET rating = 2 WHERE id = " + std::to_string(photos[4]);
  const std::string noStars = "UPDATE projectItems SET rating = 0 WHERE id = " + std::to_string(photos[4]);
  change(twoStars);
  project.sql(noStars);
  store->receive(F::didUpdateWorkingSet{});
  project.sql(twoStars);
  background.runAll();
  store->advance(1s);
  EXPECT_EQ(tables(), *fetched().filteredIds);
  EXPECT_EQ(tables().size(), 4u);
  store->skipInFlightEffects();
}

TEST_F(WorkingSetLoop, AChangeDuringTheFirstRebuildIsRebuiltAfterIt) {
  // Another sidebar item is chosen while the first rebuild runs: its value
  // can land before the loop starts to follow the request.
  project.sql("CREATE TEMP TRIGGER chooseStarred AFTER INSERT ON itemSet "
              "WHEN (SELECT sidebarItemId FROM projects WHERE id = 1) IS NULL "
              "BEGIN UPDATE projects SET sidebarItemId = '{\"starred\":{}}' WHERE id = 1; END");
  auto store = started();
  background.runAll();
  store->advance(1s);
  store->receive(F::didUpdateWorkingSet{});
  EXPECT_EQ(builtFor(), R"({"starred":{}})");
  EXPECT_EQ(tables().size(), 3u);  // the stars of photos 2 to 4
  store->skipInFlightEffects();
}

TEST_F(WorkingSetFeatureTest, AFailingFirstRebuildKeepsTheFlag) {
  project.sql("CREATE TEMP TRIGGER refuse BEFORE INSERT ON itemSet BEGIN SELECT RAISE(ABORT, 'rebuild refused'); END");
  auto store = makeStore();
  store->setExhaustivity(Exhaustivity::off);
  {
    ExpectedIssues issues("rebuild refused");
    store->send(F::task{});
    EXPECT_EQ(issues.matched(), 1);
  }
  store->advance(1s);
  EXPECT_TRUE(loading.get());
  EXPECT_TRUE(collectionLog(log, "").empty());
  store->finish();
}

TEST_F(WorkingSetFeatureTest, CancellingDuringTheLoadSendsNothing) {
  // The work is cancelled while its first rebuild runs.
  std::stop_source source;
  project.database.write([&](Connection& c) {
    c.createFunction("cancelTheTask", 0, {}, [&source](const FunctionArguments&) {
      source.request_stop();
      return DatabaseValue();
    });
    c.execute("CREATE TEMP TRIGGER cancelling AFTER INSERT ON itemSet BEGIN SELECT cancelTheTask(); END");
  });
  std::vector<std::string> sent;
  project.run([&] {
    const F::State state(1, loading, navSession.map([](const NavSession& s) { return s.mode(); }));
    EXPECT_FALSE(F::loadFirst(state, Send<F::Action>([&](std::any action) {
                                 sent.push_back(dumpValue(std::any_cast<F::Action>(action)));
                               }),
                               source.get_token()));
  });
  EXPECT_TRUE(source.stop_requested());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(loading.get());
  EXPECT_TRUE(collectionLog(log, "").empty());
}

TEST_F(WorkingSetFeatureTest, OutsideTestsNoUpdateIsSentButEachRebuildIsLogged) {
  auto store = makeStore([](DependencyValues& values) {
    values.set<ContinuousClockKey>(values.get<ContinuousClockKey>());
    values.set<MainQueueKey>(values.get<MainQueueKey>());
    values.set<SharedReferencesKey>(values.get<SharedReferencesKey>());
    values.setContext(DependencyContext::live);
  });
  store->setExhaustivity(Exhaustivity::off);
  store->send(F::task{});
  store->receive(F::didCompleteFirstLoad{}, [](F::State& s) { s.isLoadingWorkingSet.set(false); });
  setRatingFilter(RatingFilter::all());
  store->advance(1s);
  setSidebar(SidebarItemID{SidebarItemID::Starred{}});
  store->advance(1s);
  const auto lines = collectionLog(log, "Observer:");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], R"(Observer: sidebar={"allPhotos":{}} filter=none grouping=none items=5 of 5 ratings=0)");
  EXPECT_EQ(lines[1],
            R"(Observer: sidebar={"starred":{}} filter=none grouping="byRating" items=4 of 4 ratings=4)");
  EXPECT_EQ(tables().size(), 4u);
  store->skipInFlightEffects();
  // Exhaustive again: a `didUpdateWorkingSet` left unreceived fails here.
  store->setExhaustivity(Exhaustivity::on);
  store->finish();
}

TEST(WorkingSetValuesAfterTheFirstRebuild, OnlyAFirstValueEqualToTheRebuiltOneIsPassedOver) {
  using Value = WorkingSetRequest::Value;
  const Value a{ProjectFilterQuery{.projectId = 1}, {1, 2}, {}, 2};
  const Value b{ProjectFilterQuery{.projectId = 1, .sidebarItemId = SidebarItemID{SidebarItemID::Starred{}}}, {2}, {}, 1};
  struct Case {
    std::vector<Value> changes;
    std::vector<Value> expected;
  };
  const std::vector<Case> cases{
      {{a, b}, {b}},        // the rebuilt value, then a change
      {{b, a}, {b, a}},     // a change landed before the stream started
      {{b}, {b}},
      {{}, {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto stream = F::valuesAfter(AsyncStream<Value>::of(cases[i].changes), a);
    std::vector<Value> seen;
    while (auto value = stream.next()) seen.push_back(*value);
    EXPECT_EQ(seen, cases[i].expected) << "case " << i;
  }
}

}  // namespace
}  // namespace pelora
