/*
 * Checks the import root: what it passes on from the dialog and the processor, and what it does
 * itself for re-imports, transfer watches and progress. The fixture opens a real project database
 * in a scratch folder and replaces the import and toast clients with closures that record their
 * calls. Tests send actions to a store, then compare state, received delegate messages, recorded
 * calls and database rows. Progress is counted by a wrapper around the root's reducer, so a test
 * can tell how often the message passed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Database/JSONColumn.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"
#include "ImportingFeature/ImportingFeature.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ToastClient/ToastClient.h"

namespace pelora {
namespace {

using F = ImportingFeature;
using D = ImportDialogFeature;
using P = ImportProcessorFeature;
using Counts = ToastEvent::ReImportOutcome;

// A list that effects may append to from other threads while the test reads it. The values come
// back as a copy, so the caller can walk through them without holding the lock.
template <class T>
struct Recorded {
  std::mutex mutex;
  std::vector<T> values;
  void add(T value) {
    std::lock_guard lock(mutex);
    values.push_back(std::move(value));
  }
  std::vector<T> all() {
    std::lock_guard lock(mutex);
    return values;
  }
};

const UUID kRun = UUID::fromInteger(1);
const UUID kOtherRun = UUID::fromInteger(2);
const Date kNow = Date(700000000);

class ImportingTest : public ::testing::Test {
 protected:
  // The imports rows written by the tests name projectId 1, and state() is set to the same
  // project, so that project has to exist first.
  ImportingTest() {
    database.write([](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'One')"); });
  }
  ~ImportingTest() override { std::filesystem::remove_all(folder); }

  // The dialog's state stays a default one: its sources would read the
  // settings database, which none of these tests need.
  static F::State state() {
    F::State state;
    state.projectId = 1;
    state.processor = P::State(1);
    return state;
  }

  // The import root, counting the progress messages it takes.
  struct Counting {
    using State = F::State;
    using Action = F::Action;
    std::shared_ptr<std::atomic<int>> progress;
    // The count goes up before the root sees the action, and the action is then handled as usual.
    // The counter is shared with the fixture, because the store keeps its own copy of this
    // reducer.
    Effect<Action> reduce(State& state, const Action& action) const {
      if (const auto* d = std::get_if<F::delegate>(&action))
        if (std::holds_alternative<F::Delegate::didChangeProgress>(d->message.value)) ++*progress;
      return F{}.reduce(state, action);
    }
  };

  // The client closures capture shared pointers to the recorders and not the fixture, so an effect
  // that ends late still has a valid place to write.
  std::unique_ptr<TestStore<Counting>> makeStore(F::State initial = state()) {
    return std::make_unique<TestStore<Counting>>(std::move(initial), Counting{progress}, [this](DependencyValues& values) {
      values.set<DefaultDatabaseKey>(database);
      values.set<DateGenerator>(DateGenerator::constant(kNow));
      values.set<ToastClient>(ToastClient{.send = [toasts = toasts](ToastEvent event) { toasts->add(event); }});
      ImportClient client;
      // The answer is built from the question so that two runs can be told apart: {4, 5} gives a
      // count of 2 and the smallest id 4. An id of 99 fails after the call was recorded. Taking
      // the first element needs a set that is not empty, which the root ensures by not asking for
      // an empty one.
      client.reImport = [asked = reImports](const std::set<std::int64_t>& ids) {
        asked->add(ids);
        if (ids.contains(99)) throw std::runtime_error("the files are gone");
        return ReImportOutcome{static_cast<std::int64_t>(ids.size()), *ids.begin(), 0};
      };
      client.failTransferCopy = [failed = failedCopies](const UUID& run, const std::string& message) {
        failed->add({run, message});
      };
      // Hands back an open stream and keeps its continuation in engines. Nothing is yielded on it
      // here; the tests send engine events as actions instead.
      client.run = [engines = engines] {
        auto [stream, continuation] = AsyncStream<ImportEvent>::makeStream();
        engines->push_back(continuation);
        return std::move(stream);
      };
      values.set<ImportClient>(client);
    });
  }

  // Picks the re-import outcomes out of the toasts, since the processor shows toasts of its own
  // through the same client.
  std::vector<Counts> reImportToasts() {
    std::vector<Counts> counts;
    for (const auto& toast : toasts->all())
      if (const auto* re = std::get_if<ToastEvent::ReImporting>(&toast.value)) counts.push_back(re->outcome);
    return counts;
  }

  // Writes a transfer watch as an import in progress and returns its row id. Without an end the
  // watch is open. Its start lies 3600 seconds behind local time, an offset that the closing test
  // finds again in the end.
  std::int64_t watch(const UUID& run, std::optional<ArrivalTime> end = std::nullopt) {
    TransferWatchRequest request{.runId = run, .folder = URL::fileURL("/media/u/Card/DCIM", true),
                                 .arrivedAfter = ArrivalTime{.date = Date(600000000), .offsetFromLocal = -3600},
                                 .arrivedBefore = end};
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'importing', ?)",
                encodeColumnJSON(ImportRequest(request)));
      return c.lastInsertedRowID();
    });
  }
  // Reads the end back from the stored request, so the check sees what was written and not what a
  // store holds. The id must be that of a transfer watch, because both the row and the decoded
  // request are dereferenced unchecked.
  std::optional<ArrivalTime> endOf(std::int64_t id) {
    const auto text = database.read(
        [&](Connection& c) { return *c.fetchOne<std::string>("SELECT request FROM imports WHERE id = ?", id); });
    return decodeColumnJSON<ImportRequest>(text).as<TransferWatchRequest>()->arrivedBefore;
  }

  // A project file whose observed queries fetch again within the commit
  // that changed them.
  Database openDatabase() {
    // mkdtemp replaces the six X in place, which is why the pattern is a string that can be
    // written to. The finished name becomes the folder that the destructor removes.
    std::string pattern = (std::filesystem::temp_directory_path() / "importing-feature-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    folder = pattern;
    DatabaseConfiguration configuration = projectDatabaseConfiguration();
    // Running the job inline makes a changed query fetch before the write returns. A test can then
    // expect the new rows straight after database.write, with no waiting.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    Database opened = Database::openPool(folder + "/project.peloradb", std::move(configuration));
    prepareProjectDatabase(opened);
    return opened;
  }

  // Must stay declared above database: members are initialised in this order, and openDatabase()
  // assigns folder while database is being built. Below it, the assignment would reach a string
  // not yet constructed.
  std::string folder;
  Database database = openDatabase();
  std::shared_ptr<std::atomic<int>> progress = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::vector<AsyncStream<ImportEvent>::Continuation>> engines =
      std::make_shared<std::vector<AsyncStream<ImportEvent>::Continuation>>();
  std::shared_ptr<Recorded<ToastEvent>> toasts = std::make_shared<Recorded<ToastEvent>>();
  std::shared_ptr<Recorded<std::set<std::int64_t>>> reImports = std::make_shared<Recorded<std::set<std::int64_t>>>();
  std::shared_ptr<Recorded<std::pair<UUID, std::string>>> failedCopies =
      std::make_shared<Recorded<std::pair<UUID, std::string>>>();
};

F::Action dialogDelegate(D::Delegate message) { return F::dialog{D::delegate{std::move(message)}}; }
F::Action importingDelegate(F::Delegate message) { return F::delegate{std::move(message)}; }

TEST_F(ImportingTest, ReImportsRunSideBySideEachWithItsOwnToast) {
  auto store = makeStore();
  // The braces hold an empty set, so the client is not called and no toast is shown.
  store->send(F::reImport{{}});
  store->finish();
  EXPECT_TRUE(reImports->all().empty()) << "an empty set asks nothing";
  EXPECT_TRUE(toasts->all().empty());

  store = makeStore();
  store->send(F::reImport{{4, 5}});
  store->send(F::reImport{{8}});
  store->finish();
  auto counts = reImportToasts();
  // The two re-imports run at the same time and may finish in either order, so the toasts are
  // sorted by their count before comparing. The single id 8 then comes before the pair, whose
  // smallest id is 4.
  std::sort(counts.begin(), counts.end(), [](const Counts& a, const Counts& b) { return a.reread < b.reread; });
  EXPECT_EQ(counts, (std::vector<Counts>{{1, 8, 0}, {2, 4, 0}}));
  EXPECT_EQ(reImports->all().size(), 2u);
}

TEST_F(ImportingTest, AFailedReImportShowsNoToastAndChangesNothing) {
  // The failure is reported as an issue instead of a toast. It has to be announced here first, and
  // matched() shows it came exactly once.
  ExpectedIssues issues("could not be re-imported");
  auto store = makeStore();
  store->send(F::reImport{{99}});
  store->finish();
  EXPECT_TRUE(toasts->all().empty());
  EXPECT_EQ(issues.matched(), 1);
}

TEST_F(ImportingTest, TheDialogsMessagesReachTheProcessorAndTheWindow) {
  auto store = makeStore();
  store->send(dialogDelegate({D::Delegate::didCreateImportBatch{7}}),
              [](F::State& s) { s.processor.inFlightImportBatchIds = {7}; });
  // The same batch is announced a second time with no state change given: its id is already in the
  // set of batches in flight, so nothing is added.
  store->send(dialogDelegate({D::Delegate::didCreateImportBatch{7}}));
  store->send(dialogDelegate({D::Delegate::didRequestEditImportSource{std::nullopt}}));
  store->receive(importingDelegate({F::Delegate::didRequestEditImportSource{std::nullopt}}));
  // The dialog and the window use different types for the source id, so the root unwraps it on the
  // way. The null id sent before has to stay null and not turn into some source.
  store->send(dialogDelegate({D::Delegate::didRequestEditImportSource{ImportSource::ID(UUID::fromInteger(3))}}));
  store->receive(importingDelegate({F::Delegate::didRequestEditImportSource{UUID::fromInteger(3)}}));
  store->send(dialogDelegate({D::Delegate::didRequestOpenTransferWindow{}}));
  store->receive(importingDelegate({F::Delegate::didRequestOpenTransferWindow{}}));
  store->send(F::processor{P::delegate{P::Delegate{P::Delegate::didBeginImporting{SidebarItemID::group(7), 120}}}});
  store->receive(importingDelegate({F::Delegate::didBeginImporting{SidebarItemID::group(7), 120}}));
}

TEST_F(ImportingTest, OtherChildActionsRunInTheChildOnly) {
  F::State initial = state();
  // Batch 5 is put in flight beforehand so that its end has something to remove.
  initial.processor.inFlightImportBatchIds = {5};
  auto store = makeStore(initial);
  store->send(F::processor{P::importEvent{ImportEvent::finished(5, ImportBatchOutcome::failed())}},
              [](F::State& s) { s.processor.inFlightImportBatchIds.clear(); });
  store->finish();
  EXPECT_EQ(toasts->all().size(), 1u) << "the processor's own toast, and nothing from the root";
  EXPECT_TRUE(reImportToasts().empty());
}

TEST_F(ImportingTest, ClosingATransferWatchEndsOnlyThatRunsOpenWatches) {
  // One watch for each outcome: open in the run being closed, open in another run, and already
  // closed in the same run.
  const auto open = watch(kRun);
  const auto other = watch(kOtherRun);
  const auto closed = watch(kRun, ArrivalTime{.date = Date(650000000), .offsetFromLocal = 0});
  auto store = makeStore();
  store->send(F::closeTransferWatch{CloseTransferWatchRequest{kRun}});
  store->finish();
  // The end is the current time plus 2 seconds, moved by the watch's own offset: 700000000 + 2 -
  // 3600 = 699996402. It takes the offset of the start, so both ends of the range are measured on
  // the same clock.
  EXPECT_EQ(endOf(open), (ArrivalTime{.date = Date(kNow.secondsSinceReferenceDate + 2 - 3600), .offsetFromLocal = -3600}));
  EXPECT_FALSE(endOf(other));
  EXPECT_EQ(endOf(closed), (ArrivalTime{.date = Date(650000000), .offsetFromLocal = 0})) << "a closed watch keeps its end";

  store = makeStore();
  // A failed copy goes straight to the import client with its run and message unchanged.
  store->send(F::failTransferCopy{kRun, "The card was removed."});
  store->finish();
  EXPECT_EQ(failedCopies->all(), (std::vector<std::pair<UUID, std::string>>{{kRun, "The card was removed."}}));
}

TEST_F(ImportingTest, TheTaskRelaysEveryLaterResultOfTheRowsUntilCancelled) {
  database.write([](Connection& c) {
    // The batch gets the explicit id 3 so that both items can refer to it. The items take ids 1
    // and 2 in the empty table, which the updates below rely on.
    c.execute(R"(INSERT INTO imports (id, projectId, status, request) VALUES (3, 1, 'processing', '{"files":{"_0":{"urls":[],"contentTypes":[]}}}'))");
    c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (3, 'public.jpeg', 'notStarted')");
    c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (3, 'public.jpeg', 'notStarted')");
  });
  auto store = makeStore();
  store->setExhaustivity(Exhaustivity::off);  // the rows change outside any action
  auto processing = store->send(F::processor{P::task{}});
  // The processor's own task has to run first, as it fills the rows whose changes the root's task
  // reports. The two items belong to one batch and so make one row.
  ASSERT_EQ(store->state().processor.rows.get().size(), 1u);
  auto task = store->send(F::task{});
  store->send(F::reImport{{}});  // lets the current rows arrive: none is a change
  EXPECT_EQ(*progress, 0);

  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'processed' WHERE id = 1"); });
  store->receive(importingDelegate({F::Delegate::didChangeProgress{}}));
  // This update touches both items, but item 1 was processed already. The finished count goes from
  // 1 to 2 and the commit gives one further result, not one per item.
  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'processed'"); });
  store->receive(importingDelegate({F::Delegate::didChangeProgress{}}));
  store->skipReceivedActions();
  EXPECT_EQ(*progress, 2) << "one per result";

  // Just the root's task ends here. The processor's task goes on, so the rows still fall back to 0
  // finished items while the progress count stays at 2.
  task.cancel();
  database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'notStarted'"); });
  store->send(F::reImport{{}});
  store->skipReceivedActions();
  EXPECT_EQ(*progress, 2) << "nothing after the cancel";
  EXPECT_EQ(store->state().processor.rows.get()[0].finishedImportItemsCount, 0) << "while the rows still follow";
  // The processor's observation has no end of its own and is stopped by hand before the store goes
  // away.
  processing.cancel();
  store->skipInFlightEffects();
}

// While a batch is added the engine tells how many new files its scan has
// found; the processor keeps the largest count told until the batch's adding
// ends, and each count is a change of progress (the toolbar's "Adding N").
TEST_F(ImportingTest, TheFilesABatchHasFoundAreKeptUntilItsAddingEnds) {
  auto store = makeStore();
  auto event = [](ImportEvent e) { return F::processor{P::importEvent{std::move(e)}}; };
  // The map goes from batch id to files found, so batches added at the same time keep separate
  // counts.
  store->send(event(ImportEvent::foundFiles(3, 12)), [](F::State& s) { s.processor.foundFiles = {{3, 12}}; });
  store->receive(importingDelegate({F::Delegate::didChangeProgress{}}));
  store->send(event(ImportEvent::foundFiles(4, 2)), [](F::State& s) { s.processor.foundFiles = {{3, 12}, {4, 2}}; });
  store->receive(importingDelegate({F::Delegate::didChangeProgress{}}));
  // The later count for batch 3 replaces 12 and is not added to it: the engine tells the total so
  // far.
  store->send(event(ImportEvent::foundFiles(3, 1000)), [](F::State& s) { s.processor.foundFiles[3] = 1000; });
  store->receive(importingDelegate({F::Delegate::didChangeProgress{}}));
  // Ending batch 3, even by cancelling, removes its entry alone, and batch 4 keeps its 2. The
  // progress count remains at 3, one for each foundFiles event.
  store->send(event(ImportEvent::finished(3, ImportBatchOutcome::cancelled())),
              [](F::State& s) { s.processor.foundFiles = {{4, 2}}; });
  EXPECT_EQ(*progress, 3);
}

}  // namespace
}  // namespace pelora
