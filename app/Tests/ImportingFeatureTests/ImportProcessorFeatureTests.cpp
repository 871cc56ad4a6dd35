/*
 * Drives the import reducer through a test store whose engine, toast client and arrival rules are
 * recording fakes, over a real project database in a scratch folder. A test sends an engine event
 * or a button tap, states the change it expects in the state, and then compares what the fakes
 * recorded. The fixture and its stores share those recorders through shared pointers copied when a
 * store is made, so a recorder has to be replaced before the store that should use it. The last
 * test also starts the long-running task, checking that database commits reach the observed rows
 * and that cancelling ends both the rows' updates and the engine's stream.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ImportingFeature/ImportProcessorFeature/ImportProcessorFeature.h"
#include "IssueReporting/IssueReporting.h"
#include "PasteConfigFeature/PasteConfig.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "SettingsModel/PreferenceKeys.h"
#include "ToastClient/ToastClient.h"

namespace pelora {
namespace {

using ProcessorF = ImportProcessorFeature;
using Outcome = ToastEvent::ImportOutcome;

// Collects the values a fake client was called with. The mutex lets effects add from other threads
// while the test reads.
template <class T>
struct RecordedProcessor {
  std::mutex mutex;
  std::vector<T> values;
  void add(T value) {
    std::lock_guard lock(mutex);
    values.push_back(std::move(value));
  }
  // Returns a copy made while the lock is still held, so a caller can sort or compare it without
  // further locking.
  std::vector<T> all() {
    std::lock_guard lock(mutex);
    return values;
  }
};

// One call of the arrival rules, reduced to what the tests compare: the paste scopes are kept as
// present or absent, not by content.
struct ArrivalCall {
  RootURL folder;
  std::vector<std::int64_t> imageIds;
  bool hasPasteScope = false;
  bool advance = false;
  // Memberwise equality is what lets EXPECT_EQ compare whole vectors of calls.
  bool operator==(const ArrivalCall&) const = default;
};

// Watched folders that exist as values alone: nothing is created at these paths, and the fake
// rules just compare and record them.
const RootURL kA = RootURL::fromFileSystemPath("/Watched/A");
const RootURL kB = RootURL::fromFileSystemPath("/Watched/B");

// Owns the scratch database and the recorders. Tests that need a clean recorder or a failing
// folder change these members before calling makeStore.
class ImportProcessorTest : public ::testing::Test {
 protected:
  ImportProcessorTest() {
    resetDependencyDefaults();  // fresh preferences
    // Project 1 must exist before any store is made: the default state is for project 1, the
    // imports row in the last test refers to it, and projectName() reads its name.
    database.write([](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'One')"); });
  }

  // Builds a store whose dependencies are the fakes. The closures copy the shared pointers and not
  // the fixture, so a store keeps recording into the recorders that were current when it was made.
  std::unique_ptr<TestStore<ProcessorF>> makeStore(ProcessorF::State state = ProcessorF::State(1)) {
    auto store = std::make_unique<TestStore<ProcessorF>>(std::move(state), ProcessorF{}, [this](DependencyValues& values) {
      values.set<DefaultDatabaseKey>(database);
      values.set<ToastClient>(ToastClient{.send = [toasts = toasts](ToastEvent event) { toasts->add(event); }});
      ImportClient client;
      client.run = [events = events, terminated = terminated] {
        auto [stream, continuation] = AsyncStream<ImportEvent>::makeStream();
        // The flag is the tests' sole sign that the feature let go of the engine's stream, whether
        // it was finished or cancelled.
        continuation.onTermination([terminated](AsyncStreamTermination) { *terminated = true; });
        // Keeping the continuation lets a test yield events as the engine would; the vector's size
        // also tells how often run was called.
        events->push_back(continuation);
        return std::move(stream);
      };
      client.cancel = [cancelled = cancelled](std::int64_t id) { cancelled->add(id); };
      client.retry = [retried = retried](std::int64_t id) { retried->add(id); };
      values.set<ImportClient>(client);
      values.set<WatchedArrivalRules>(WatchedArrivalRules{
          .apply = [calls = arrivals, failing = failingFolder](Connection& c, const std::vector<std::int64_t>& ids,
                                                              const RootURL& folder,
                                                              const std::optional<EditingScopes>& paste, bool advance) {
            // The call is recorded before the possible throw, so a failing folder's call shows up
            // in the recorder too.
            calls->add(ArrivalCall{folder, ids, paste.has_value(), advance});
            // Leaves one '+' per call on the connection handed in, so the name counts the calls
            // that were committed: two folders turn "One" into "One++". A rollback takes the marks
            // away again.
            c.execute("UPDATE projects SET name = name || '+'");
            // Throws after the update, so that there is a change to roll back. The first star
            // reaches the shared optional, the second the folder in it; an empty optional means no
            // folder fails.
            if (*failing && **failing == folder) throw std::runtime_error("the rules failed");
          }});
    });
    return store;
  }
  static ProcessorF::importEvent event(ImportEvent e) { return ProcessorF::importEvent{std::move(e)}; }
  // Keeps the importing toasts in the order they were sent and drops other kinds, so an unrelated
  // toast would not fail a comparison.
  std::vector<Outcome> toastOutcomes() {
    std::vector<Outcome> outcomes;
    for (const auto& toast : toasts->all())
      if (const auto* importing = std::get_if<ToastEvent::Importing>(&toast.value)) outcomes.push_back(importing->outcome);
    return outcomes;
  }
  // Dereferences the fetched value unchecked, which relies on the row the constructor inserted.
  std::string projectName() {
    return database.read([](Connection& c) { return *c.fetchOne<std::string>("SELECT name FROM projects WHERE id = 1"); });
  }

  // A project file with readers of its own, whose observed queries fetch
  // again within the commit that changed them.
  Database openDatabase() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string; afterwards it
    // holds the path of the new folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "import-processor-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    folder = pattern;
    DatabaseConfiguration configuration = projectDatabaseConfiguration();
    // Running the job inline means a test can read observed rows right after a write returns, with
    // no waiting.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    Database opened = Database::openPool(folder + "/project.peloradb", std::move(configuration));
    prepareProjectDatabase(opened);
    return opened;
  }
  ~ImportProcessorTest() override { std::filesystem::remove_all(folder); }

  // Must stay declared before database: members are initialised in this order, and openDatabase()
  // assigns the folder while database is being initialised.
  std::string folder;
  Database database = openDatabase();
  std::shared_ptr<RecordedProcessor<ToastEvent>> toasts = std::make_shared<RecordedProcessor<ToastEvent>>();
  std::shared_ptr<RecordedProcessor<std::int64_t>> cancelled = std::make_shared<RecordedProcessor<std::int64_t>>();
  std::shared_ptr<RecordedProcessor<std::int64_t>> retried = std::make_shared<RecordedProcessor<std::int64_t>>();
  std::shared_ptr<RecordedProcessor<ArrivalCall>> arrivals = std::make_shared<RecordedProcessor<ArrivalCall>>();
  // Shared, not copied by value, so the rules see a folder set after the store was made as well.
  std::shared_ptr<std::optional<RootURL>> failingFolder = std::make_shared<std::optional<RootURL>>();
  std::shared_ptr<std::vector<AsyncStream<ImportEvent>::Continuation>> events =
      std::make_shared<std::vector<AsyncStream<ImportEvent>::Continuation>>();
  std::shared_ptr<std::atomic<bool>> terminated = std::make_shared<std::atomic<bool>>(false);
};

// The delegate action expected when the window should move: the sidebar item to show and, where
// given, the photo to select in it.
ProcessorF::delegate began(SidebarItemID item, std::optional<std::int64_t> projectItem) {
  return ProcessorF::delegate{ProcessorF::Delegate{ProcessorF::Delegate::didBeginImporting{std::move(item), projectItem}}};
}

// The destination depends on two arguments. With no group the window goes to the last import,
// whatever the flag says. With group 7 it goes to that group, and photo 120 is passed on just when
// the flag is true.
TEST_F(ImportProcessorTest, TheFirstPhotoOfABatchInFlightMovesTheWindow) {
  ProcessorF::State state(1);
  state.inFlightImportBatchIds = {3};
  auto store = makeStore(state);
  store->send(event(ImportEvent::firstPhoto(4, 7, 120, true)));  // not in flight: nothing

  for (bool hadPhotos : {false, true}) {
    store->send(event(ImportEvent::firstPhoto(3, std::nullopt, 120, hadPhotos)));
    store->receive(began(SidebarItemID::lastImport(), std::nullopt));
  }
  store->send(event(ImportEvent::firstPhoto(3, 7, 120, false)));
  store->receive(began(SidebarItemID::group(7), std::nullopt));
  store->send(event(ImportEvent::firstPhoto(3, 7, 120, true)));
  store->receive(began(SidebarItemID::group(7), 120));
  EXPECT_EQ(store->state().inFlightImportBatchIds, std::set<std::int64_t>{3}) << "only finished takes it out";
}

// Runs one finished event per table row, each with its own store and toast recorder, and then a
// finish for a batch that was not in flight.
TEST_F(ImportProcessorTest, AFinishedBatchLeavesTheInFlightSetAndShowsItsToast) {
  using O = ImportBatchOutcome;
  using Finish = ImportBatchFinish;
  struct Case {
    const char* name;
    ImportBatchOutcome outcome;
    std::optional<Outcome> toast;
  };
  // The first count is the images added, the second those already there. A quiet finish shows a
  // toast only for unread folders, as in 4 added with 2 unread. A filing of 0 photos falls back to
  // the plain toast, while 5 photos filed from 3 added gives importedAndFiled(3, 5, "Trip").
  const std::vector<Case> cases = {
      {"cancelled", O::cancelled(), std::nullopt},
      {"quiet, every folder read", O::completed(Finish::quiet({4, 1, 0})), std::nullopt},
      {"quiet, 2 folders not read", O::completed(Finish::quiet({4, 1, 0}), std::nullopt, 2), Outcome::importedPartly(4, 2)},
      {"removed, nothing at all", O::completed(Finish::removed({0, 0, 0})), Outcome::nothingFound()},
      {"reported, filed with 0 photos", O::completed(Finish::reported({3, 2, 0}), FiledPhotos{0, "Trip"}),
       Outcome::imported(3, 2)},
      {"reported, filed", O::completed(Finish::reported({3, 2, 0}), FiledPhotos{5, "Trip"}),
       Outcome::importedAndFiled(3, 5, "Trip")},
      {"reported, nothing found while filing", O::completed(Finish::reported({0, 0, 1}), FiledPhotos{0, "Trip"}),
       Outcome::nothingFound()},
      {"reported, all already imported", O::completed(Finish::reported({0, 6, 0})), Outcome::allAlreadyImported(6)},
      {"nothing readable", O::nothingReadable(), Outcome::nothingReadable()},
      {"failed", O::failed(), Outcome::failed()},
      {"failed, the disk full", O::failed(/*diskFull*/ true), Outcome::diskFull()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaced before makeStore, which copies the pointer; otherwise toasts of earlier cases would
    // be counted here.
    toasts = std::make_shared<RecordedProcessor<ToastEvent>>();
    ProcessorF::State state(1);
    // Batch 6 is there to show that finishing 5 removes its own id and leaves the rest of the set.
    state.inFlightImportBatchIds = {5, 6};
    auto store = makeStore(state);
    store->send(event(ImportEvent::finished(5, c.outcome)), [](ProcessorF::State& s) { s.inFlightImportBatchIds = {6}; });
    store->finish();
    EXPECT_EQ(toastOutcomes(), c.toast ? std::vector<Outcome>{*c.toast} : std::vector<Outcome>{});
  }

  toasts = std::make_shared<RecordedProcessor<ToastEvent>>();
  auto store = makeStore();
  store->send(event(ImportEvent::finished(9, ImportBatchOutcome::failed())));  // not in flight: still a toast
  store->finish();
  EXPECT_EQ(toastOutcomes(), std::vector<Outcome>{Outcome::failed()});
}

// A batch the system refused what adding it needed is not finished: it stays
// in flight (its first photo, once the system allows, still moves the
// window), its reason shows in a toast and stays with the batch until it is
// told to go on, and "Try Again" asks the engine to take it up at once. A
// batch refused again for the same reason shows no second toast; another
// reason (a full disk) does; its end forgets both.
TEST_F(ImportProcessorTest, ARefusedBatchStaysInFlightShowsItsReasonAndIsTriedAgainWhenAsked) {
  const std::string helper = "The system refused to start a helper program.";
  const std::string room = "The disk holding “Trip” is full.";
  ProcessorF::State state(1);
  state.inFlightImportBatchIds = {5};
  state.foundFiles = {{5, 300}};
  auto store = makeStore(state);
  store->send(event(ImportEvent::refused(5, helper)), [&](ProcessorF::State& s) {
    s.waitingReasons = {{5, helper}};
    s.toastedReasons = {{5, helper}};
  });
  // Changes no state: the reason stays until the engine reports the batch resumed. The tap just
  // passes id 5 to the client's retry.
  store->send(ProcessorF::retryButtonTapped{5});
  store->send(event(ImportEvent::resumed(5)), [](ProcessorF::State& s) { s.waitingReasons.clear(); });
  // The same reason after a resume comes back to waitingReasons alone; toastedReasons already
  // holds it, so no toast follows.
  store->send(event(ImportEvent::refused(5, helper)), [&](ProcessorF::State& s) { s.waitingReasons = {{5, helper}}; });
  // A different reason replaces the remembered one in both maps, which is what lets its toast
  // through.
  store->send(event(ImportEvent::refused(5, room)), [&](ProcessorF::State& s) {
    s.waitingReasons = {{5, room}};
    s.toastedReasons = {{5, room}};
  });
  store->send(event(ImportEvent::resumed(5)), [](ProcessorF::State& s) { s.waitingReasons.clear(); });
  store->send(event(ImportEvent::firstPhoto(5, std::nullopt, 120, false)));
  store->receive(began(SidebarItemID::lastImport(), std::nullopt));
  store->send(event(ImportEvent::refused(5, room)), [&](ProcessorF::State& s) { s.waitingReasons = {{5, room}}; });
  // The end of the batch drops everything kept under its id, the found file count included, which
  // had survived the refusals and resumes.
  store->send(event(ImportEvent::finished(5, ImportBatchOutcome::cancelled())), [](ProcessorF::State& s) {
    s.inFlightImportBatchIds.clear();
    s.foundFiles.clear();
    s.waitingReasons.clear();
    s.toastedReasons.clear();
  });
  store->finish();
  EXPECT_EQ(toastOutcomes(), (std::vector<Outcome>{Outcome::refused(helper), Outcome::refused(room)}));
  EXPECT_EQ(retried->all(), std::vector<std::int64_t>{5});
}

// The toolbar's reason for a batch: its row's, where the database stored
// one, else the one the engine told (a full disk may not let it be stored).
TEST_F(ImportProcessorTest, ABatchWaitsForItsRowsReasonElseTheOneTold) {
  ProcessorF::State state(1);
  state.waitingReasons = {{5, "The disk holding “Trip” is full."}, {6, "The disk holding “Trip” is full."}};
  ProcessorF::Row waiting{.id = 5, .status = ImportBatchStatus::notStarted,
                          .statusError = "The system refused to start a helper program."};
  ProcessorF::Row processing{.id = 6, .status = ImportBatchStatus::processing};
  ProcessorF::Row other{.id = 7, .status = ImportBatchStatus::importing};
  EXPECT_EQ(state.waitingReason(waiting), "The system refused to start a helper program.");
  EXPECT_EQ(state.waitingReason(processing), "The disk holding “Trip” is full.");
  EXPECT_EQ(state.waitingReason(other), std::nullopt);
}

// The alert both cancel taps are expected to put in the state. It is compared as a whole, so its
// texts, button order and roles must match the feature's. "Continue Adding" carries no action;
// "Stop Adding" carries the confirmation.
AlertState<ProcessorF::AlertAction> stopAlert() {
  return {"Stop adding images?",
          "Pelora may take some time to process all images. Stopping keeps the images already added.",
          {ButtonState<ProcessorF::AlertAction>{"Continue Adding", ButtonRole::none, std::nullopt},
           ButtonState<ProcessorF::AlertAction>{"Stop Adding", ButtonRole::cancel, ProcessorF::AlertAction::cancelConfirmationButtonTapped}}};
}
ProcessorF::alert confirm() {
  return ProcessorF::alert{PresentationAction<ProcessorF::AlertAction>::presented(ProcessorF::AlertAction::cancelConfirmationButtonTapped)};
}

// There is a single slot for the batch being asked about. The tap for 6 overwrites 5, so the one
// confirmation cancels 6 and batch 5 goes on.
TEST_F(ImportProcessorTest, StoppingABatchAsksFirstAndCancelsOnlyTheLastOneAsked) {
  auto store = makeStore();
  store->send(ProcessorF::cancelButtonTapped{5}, [](ProcessorF::State& s) {
    s.cancellingBatchId = 5;
    s.alert = stopAlert();
  });
  store->send(ProcessorF::cancelButtonTapped{6}, [](ProcessorF::State& s) {
    s.cancellingBatchId = 6;
    s.alert = stopAlert();
  });
  store->send(confirm(), [](ProcessorF::State& s) {
    s.cancellingBatchId.reset();
    s.alert = std::nullopt;
  });
  store->finish();
  EXPECT_EQ(cancelled->all(), std::vector<std::int64_t>{6});
}

// Dismissing clears the remembered batch along with the alert, so a late confirmation has no id to
// cancel. It is reported as an issue, which the test expects exactly once.
TEST_F(ImportProcessorTest, AConfirmationAfterTheAlertWasDismissedDoesNothing) {
  auto store = makeStore();
  store->send(ProcessorF::cancelButtonTapped{5}, [](ProcessorF::State& s) {
    s.cancellingBatchId = 5;
    s.alert = stopAlert();
  });
  store->send(ProcessorF::alert{PresentationAction<ProcessorF::AlertAction>::dismiss()}, [](ProcessorF::State& s) {
    s.cancellingBatchId.reset();
    s.alert = std::nullopt;
  });
  {
    // The presentation reports an action for an alert no longer shown.
    ExpectedIssues stale("presented nothing");
    store->send(confirm());
    EXPECT_EQ(stale.matched(), 1);
  }
  store->finish();
  EXPECT_TRUE(cancelled->all().empty());
}

// Arrivals are grouped by folder before the rules run: 11 and 13 share a call for A, and 12 gets
// its own for B.
TEST_F(ImportProcessorTest, WatchedArrivalsApplyTheRulesOncePerFolderInOneWrite) {
  sharedPasteConfig().set(PasteConfig::defaultValue());  // a saved configuration
  {
    auto store = makeStore();
    store->send(event(ImportEvent::watchedArrivals({{11, kA}, {12, kB}, {13, kA}})));
    store->finish();
  }
  auto calls = arrivals->all();
  // Sorted by ids so that the test does not depend on which folder was handled first; {11, 13}
  // comes before {12}.
  std::sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) { return a.imageIds < b.imageIds; });
  EXPECT_EQ(calls, (std::vector<ArrivalCall>{{kA, {11, 13}, true, true}, {kB, {12}, true, true}}));
  EXPECT_EQ(projectName(), "One++");

  // A failing folder rolls the whole write back.
  *failingFolder = kB;
  // A new recorder for the store made next; the failing folder is also set before the event is
  // sent.
  arrivals = std::make_shared<RecordedProcessor<ArrivalCall>>();
  auto third = makeStore();
  // Has to exist before the event is sent, since it catches the issue reported when the rules
  // throw.
  ExpectedIssues failed("the rules failed");
  third->send(event(ImportEvent::watchedArrivals({{15, kA}, {16, kB}})));
  third->finish();
  EXPECT_EQ(failed.matched(), 1);
  // Were the folders written separately, a '+' from folder A could remain and give "One+++".
  EXPECT_EQ(projectName(), "One++") << "the failed write left nothing";
}

// A paste configuration is saved here as well, so the missing scope comes from the preference and
// not from having nothing to paste. Advancing is switched off separately and reaches the rules as
// false.
TEST_F(ImportProcessorTest, WithoutApplyingAdjustmentsTheRulesGetNoPasteScope) {
  sharedPasteConfig().set(PasteConfig::defaultValue());  // a saved configuration
  SharedReaderKey::watchedArrivalApplyAdjustments().set(false);
  SharedReaderKey::watchedArrivalAutoAdvance().set(false);
  auto store = makeStore();
  store->setExhaustivity(Exhaustivity::off);  // the preferences were set before it
  store->send(event(ImportEvent::watchedArrivals({{14, kB}})));
  store->finish();
  EXPECT_EQ(arrivals->all(), (std::vector<ArrivalCall>{{kB, {14}, false, false}}));
}

// Order matters throughout: the rows are observed from the task on, commits are followed while it
// runs, and the last write waits until the cancelled follower is gone.
TEST_F(ImportProcessorTest, TheTaskFollowsTheRowsAndTheEngineUntilCancelled) {
  database.write([](Connection& c) {
    c.execute(R"(INSERT INTO imports (id, projectId, status, request) VALUES (3, 1, 'processing', '{"files":{"_0":{"urls":[],"contentTypes":[]}}}'))");
    // One item not yet started makes the finished count 0; the later update to 'processed' brings
    // it to 1.
    c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (3, 'public.jpeg', 'notStarted')");
  });
  ProcessorF::State state(1);
  state.inFlightImportBatchIds = {3};
  auto store = makeStore(state);
  store->setExhaustivity(Exhaustivity::off);
  // The batch is already in the database, so empty rows here mean that the query has not been
  // asked yet.
  EXPECT_TRUE(store->state().rows.get().empty()) << "no request before the task";
  auto task = store->send(ProcessorF::task{});
  // An assertion that ends the test, because the next line indexes the first row.
  ASSERT_EQ(store->state().rows.get().size(), 1u);
  EXPECT_EQ(store->state().rows.get()[0].finishedImportItemsCount, 0);
  ASSERT_EQ(events->size(), 1u) << "the engine runs";

  (*events)[0].yield(ImportEvent::firstPhoto(3, std::nullopt, 40, false));
  store->receive(began(SidebarItemID::lastImport(), std::nullopt));

  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'processed'"); });
  // The alert this tap raises needs no expectation, as exhaustivity is off for this store.
  store->send(ProcessorF::cancelButtonTapped{3});
  EXPECT_EQ(store->state().rows.get()[0].finishedImportItemsCount, 1) << "the rows follow the commits";

  task.cancel();
  store->skipInFlightEffects();
  EXPECT_TRUE(*terminated) << "the engine's stream ended";
  // The follower lets the rows go as its cancelled body ends, on a worker:
  // the write comes once it has.
  ASSERT_TRUE(waitForCancelledEffects(std::chrono::seconds(10)));
  database.write([](Connection& c) { c.execute("UPDATE imports SET status = 'completed'"); });
  store->send(ProcessorF::alert{PresentationAction<ProcessorF::AlertAction>::dismiss()});
  // The row stays as it was last fetched, although its status in the database has changed.
  EXPECT_EQ(store->state().rows.get().size(), 1u) << "the rows no longer follow";
}

}  // namespace
}  // namespace pelora
