// The panel's writes over a project database with its undo engine: which
// rows they change, how, under which undo name, and the toasts they send.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "IssueReporting/IssueReporting.h"
#include "PanelFixture.h"
#include "PhotoEditorFeature/PhotoEditorPanelWrites.h"
#include "SQLiteUndo/UndoEngine.h"

namespace pelora {
namespace {

namespace writes = photoEditorPanelWrites;
using Event = ToastEvent::ProjectItemEvent;

// The writes report through a completion callback. The helpers here turn each into a blocking
// call: they start the write inside project.run, where dependencies such as the toast client are
// looked up, and then wait on a promise which the callback fulfils. When a helper returns, the
// outcome is known and a test can check rows, toasts and undo steps at once.
class PanelWrites : public testing::PanelFixture {
 protected:
  // The queued write, waited for.
  std::optional<writes::SetLookResult> setLook(std::optional<std::int64_t> lookId, bool toggle,
                                               WorkingSetScope scope = WorkingSetScope::selected) {
    // The callback holds this local by reference, which works because the function does not return
    // before the value is there. The callback has to come exactly once: a second call would throw,
    // and with none the wait would not end. No value means that the write failed; an empty result
    // means that no photo was targeted.
    std::promise<std::optional<writes::SetLookResult>> written;
    project.run([&] {
      writes::setLook(dependency<ToastClient>(), scope, lookId, toggle,
                      [&](const std::optional<writes::SetLookResult>& result) { written.set_value(result); });
    });
    return written.get_future().get();
  }
  bool stepBalance(BalanceID id, const BalanceConfigs& configs, BalanceDirection direction,
                   BalanceModifier modifier = BalanceModifier::normal) {
    // True covers a step that had no photo to change or was already at its bound, not only one
    // that moved a value.
    std::promise<bool> written;
    project.run([&] {
      writes::stepBalance(WorkingSetScope::selected, id, configs, direction, modifier,
                          [&](bool stored) { written.set_value(stored); });
    });
    return written.get_future().get();
  }
  std::optional<std::set<std::int64_t>> reset(const EditingScopes& scopes, WorkingSetScope scope) {
    // The set holds the photos that were reset and is empty when the scope targets none.
    std::promise<std::optional<std::set<std::int64_t>>> written;
    project.run([&] {
      writes::resetAdjustments(dependency<ToastClient>(), scopes, scope,
                               [&](const std::optional<std::set<std::int64_t>>& ids) { written.set_value(ids); });
    });
    return written.get_future().get();
  }
  void stepExposure(BalanceDirection direction, BalanceModifier modifier = BalanceModifier::normal) {
    BalanceConfigs configs;
    // A normal step moves exposure by 0.5 here, so 0.5 goes to 1.0.
    configs.exposure = {0.5, 0.5, 2.0};
    EXPECT_TRUE(stepBalance(BalanceID::exposure, configs, direction, modifier));
  }
  static ToastEvent lookToast(const std::vector<std::int64_t>& ids, std::int64_t look, const std::string& name) {
    return ToastEvent::projectItem({ids.begin(), ids.end()}, Event{Event::SetLook{look, name}});
  }
};

// With the toggle, one look applied to photos that all carry it takes it
// away from all; applied where one photo differs it goes onto all.
TEST_F(PanelWrites, ToggleTakesTheLookAwayOnlyWhenEveryTargetedPhotoCarriesIt) {
  const auto ids = photos(3);
  const auto portrait = look("Portrait");
  const auto other = look("Other");
  select(ids, ids);
  for (auto id : ids) setColumn(id, "lookId", std::to_string(portrait));
  // One photo of the three carries another look, so the first call has to apply Portrait in spite
  // of the toggle.
  setColumn(ids[1], "lookId", std::to_string(other));

  auto result = setLook(portrait, true);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (writes::SetLookResult{{ids.begin(), ids.end()}, portrait, "Portrait"}));
  for (auto id : ids) EXPECT_EQ(column(id, "lookId"), std::to_string(portrait));
  // Taking the toasts also empties the list, so the next check sees those of the second write
  // alone.
  EXPECT_EQ(project.takeToasts(), (std::vector{lookToast(ids, portrait, "Portrait")}));

  // The same call as before, but now all three photos carry Portrait, so it is taken away. The
  // result then holds no look, and the toast is the one for the default look.
  result = setLook(portrait, true);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->lookId, std::nullopt);
  for (auto id : ids) EXPECT_EQ(column(id, "lookId"), "NULL");
  EXPECT_EQ(project.takeToasts(), (std::vector{ToastEvent::projectItem({ids.begin(), ids.end()},
                                                                       Event{Event::SetDefaultLook{}})}));
}

// Any edit of a targeted photo counts, not only its current one.
TEST_F(PanelWrites, AnOlderEditWithAnotherLookKeepsTheToggleFromRemovingIt) {
  const auto ids = photos(1);
  const auto portrait = look("Portrait");
  select(ids, ids);
  setColumn(ids[0], "lookId", std::to_string(portrait));
  // The added edit has no look, so the photo's edits don't all carry Portrait and the toggle
  // applies it instead of removing it. The current edit, the one column() reads, therefore keeps
  // the look.
  project.sql("INSERT INTO projectEdits (dataVersion, projectImageId, status) "
              "SELECT 4, primaryImageId, 'previous' FROM projectItems");
  setLook(portrait, true);
  EXPECT_EQ(column(ids[0], "lookId"), std::to_string(portrait));
}

TEST_F(PanelWrites, ANamelessLookIsToastedAsLookAndTheBaseLookIsNeverToggledOn) {
  const auto ids = photos(2);
  const auto nameless = look(std::nullopt);
  select(ids, ids);
  setLook(nameless, false);
  // The look's name is NULL in the table, so the toast falls back to a fixed word.
  EXPECT_EQ(project.takeToasts(), (std::vector{lookToast(ids, nameless, "Look")}));

  setLook(std::nullopt, true);
  for (auto id : ids) EXPECT_EQ(column(id, "lookId"), "NULL");
  // Now every photo already has the base look, the condition under which a real look would be
  // toggled away. The rows must stay as they are.
  setLook(std::nullopt, true);
  for (auto id : ids) EXPECT_EQ(column(id, "lookId"), "NULL");
}

// Applying the look the photos carry rewrites them all the same: their own
// formation goes, the stamp is fresh, and the toast comes again.
TEST_F(PanelWrites, ReapplyingALookStillClearsTheFormationsAndStamps) {
  const auto ids = photos(2);
  const auto portrait = look("Portrait");
  select(ids, ids);
  for (auto id : ids) {
    setColumn(id, "lookId", std::to_string(portrait));
    // The outer quotes are SQL's and the inner ones belong to the stored JSON string, which is why
    // the check after the undo expects them in the column.
    setColumn(id, "editsFormationType", "'\"libRAW\"'");
  }
  setLook(portrait, false);
  for (auto id : ids) {
    EXPECT_EQ(column(id, "lookId"), std::to_string(portrait));
    EXPECT_EQ(column(id, "editsFormationType"), "NULL");
    // The fixture's generator gives its first stamp as 101, so a rewritten row cannot come out
    // with 7 again.
    EXPECT_NE(column(id, "editVersion"), "7");
  }
  EXPECT_EQ(project.takeToasts().size(), 1u);
  expectOneStep("Set Look");
  // The undo inside expectOneStep has to bring back the formation that the write cleared, not just
  // the look.
  for (auto id : ids) EXPECT_EQ(column(id, "editsFormationType"), "\"libRAW\"");
}

TEST_F(PanelWrites, AnEmptyScopeChangesNoRowAndShowsNoToast) {
  const auto ids = photos(2);
  const auto portrait = look("Portrait");
  select(ids, {});
  // An empty result and not a missing one: having nothing to write does not count as a failure.
  EXPECT_EQ(setLook(portrait, false), writes::SetLookResult{});
  stepExposure(BalanceDirection::up);
  EXPECT_EQ(reset(EditingScope::balanceScopes(), WorkingSetScope::selected), std::set<std::int64_t>{});
  EXPECT_TRUE(project.takeToasts().empty());
  // The stamps show that no row was touched, not even with the values it already had.
  for (auto id : ids) EXPECT_EQ(column(id, "editVersion"), "7");
}

// Only the targeted photos: the primary one outside the grid, the
// selection in it.
TEST_F(PanelWrites, ThePrimaryScopeReachesOnlyThePrimaryPhoto) {
  const auto ids = photos(3);
  const auto portrait = look("Portrait");
  // The three photos differ in role: the first is just shown, the second is selected and primary,
  // the third is only selected. A write that used the selection would reach the third as well.
  select(ids, {ids[1], ids[2]});
  setLook(portrait, false, WorkingSetScope::primary);
  EXPECT_EQ(column(ids[0], "lookId"), "NULL");
  EXPECT_EQ(column(ids[1], "lookId"), std::to_string(portrait));
  EXPECT_EQ(column(ids[2], "lookId"), "NULL");
}

TEST_F(PanelWrites, AStepAtItsBoundStaysThereWithAFreshStampAsOneStep) {
  const auto ids = photos(1);
  select(ids, ids);
  // This is the upper bound of exposure, so even a large step up leaves the value where it is.
  setColumn(ids[0], "balanceExposure", "6.0");
  stepExposure(BalanceDirection::up, BalanceModifier::large);
  EXPECT_EQ(column(ids[0], "balanceExposure"), "6.0");
  // The row is written all the same, and that is why there is a step to undo below.
  EXPECT_NE(column(ids[0], "editVersion"), "7");
  EXPECT_TRUE(project.takeToasts().empty());
  expectOneStep("Step Balance");
  // With the exposure unchanged, the stamp going back to 7 is what shows that the undo restored
  // the row.
  EXPECT_EQ(column(ids[0], "editVersion"), "7");
}

// A value pasted onto a photo without balance context still steps.
TEST_F(PanelWrites, ARowWithoutContextStepsItsExposureAndKeepsItsTemperature) {
  const auto ids = photos(1);
  select(ids, ids);
  setColumn(ids[0], "balanceExposure", "0.5");
  setColumn(ids[0], "balanceTemperature", "5200.0");
  // Exposure needs no context to step: 0.5 plus 0.5 gives 1.0.
  stepExposure(BalanceDirection::up);
  EXPECT_EQ(column(ids[0], "balanceExposure"), "1.0");
  // Temperature does need it, so the step up leaves 5200.0 as it was.
  stepBalance(BalanceID::temperature, BalanceConfigs::defaultValue(), BalanceDirection::up);
  EXPECT_EQ(column(ids[0], "balanceTemperature"), "5200.0");
}

TEST_F(PanelWrites, AResetOfOneAdjustmentResetsItAloneAndNamesItsScope) {
  const auto ids = photos(3);
  select(ids, ids);
  for (auto id : ids) {
    setColumn(id, "balanceExposure", "0.5");
    // A second adjustment next to the one being reset. It would be cleared too if the reset
    // widened to all balance scopes.
    setColumn(id, "balanceContrast", "1.5");
  }
  const EditingScopes exposure{EditingScope::balance(BalanceID::exposure)};
  EXPECT_EQ(reset(exposure, WorkingSetScope::selected), (std::set<std::int64_t>{ids.begin(), ids.end()}));
  for (auto id : ids) {
    EXPECT_EQ(column(id, "balanceExposure"), "NULL");
    EXPECT_EQ(column(id, "balanceContrast"), "1.5");
  }
  // The toast names the scope that was asked for, so it can say which adjustment was reset.
  EXPECT_EQ(project.takeToasts(),
            (std::vector{ToastEvent::projectItem({ids.begin(), ids.end()}, Event{Event::ResetAdjustments{exposure}})}));
  expectOneStep("Reset Adjustments");
  // Checked after the undo, which has to bring the old exposure back.
  EXPECT_EQ(column(ids[0], "balanceExposure"), "0.5");
}

TEST_F(PanelWrites, AFailingWriteIsReportedOnceRolledBackAndShowsNoToast) {
  const auto ids = photos(2);
  const auto portrait = look("Portrait");
  select(ids, ids);
  // Refuses any update that sets the look, and nothing else, so the fixture's rows could be
  // written before it and can still be read after it.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE OF lookId ON projectEdits BEGIN SELECT RAISE(ABORT, 'refused'); END");
  {
    // The braces limit this expectation to the one write that is meant to fail.
    ExpectedIssues issues("Set Look failed");
    // No value at all, in contrast to the empty result of a write that targets no photo.
    EXPECT_EQ(setLook(portrait, false), std::nullopt);
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_TRUE(project.takeToasts().empty());
  EXPECT_FALSE(project.manager->canUndo());
  // The stamp is written along with the look, so a 7 here shows that nothing of the write stayed
  // behind.
  for (auto id : ids) EXPECT_EQ(column(id, "editVersion"), "7");
}

// More photos than one statement takes bound variables (lowered here from
// SQLite's 32766 so the fixture stays small): the look still reaches them
// all, in one step, named in one toast.
TEST_F(PanelWrites, SetLookReachesMorePhotosThanOneStatementTakesVariables) {
  constexpr int count = 700;
  // The recursive query counts from 1 to 700 and adds one import item for each number. The project
  // items and images reuse those ids, so every photo's primary image has the photo's own id. A few
  // statements replace 700 calls of the fixture's photo helper.
  project.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
              ") INSERT INTO importItems (importBatchId, contentType) SELECT 1, 'public.jpeg' FROM n;"
              "INSERT INTO projectItems (id, projectId) SELECT id, 1 FROM importItems;"
              "INSERT INTO projectImages (id, importItemId, projectItemId) SELECT id, id, id FROM importItems;"
              "UPDATE projectItems SET primaryImageId = id;"
              "INSERT INTO projectEdits (dataVersion, projectImageId, status) SELECT 4, id, 'current' FROM projectImages;");
  const auto ids = project.ids("SELECT id FROM projectItems ORDER BY id");
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(count));
  const auto portrait = look("Portrait");
  select(ids, ids);
  // SQLite keeps this limit for each connection, so it is set through a write, on the connection
  // that writes. 600 is below the 700 photos: a statement binding all ids at once would fail. The
  // selection is stored before the limit is lowered.
  project.database.write([](Connection& c) { sqlite3_limit(c.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 600); });
  setLook(portrait, false);
  EXPECT_EQ(project.count("SELECT count(*) FROM projectEdits WHERE lookId = " + std::to_string(portrait)), count);
  EXPECT_EQ(project.takeToasts(), (std::vector{lookToast(ids, portrait, "Portrait")}));
  expectOneStep("Set Look");
  // The single undo in expectOneStep took the look off all 700 photos, so the batches of the write
  // form one step.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectEdits WHERE lookId IS NOT NULL"), 0);
}

// The cycle and the step through it, from the look of the first targeted
// photo.
TEST_F(PanelWrites, TheLookCycleWrapsAndStartsOverFromAnUnknownLook) {
  const auto ids = photos(1);
  select(ids, ids);
  // The positions run against the keys: One has key 1 but position 5, Two has key 2 and position
  // 4. The cycle below therefore shows that looks with keys are ordered by key, followed by the
  // base look and then the looks without a key.
  const auto one = look("One", 5, 1);
  const auto two = look("Two", 4, 2);
  const auto free = look("Free", 1);
  const auto deleted = look("Deleted", 2);
  LooksList::Value looks = project.database.read([](Connection& c) { return LooksList{1}.fetch(c); });
  auto isDeleted = [&](const LookListItem& item) { return item.lookId == deleted; };
  // Taken out of the fetched list while its row stays in the table, so a photo can still carry its
  // id although the cycle does not know it.
  std::erase_if(looks.items, isDeleted);
  const auto cycle = writes::lookCycle(looks);
  using Cycle = std::vector<std::optional<std::int64_t>>;
  ASSERT_EQ(cycle, (Cycle{one, two, std::nullopt, free}));

  struct Case {
    std::string current;
    std::optional<std::int64_t> next, previous;
  };
  // The cycle is One, Two, base, Free. From One, Next is Two and Previous wraps to Free; from the
  // base look they are Free and Two; from Free, Next wraps to One and Previous is the base look.
  // The unknown look starts over: first entry forwards, last entry backwards.
  const std::vector<Case> cases{
      {std::to_string(one), two, free},        {"NULL", free, two},
      {std::to_string(free), one, std::nullopt}, {std::to_string(deleted), one, free},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    setColumn(ids[0], "lookId", c.current);
    project.run([&] {
      // There are two levels to the answer. The target itself is absent when the current look
      // could not be read; a target whose lookId is empty stands for the base look.
      EXPECT_EQ(writes::nextLook(project.database, WorkingSetScope::selected, cycle)->lookId, c.next);
      EXPECT_EQ(writes::previousLook(project.database, WorkingSetScope::selected, cycle)->lookId, c.previous);
    });
  }
  // No targeted photo: the first entry forwards, the last backwards.
  select(ids, {});
  project.run([&] {
    EXPECT_EQ(writes::nextLook(project.database, WorkingSetScope::selected, cycle)->lookId, one);
    EXPECT_EQ(writes::previousLook(project.database, WorkingSetScope::selected, cycle)->lookId, free);
  });
  // The look of a queued write not stored yet is the current one, whatever
  // the table holds still: a second Next pressed before the first is
  // stored goes on from the first's look.
  setColumn(ids[0], "lookId", std::to_string(one));
  project.run([&] {
    // The outer optional says that a write is queued, the inner one which look it sets. An empty
    // inner value is a queued base look, which is not the same as no queued write.
    const std::optional<std::optional<std::int64_t>> queuedTwo{two}, queuedBase{std::optional<std::int64_t>()};
    // The table still says One, from which Next would be Two. With Two queued, Next moves on to
    // the base look and Previous goes to One; with the base look queued, Next is Free.
    EXPECT_EQ(writes::nextLook(project.database, WorkingSetScope::selected, cycle, queuedTwo)->lookId, std::nullopt);
    EXPECT_EQ(writes::nextLook(project.database, WorkingSetScope::selected, cycle, queuedBase)->lookId, free);
    EXPECT_EQ(writes::previousLook(project.database, WorkingSetScope::selected, cycle, queuedTwo)->lookId, one);
  });
  // No looks at all: the base look only.
  EXPECT_EQ(writes::lookCycle(LooksList::Value::empty), (Cycle{std::nullopt}));
}

TEST_F(PanelWrites, AFailedReadOfTheCurrentLookGivesNoTarget) {
  const auto ids = photos(1);
  select(ids, ids);
  project.sql("DROP TABLE projectEdits");
  ExpectedIssues issues("Reading the current look failed");
  project.run([&] {
    // The cycle has an entry to offer, the base look, so an absent target can only come from the
    // failed read.
    EXPECT_EQ(writes::nextLook(project.database, WorkingSetScope::selected, {std::nullopt}), std::nullopt);
  });
  EXPECT_EQ(issues.matched(), 1);
}

// A reset while the project's database refuses writes for the moment (its
// disk full, another connection's lock) waits, and is written, with its
// toast, once the refusal ends.
class RefusedReset : public ::testing::TestWithParam<testing::RefusedProjectWrites::Kind> {};

TEST_P(RefusedReset, WaitsWhileRefusedAndIsWrittenOnceTheRefusalEnds) {
  using namespace std::chrono_literals;
  using Kind = testing::RefusedProjectWrites::Kind;
  // Where this kind of refusal can't be produced, the test is skipped with the reason given and
  // does not fail.
  if (const auto why = testing::RefusedProjectWrites::unavailable(GetParam())) GTEST_SKIP() << *why;
  testing::RefusedProjectWrites refusal(GetParam());
  // A fixture over the database file that the refusal works on. The short lock timeout and pauses
  // of 20 to 80 ms let several tries fit into the test's waiting time.
  testing::ProjectFixture project(refusal.databasePath(), 20ms,
                                  {.forRoom = 20ms, .longestForRoom = 80ms, .forLock = 20ms, .longestForLock = 80ms});
  const auto root = project.folder("file:///media/Disk/");
  std::vector<std::int64_t> ids;
  for (const char* name : {"a.jpg", "b.jpg"}) {
    const auto id = project.photo({project.file(root, name)});
    project.sql("INSERT INTO projectEdits (dataVersion, projectImageId, status, editVersion, balanceExposure) "
                "SELECT 4, primaryImageId, 'current', 7, 0.5 FROM projectItems WHERE id = " + std::to_string(id));
    ids.push_back(id);
  }
  project.show(WorkingSetIds(ids.begin(), ids.end()), WorkingSetIds(ids.begin(), ids.end()), ids.front());
  // Counts the photos that still have their exposure: 2 until the reset is stored, 0 after it.
  const auto exposures = [&] {
    return project.count("SELECT count(*) FROM projectEdits WHERE balanceExposure IS NOT NULL");
  };
  const UndoEngine engine = project.run([] { return dependency<UndoEngine>(); });
  const EditingScopes exposure{EditingScope::balance(BalanceID::exposure)};

  // Begun only after the photos are stored, since the refusal would hold up those writes too.
  refusal.begin(project.database);
  // No completion is passed and nothing is waited for here, because the write can't finish before
  // the refusal ends further down.
  project.run([&] { writes::resetAdjustments(dependency<ToastClient>(), exposure, WorkingSetScope::selected); });
  // The engine is expected to give the step's undo name together with the reason, which depends on
  // the kind of refusal.
  const WaitingSteps waiting{{"Reset Adjustments"},
                             GetParam() == Kind::fullDisk ? WriteRefusal::noRoom : WriteRefusal::locked};
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // The step begins to wait at a time the test does not control, so it is polled for. Running past
  // the deadline merely ends the loop; the assertion after it decides.
  while (engine.waitingSteps() != waiting && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(engine.waitingSteps(), waiting) << "the reset waits, and says why";
  // Longer than the longest pause of 80 ms set above, so that the refusal is met again before the
  // checks.
  std::this_thread::sleep_for(100ms);  // tried again, and refused again
  EXPECT_EQ(exposures(), 2) << "nothing is written while refused";
  EXPECT_TRUE(project.takeToasts().empty()) << "no toast for what is not stored";

  refusal.end();
  // Ending the refusal writes nothing by itself. The waiting step has to be tried again first, so
  // the checks come after no step waits any more.
  ASSERT_TRUE(testing::waitUntilNoStepWaits(project.values));
  EXPECT_EQ(exposures(), 0) << "written once the refusal ends";
  // A single toast, however many times the write was tried.
  EXPECT_EQ(project.takeToasts(),
            (std::vector{ToastEvent::projectItem({ids.begin(), ids.end()}, Event{Event::ResetAdjustments{exposure}})}));
  EXPECT_EQ(project.manager->undoActionName(), "Reset Adjustments");
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedReset,
                         ::testing::Values(testing::RefusedProjectWrites::Kind::fullDisk,
                                           testing::RefusedProjectWrites::Kind::anotherConnectionsLock),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and each has to be unique.
                           return info.param == testing::RefusedProjectWrites::Kind::fullDisk
                                      ? std::string("FullDisk")
                                      : std::string("AnotherConnectionsLock");
                         });

}  // namespace
}  // namespace pelora
