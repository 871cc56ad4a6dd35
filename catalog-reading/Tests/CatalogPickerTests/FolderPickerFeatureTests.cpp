/*
 * Drives the folder picker's reducer through a test store and checks the states, the follow-up
 * actions and the effects it starts. A fake client takes the place of the folder index, and sleeps
 * are measured on the store's clock, so a test moves time with advance. The common path is: task
 * or a progress report reads the contents, contentsLoaded rebuilds the sidebar, the sidebar's
 * scope goes to the grid as scopeChanged, and the grid answers with photosLoaded. A sync that ends
 * well causes one more such round. Stored positions must be written before the State is built,
 * because its constructor reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "CatalogPicker/Folder/FolderPickerFeature.h"
#include "Clocks/Clock.h"
#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SharedState/UserPreferences.h"
#include "UniformTypes/UTType.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using FolderGrid = FolderGridFeature;
using Progress = FolderCatalogReader::SyncProgress;

const RootURL kRoot = RootURL::fromFileSystemPath("/Volumes/Card");

// Four photos in the root folder itself and two in 2024/Other. 2024/Trip is absent on purpose:
// tests that select it show that a selection may name a folder the contents do not list.
const FolderCatalog::Contents kContents{{{"", 4}, {"2024/Other", 2}}, {}, 0, {}};

// Makes a photo with a single image file under kRoot. The optional from fromPath is dereferenced
// unchecked, so the name has to be a valid relative path.
FolderPickerPhoto photo(const std::string& name, const UTType& type = UTType::jpeg()) {
  return {{{{FolderCatalog::File{kRoot, *RelativeURL::fromPath(name), type, 1, Date()}, std::nullopt}}, std::nullopt},
          true};
}
// What an earlier opening left in the preferences.
void storePosition(const FolderPickerPosition& position) {
  // The position is stored as JSON text under the key derived from the root, so it has to be the
  // same root the test later gives to State.
  dependency<UserPreferencesKey>()->setText(FolderPickerFeature::positionKey(kRoot), encodeJSON(position.rawValue()));
}

AbsoluteURL urlOf(const std::string& name) { return AbsoluteURL::fromFileSystemPath("/Volumes/Card/" + name); }

// A client over fixed contents and no photos that notes when each contents
// read starts (on the test clock) and how many syncs run at once.
struct FakeFolderClient {
  // Held by pointer, so the copies of the fake inside the client's closures and the test's own
  // fake write to and read from one log. Effects may run on other threads, hence the mutex around
  // the vector and the atomic counters.
  struct Log {
    std::mutex mutex;
    std::vector<Clock::Duration> readStarts;
    std::atomic<int> syncCalls = 0;
    std::atomic<int> syncsRunning = 0;
  };
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::function<FolderCatalog::Contents()> contents = [] { return kContents; };
  // By default a sync reports nothing and returns at once, which counts as success and leads to
  // the final read.
  std::function<void(const FolderCatalogClient::Progress&)> sync = [](const auto&) {};
  std::function<std::vector<FolderPickerPhoto>()> photos = [] { return std::vector<FolderPickerPhoto>{}; };

  // Captures a copy of the fake. Replace contents, sync or photos before calling this; a later
  // change reaches only stores prepared afterwards, while the log stays common to all of them.
  std::function<void(DependencyValues&)> prepare() const {
    return [fake = *this](DependencyValues& values) {
      // Starting from the test value leaves any client function that is not replaced below with
      // its test behaviour.
      FolderCatalogClient client = FolderCatalogClient::testValue();
      client.contents = [fake](const RootURL&) {
        {
          // The lock covers only the note of the start time. It is released before contents()
          // runs, so a read that sleeps does not block others from logging.
          std::lock_guard lock(fake.log->mutex);
          fake.log->readStarts.push_back(dependency<ContinuousClockKey>()->now().time_since_epoch());
        }
        return fake.contents();
      };
      client.sync = [fake](const RootURL&, FolderCatalogClient::Progress progress) {
        ++fake.log->syncCalls;
        ++fake.log->syncsRunning;
        // Counts the sync as ended on each way out, also when fake.sync throws for a failure or a
        // cancellation. Without the destructor a stopped sync would still seem to be running.
        struct Leave {
          std::atomic<int>& running;
          ~Leave() { --running; }
        } leave{fake.log->syncsRunning};
        fake.sync(progress);
      };
      client.photos = [fake](const RootURL&, const FolderCatalog::Scope&, const FolderCatalog::Filter&,
                             const PhotoSort&) { return fake.photos(); };
      values.set<FolderCatalogClient>(client);
    };
  }
};

TEST(FolderPickerFeature, WithoutAStoredPositionTheGridGetsAllAndTheFolderItsName) {
  const FolderPickerFeature::State state(*RootURL::fromRawValue("file:///Volumes/Card%201/"));
  // The default name is the decoded last path component: Card%201 becomes "Card 1". A name passed
  // to the constructor replaces it, as the last check shows.
  EXPECT_EQ(state.name, "Card 1");
  EXPECT_EQ(state.sidebar.selection, FolderSidebarItem::all());
  EXPECT_EQ(state.grid.filter, FolderCatalog::Filter{});
  EXPECT_EQ(state.grid.sort, (PhotoSort{PhotoSort::Field::captureTime, false}));
  EXPECT_FALSE(state.grid.scope);
  EXPECT_EQ(FolderPickerFeature::State(kRoot, "Card Dumps").name, "Card Dumps");
}

TEST(FolderPickerFeature, AStoredPositionIsRestoredAndScopedEvenWhenItsFolderIsGone) {
  storePosition({FolderSidebarItem::folder("2024/Trip"), FolderCatalog::Filter{3},
                 PhotoSort{PhotoSort::Field::fileName, true}});
  FakeFolderClient fake;
  // The sleep holds the sync back for a second, so the round after the first read is complete
  // before synced arrives and the order of the expected actions is fixed.
  fake.sync = [](const auto&) { dependency<ContinuousClockKey>()->sleep(1s); };
  TestStore<FolderPickerFeature> store(FolderPickerFeature::State(kRoot), FolderPickerFeature{}, fake.prepare());
  // The restored values are there right after construction, before any action; the grid's scope is
  // not, and follows with the first contents.
  EXPECT_EQ(store.state().sidebar.selection, FolderSidebarItem::folder("2024/Trip"));
  EXPECT_EQ(store.state().grid.filter.minimumRating, 3);
  EXPECT_EQ(store.state().grid.sort, (PhotoSort{PhotoSort::Field::fileName, true}));

  // Loading writes no position: the store would see the shared value change.
  store.send(FolderPickerFeature::task{}, [](FolderPickerFeature::State& s) { s.syncStatus = FolderPickerFeature::SyncStatus::scanning(); });
  store.receive(FolderPickerFeature::contentsLoaded{kContents}, [](FolderPickerFeature::State& s) {
    // A freshly built sidebar state selects all photos, so the expected state has to put the
    // restored folder back: the reducer carries the selection over when it rebuilds the sidebar.
    s.sidebar = FolderSidebarFeature::State("Card", kContents);
    s.sidebar.selection = FolderSidebarItem::folder("2024/Trip");
  });
  store.receive(FolderPickerFeature::grid{FolderGrid::scopeChanged{FolderCatalog::Scope::folder("2024/Trip")}},
                [](FolderPickerFeature::State& s) { s.grid.scope = FolderCatalog::Scope::folder("2024/Trip"); });
  // No state change is expected, since an empty result equals the empty grid that was there
  // before.
  store.receive(FolderPickerFeature::grid{FolderGrid::photosLoaded{std::vector<FolderPickerPhoto>{}}});
  store.advance(1s);
  store.receive(FolderPickerFeature::synced{}, [](FolderPickerFeature::State& s) { s.syncStatus.reset(); });
  // The final read returns equal contents, so the state stays as it is. The scope is still sent
  // again, because that is what makes the grid load its photos anew.
  store.receive(FolderPickerFeature::contentsLoaded{kContents});
  store.receive(FolderPickerFeature::grid{FolderGrid::scopeChanged{FolderCatalog::Scope::folder("2024/Trip")}});
  store.receive(FolderPickerFeature::grid{FolderGrid::photosLoaded{std::vector<FolderPickerPhoto>{}}});
}

TEST(FolderPickerFeature, AnAbsentStoredSelectionGivesTheGridNoScopeAfterEveryRead) {
  // A stored position without a selection is not the same as no stored position: the first gives
  // no selection and no scope, the second selects all photos.
  storePosition({std::nullopt, FolderCatalog::Filter{}, PhotoSort{PhotoSort::Field::captureTime, false}});
  FakeFolderClient fake;
  TestStore<FolderPickerFeature> store(FolderPickerFeature::State(kRoot), FolderPickerFeature{}, fake.prepare());
  store.setExhaustivity(Exhaustivity::off);
  store.send(FolderPickerFeature::task{});
  // One scopeChanged belongs to the first read and the next to the read after the sync. Both must
  // carry no scope; falling back to all photos in either round would fail here.
  store.receive(FolderPickerFeature::grid{FolderGrid::scopeChanged{std::nullopt}});
  store.receive(FolderPickerFeature::grid{FolderGrid::scopeChanged{std::nullopt}});
  store.skipReceivedActions();
  EXPECT_FALSE(store.state().sidebar.selection);
  EXPECT_FALSE(store.state().grid.scope);
}

TEST(FolderPickerFeature, TheUsersChoicesAreRememberedAndAnEqualSelectionStillReloads) {
  FakeFolderClient fake;
  TestStore<FolderPickerFeature> store(FolderPickerFeature::State(kRoot), FolderPickerFeature{}, fake.prepare());
  const auto trip = FolderSidebarItem::folder("2024/Trip");
  // The choice has to land in two places, the sidebar's own state and the shared position, and the
  // expected state changes both. A reducer that forgot to store it would fail on the second.
  store.send(FolderPickerFeature::sidebar{FolderSidebarFeature::selectionChanged{trip}}, [&](FolderPickerFeature::State& s) {
    s.sidebar.selection = trip;
    s.position.withLock([&](FolderPickerPosition& p) { p.selection = trip; });
  });
  store.receive(FolderPickerFeature::grid{FolderGrid::scopeChanged{FolderCatalog::Scope::folder("2024/Trip")}},
                [](FolderPickerFeature::State& s) { s.grid.scope = FolderCatalog::Scope::folder("2024/Trip"); });
  store.receive(FolderPickerFeature::grid{FolderGrid::photosLoaded{std::vector<FolderPickerPhoto>{}}});
  // The same row again: the position is written again (unchanged) and the grid reloads.
  store.send(FolderPickerFeature::sidebar{FolderSidebarFeature::selectionChanged{trip}});
  store.receive(FolderPickerFeature::grid{FolderGrid::scopeChanged{FolderCatalog::Scope::folder("2024/Trip")}});
  store.receive(FolderPickerFeature::grid{FolderGrid::photosLoaded{std::vector<FolderPickerPhoto>{}}});

  // A filter or sort change is made by the grid itself, so no scopeChanged comes first; the grid
  // goes straight to loading. The picker's part is to copy the new value into the position and
  // leave the other fields alone.
  store.send(FolderPickerFeature::grid{FolderGrid::filterChanged{{2}}}, [](FolderPickerFeature::State& s) {
    s.grid.filter.minimumRating = 2;
    s.position.withLock([](FolderPickerPosition& p) { p.filter.minimumRating = 2; });
  });
  store.receive(FolderPickerFeature::grid{FolderGrid::photosLoaded{std::vector<FolderPickerPhoto>{}}});
  const PhotoSort byName{PhotoSort::Field::fileName, true};
  store.send(FolderPickerFeature::grid{FolderGrid::sortChanged{byName}}, [&](FolderPickerFeature::State& s) {
    s.grid.sort = byName;
    s.position.withLock([&](FolderPickerPosition& p) { p.sort = byName; });
  });
  store.receive(FolderPickerFeature::grid{FolderGrid::photosLoaded{std::vector<FolderPickerPhoto>{}}});
}

// Sends 26 reports at 0.0, 0.1 and so on to 2.5 s. The read at 0 ends at 0.2 s and the throttle
// then holds for 1 s, so the report at 1.2 s starts the second read. That one ends at 1.4 s, which
// puts the third at 2.4 s.
TEST(FolderPickerFeature, ProgressReportsReadTheContentsAtMostOncePerThrottleWindow) {
  // Each read takes 0.2 s; a report comes every 0.1 s.
  FakeFolderClient fake;
  fake.contents = [] {
    dependency<ContinuousClockKey>()->sleep(200ms);
    return kContents;
  };
  TestStore<FolderPickerFeature> store(FolderPickerFeature::State(kRoot), FolderPickerFeature{}, fake.prepare());
  store.setExhaustivity(Exhaustivity::off);
  for (int report = 0; report <= 25; ++report) {
    // Takes in what the last advance let through, such as loaded contents or the end of the
    // throttle, so the next report meets an up-to-date state.
    store.skipReceivedActions();
    store.send(FolderPickerFeature::syncProgressed{{report, 0, 100}});
    // Holds after each report: either a reload was already under way or waiting, or this report
    // has just started one.
    EXPECT_TRUE(store.state().isReloadThrottled);
    store.advance(100ms);
  }
  store.skipReceivedActions();
  std::lock_guard lock(fake.log->mutex);
  EXPECT_EQ(fake.log->readStarts, (std::vector<Clock::Duration>{0ms, 1200ms, 2400ms}))
      << "a read at the first report, the next at the first report 1 s after the read ended";
  // The last report came at 2.5 s, inside a throttle window. It started no read but still updated
  // the status.
  EXPECT_EQ(store.state().syncStatus, FolderPickerFeature::SyncStatus::reading({25, 0, 100})) << "every report shows";
  // The read begun at 2.4 s would end at 2.6 s, and the clock stops at 2.6 s with its follow-up
  // sleep still to come, so work is left in flight that has to be dismissed.
  store.skipInFlightEffects();
}

TEST(FolderPickerFeature, ASyncEndingWhileAReloadSleepsCancelsItAndReadsOnceMore) {
  FakeFolderClient fake;
  TestStore<FolderPickerFeature> store(FolderPickerFeature::State(kRoot), FolderPickerFeature{}, fake.prepare());
  // Even a report with all counts at zero starts a read. The read itself takes no time here, so
  // from 0 s on the effect is in its 1 s sleep.
  store.send(FolderPickerFeature::syncProgressed{{0, 0, 0}}, [](FolderPickerFeature::State& s) {
    s.syncStatus = FolderPickerFeature::SyncStatus::reading({0, 0, 0});
    s.isReloadThrottled = true;
  });
  store.receive(FolderPickerFeature::contentsLoaded{kContents}, [](FolderPickerFeature::State& s) { s.sidebar = FolderSidebarFeature::State("Card", kContents); });
  store.receive(FolderPickerFeature::grid{FolderGrid::scopeChanged{FolderCatalog::Scope::all()}},
                [](FolderPickerFeature::State& s) { s.grid.scope = FolderCatalog::Scope::all(); });
  store.receive(FolderPickerFeature::grid{FolderGrid::photosLoaded{std::vector<FolderPickerPhoto>{}}});
  store.advance(500ms);
  // Sent by hand at 0.5 s, halfway through the sleep; no sync effect runs in this test. The
  // reducer must clear the throttle flag itself, since the cancelled sleep can no longer do so.
  store.send(FolderPickerFeature::synced{}, [](FolderPickerFeature::State& s) {
    s.syncStatus.reset();
    s.isReloadThrottled = false;
  });
  store.receive(FolderPickerFeature::contentsLoaded{kContents});
  store.receive(FolderPickerFeature::grid{FolderGrid::scopeChanged{FolderCatalog::Scope::all()}});
  store.receive(FolderPickerFeature::grid{FolderGrid::photosLoaded{std::vector<FolderPickerPhoto>{}}});
  // No reloadThrottleEnded ever comes: the store would report it unreceived.
  store.advance(5s);
  // One read for the report and one for the end of the sync. A sleep that survived the
  // cancellation would have ended within the 5 s above.
  EXPECT_EQ(fake.log->readStarts.size(), 2u);
}

TEST(FolderPickerFeature, TheHeaderShowsTheShareReadOrASpinnerBeforeTheFirstReport) {
  FolderPickerFeature::State state(kRoot);
  EXPECT_EQ(state.headerProgress(), std::nullopt);
  state.syncStatus = FolderPickerFeature::SyncStatus::scanning();
  EXPECT_EQ(state.headerProgress(), HeaderProgress::indeterminate());
  state.syncStatus = FolderPickerFeature::SyncStatus::reading({50, 10, 200});
  // 50 read out of 200 gives 0.25.
  EXPECT_EQ(state.headerProgress(), HeaderProgress::done(0.25)) << "failed files play no part";
  state.syncStatus = FolderPickerFeature::SyncStatus::reading({0, 0, 0});
  // With a total of 0 there is no share to compute, so the header shows nothing instead of
  // dividing by zero.
  EXPECT_EQ(state.headerProgress(), std::nullopt);
}

TEST(FolderPickerFeature, AFailingFirstReadClosesThePickerAndNeverSyncs) {
  FakeFolderClient fake;
  // The lambda only throws, so its return type has to be written out to fit the contents function.
  fake.contents = []() -> FolderCatalog::Contents { throw std::runtime_error("The folder index could not be opened: full"); };
  TestStore<FolderPickerFeature> store(FolderPickerFeature::State(kRoot), FolderPickerFeature{}, fake.prepare());
  store.send(FolderPickerFeature::task{}, [](FolderPickerFeature::State& s) { s.syncStatus = FolderPickerFeature::SyncStatus::scanning(); });
  // The failure travels as the exception's text in the same action that otherwise carries the
  // contents. It also clears the scanning status that task had set.
  store.receive(FolderPickerFeature::contentsLoaded{std::string("The folder index could not be opened: full")}, [](FolderPickerFeature::State& s) {
    s.syncStatus.reset();
    s.alert = AlertState<FolderPickerFeature::AlertAction>{"The folder could not be read.",
                                         "The folder index could not be opened: full",
                                         {{"Close", ButtonRole::none, FolderPickerFeature::AlertAction::closeButtonTapped}}};
  });
  // The sync is started only after a first read that worked, so a broken index ends the sequence
  // here.
  EXPECT_EQ(fake.log->syncCalls, 0);
  // Closing the alert is what leaves the picker: the button's action is turned into the same
  // didCancel the cancel button sends.
  store.send(FolderPickerFeature::alert{PresentationAction<FolderPickerFeature::AlertAction>::presented(FolderPickerFeature::AlertAction::closeButtonTapped)},
             [](FolderPickerFeature::State& s) { s.alert = std::nullopt; });
  store.receive(FolderPickerFeature::delegate{{FolderPickerFeature::Delegate::didCancel{}}});
}

TEST(FolderPickerFeature, AFailedSyncOrPhotoLoadShowsAnAlertWithoutButtons) {
  FakeFolderClient fake;
  fake.sync = [](const auto&) { throw std::runtime_error("The card was removed."); };
  {
    // The first store lives in its own block, so it is gone before the photo loader is replaced
    // and a second store is made.
    TestStore<FolderPickerFeature> store(FolderPickerFeature::State(kRoot), FolderPickerFeature{}, fake.prepare());
    store.setExhaustivity(Exhaustivity::off);
    store.send(FolderPickerFeature::task{});
    store.receive(FolderPickerFeature::synced{std::string("The card was removed.")}, [](FolderPickerFeature::State& s) {
      s.syncStatus.reset();
      s.alert = AlertState<FolderPickerFeature::AlertAction>{"The folder could not be read.", "The card was removed.", {}};
    });
    store.skipReceivedActions();
    // The read counted is the one from task, before the sync. A sync that succeeds would have
    // brought it to 2.
    EXPECT_EQ(fake.log->readStarts.size(), 1u) << "no final read after a failed sync";
  }
  fake.photos = []() -> std::vector<FolderPickerPhoto> { throw std::runtime_error("The disk went away."); };
  TestStore<FolderPickerFeature> store(FolderPickerFeature::State(kRoot), FolderPickerFeature{}, fake.prepare());
  // Sending the scope directly to the grid loads photos without task, so the failing sync, still
  // set in the fake, plays no part.
  store.send(FolderPickerFeature::grid{FolderGrid::scopeChanged{FolderCatalog::Scope::all()}},
             [](FolderPickerFeature::State& s) { s.grid.scope = FolderCatalog::Scope::all(); });
  store.receive(FolderPickerFeature::grid{FolderGrid::photosLoaded{std::string("The disk went away.")}}, [](FolderPickerFeature::State& s) {
    s.alert = AlertState<FolderPickerFeature::AlertAction>{"The photos could not be read.", "The disk went away.", {}};
  });
}

TEST(FolderPickerFeature, AddSendsEveryImageFileOfTheChosenPhotosAndCancelCancels) {
  FolderPickerFeature::State initial(kRoot);
  // One photo made of two files, a raw image and a JPEG, as a camera writes them side by side.
  FolderPickerPhoto pair = photo("A.NEF", UTType::rawImage());
  pair.photo.images.push_back({FolderCatalog::File{kRoot, *RelativeURL::fromPath("A.JPG"), UTType::jpeg(), 1, Date()},
                               std::nullopt});
  initial.grid.selection = {photo("B.JPG"), pair};
  TestStore<FolderPickerFeature> store(initial);
  store.send(FolderPickerFeature::addButtonTapped{});
  // Two photos give three URLs: the photos in the order of the selection, and within a photo its
  // images in their own order.
  store.receive(FolderPickerFeature::delegate{{FolderPickerFeature::Delegate::didAdd{{urlOf("B.JPG"), urlOf("A.NEF"), urlOf("A.JPG")}}}});
  store.send(FolderPickerFeature::cancelButtonTapped{});
  store.receive(FolderPickerFeature::delegate{{FolderPickerFeature::Delegate::didCancel{}}});
}

TEST(FolderPickerFeature, ASecondTaskLeavesOneSynchronisationRunning) {
  FakeFolderClient fake;
  auto cancelled = std::make_shared<std::atomic<int>>(0);
  // Sleeps long enough to be still running when the second task arrives. The cancellation is
  // counted and thrown on, so the effect ends as cancelled and does not report a success.
  fake.sync = [cancelled](const auto&) {
    try {
      dependency<ContinuousClockKey>()->sleep(10s);
    } catch (const CancellationError&) {
      ++*cancelled;
      throw;
    }
  };
  TestStore<FolderPickerFeature> store(FolderPickerFeature::State(kRoot), FolderPickerFeature{}, fake.prepare());
  store.setExhaustivity(Exhaustivity::off);
  store.send(FolderPickerFeature::task{});
  // Lets the first task get through its read and into its sync; only then is there a running sync
  // for the second task to replace.
  store.skipReceivedActions();
  store.send(FolderPickerFeature::task{});
  store.skipReceivedActions();
  // The first sync learns of its cancellation on its worker: it has
  // stopped once its effect's body has returned.
  ASSERT_TRUE(waitForCancelledEffects(std::chrono::seconds(10)));
  EXPECT_EQ(fake.log->syncCalls, 2);
  EXPECT_EQ(*cancelled, 1) << "the first sync was stopped";
  // Two syncs were started and one has left, so the second alone remains.
  EXPECT_EQ(fake.log->syncsRunning, 1);
  store.advance(10s);
  store.receive(FolderPickerFeature::synced{});
  store.skipReceivedActions();
  // The cancelled sync must not bring a final read of its own, which would make this 4.
  EXPECT_EQ(fake.log->readStarts.size(), 3u) << "two first reads and one final read";
}

}  // namespace
}  // namespace pelora
