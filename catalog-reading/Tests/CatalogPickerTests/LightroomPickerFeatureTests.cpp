/*
 * Drives the Lightroom picker, its grid and its folder mapping by sending actions to a TestStore
 * and checking the state changes and the actions that come back. Most tests replace the catalog
 * client with a fake that counts opens, closes and root reads, while one runs the live client on
 * unreadable files. The rule that runs through them is ownership of the open catalog: a task opens
 * it once, holds it while its effect is in flight and closes it when that effect is cancelled, and
 * a failed open is never closed. Tests therefore end either with finish(), when nothing may still
 * be running, or by cancelling the effects and then waiting for the close.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "CatalogPicker/Lightroom/LightroomCatalogMappingFeature.h"
#include "CatalogPicker/Lightroom/LightroomGridFeature.h"
#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"
#include "CatalogPicker/Shared/FileManagerClient.h"
#include "Clocks/Clock.h"
#include "Database/Connection.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "LightroomCatalogFixture/LightroomCatalogFixture.h"
#include "SharedState/UserPreferences.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using Catalog = LightroomCatalog;
using LightroomGrid = LightroomGridFeature;
using Kind = Catalog::Collection::Kind;

// The space in the file name is deliberate input for the position key test, where it must come out
// as %20.
const AbsoluteURL kPickedCatalog = AbsoluteURL::fromFileSystemPath("/Volumes/Photos/Main Catalog.lrcat");
// The id matches the rootId given to photos by pickerPhoto. The path keeps its trailing slash
// because rootLocations is keyed by exactly this string, while the resolved RootURL is written
// without one.
const Catalog::Root kLightroomRoot{1, "2024", "/Pictures/2024/"};

// Builds a photo whose resolved file lies under the path of kLightroomRoot, so "A.NEF" becomes
// /Pictures/2024/A.NEF. Sidecars are bare extensions without a dot, as in {"JPG", "xmp"}.
LightroomPickerPhoto pickerPhoto(std::int64_t id, const std::string& path, std::vector<std::string> sidecars = {}) {
  Catalog::Photo photo;
  photo.id = id;
  photo.rootId = 1;
  photo.pathFromRoot = path;
  photo.sidecarExtensions = std::move(sidecars);
  return {photo, AbsoluteURL::fromFileSystemPath("/Pictures/2024/" + path), true};
}
// Uses the same prefix as pickerPhoto, so an expected URL equals the one the photo was built with.
AbsoluteURL fileAt(const std::string& path) { return AbsoluteURL::fromFileSystemPath("/Pictures/2024/" + path); }

// A client over one catalog that counts opens, closes and snapshots.
struct FakeLightroomClient {
  // Effects run on threads other than the test's, so the counters are atomic. openNow is the
  // balance of opens and closes; the other counters only grow.
  struct Log {
    std::atomic<int> opens = 0, closes = 0, snapshots = 0, openNow = 0, rootReads = 0;
    std::mutex mutex;
    std::condition_variable closed;
    // Cancelled effects close on their own threads: waits (boundedly) for them.
    int closesAfterCancelling(int expected) {
      // The predicate is checked under the same mutex that close takes while it counts, so a close
      // landing between the check and the wait cannot be missed.
      std::unique_lock lock(mutex);
      // After five seconds the wait gives up and the actual count is returned, so a close that
      // never comes shows as a failed comparison instead of a hung test.
      closed.wait_for(lock, 5s, [&] { return closes.load() >= expected; });
      return closes;
    }
  };
  // prepare() copies the whole fake into its closures. Sharing the log by pointer is what lets the
  // test read counts that the copies made.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  bool openFails = false;
  bool contentsFails = false;
  LightroomCatalogContents contents;
  // By default a root counts as found only once the mapping holds a location for its path. An
  // empty mapping thus gives one missing root, and locating it turns the last field to true.
  std::function<std::vector<LightroomRootLocation>(const Catalog::Mapping&)> roots = [](const Catalog::Mapping& mapping) {
    return std::vector<LightroomRootLocation>{{kLightroomRoot, mapping.location(kLightroomRoot), mapping.rootLocations.contains(kLightroomRoot.absolutePath)}};
  };

  // Captures the fake by value, so openFails, contentsFails, contents and roots must be set before
  // this is called; later changes to them do not reach the store.
  std::function<void(DependencyValues&)> prepare() const {
    return [fake = *this](DependencyValues& values) {
      LightroomCatalogClient client = LightroomCatalogClient::testValue();
      client.open = [fake](const AbsoluteURL&) {
        // Throws before anything is counted, so a failed open leaves opens and openNow at zero and
        // a close after it would be one too many.
        if (fake.openFails) throw std::runtime_error("The catalog is open in Lightroom Classic and can't be read.");
        ++fake.log->opens;
        // Only the step from zero to one takes a snapshot: a second open while the first is held
        // raises opens to 2 but leaves snapshots at 1.
        if (fake.log->openNow++ == 0) ++fake.log->snapshots;
      };
      client.close = [fake](const AbsoluteURL&) {
        --fake.log->openNow;
        // The lock covers the increment that closesAfterCancelling waits on; without it the
        // notification could fall between that method's check and its sleep.
        std::lock_guard lock(fake.log->mutex);
        ++fake.log->closes;
        fake.log->closed.notify_all();
      };
      client.contents = [fake](const Catalog::Mapping&) {
        if (fake.contentsFails) throw std::runtime_error("The catalog is damaged.");
        return fake.contents;
      };
      client.roots = [fake](const Catalog::Mapping& mapping) {
        ++fake.log->rootReads;
        // Reading roots with no open held fails, so a feature that closed its catalog between
        // reloads would get an error here rather than roots.
        if (fake.log->openNow == 0) throw CatalogNotOpen(mapping.url);
        return fake.roots(mapping);
      };
      // Answers any scope, filter and sort with no photos, which is why the tests expect
      // photosLoaded with an empty list after a change.
      client.photos = [](const Catalog::Mapping&, const Catalog::Scope&, const Catalog::Filter&, const PhotoSort&) {
        return std::vector<LightroomPickerPhoto>{};
      };
      values.set<LightroomCatalogClient>(client);
    };
  }
};

// The key escapes the dot as well as the space, giving "Main%20Catalog%2Elrcat", but keeps the
// slashes. The name is the file name without its extension.
TEST(LightroomPickerFeature, KeysThePositionByTheCatalogsEncodedPathAndNamesItByItsFile) {
  EXPECT_EQ(LightroomPickerFeature::positionKey(kPickedCatalog), "CatalogPickerLightroom:/Volumes/Photos/Main%20Catalog%2Elrcat");
  const LightroomPickerFeature::State state(Catalog::Mapping{kPickedCatalog, {}});
  EXPECT_EQ(state.name, "Main Catalog");
  EXPECT_EQ(state.sidebar.selection, LightroomSidebarItem::all());
  EXPECT_EQ(state.grid.filter, openLightroomFilter());
  EXPECT_EQ(state.grid.sort, (PhotoSort{PhotoSort::Field::captureTime, false}));
  // The grid starts without a scope even though the sidebar already selects everything; the scope
  // arrives later through scopeChanged.
  EXPECT_FALSE(state.grid.scope);
}

// Collection 7 is remembered but the catalog lists only collection 2, so the picker has to fall
// back without overwriting the memory.
TEST(LightroomPickerFeature, ARememberedCollectionThatIsGoneShowsEverythingAndStaysRemembered) {
  const LightroomPickerPosition stored{LightroomSidebarItem::collection(7), openLightroomFilter(),
                                       PhotoSort{PhotoSort::Field::fileName, true}};
  // The preference must be in place before the state below is built, since the state reads its
  // selection from it. The position's raw text is itself stored as a JSON string, hence encodeJSON
  // around rawValue().
  dependency<UserPreferencesKey>()->setText(LightroomPickerFeature::positionKey(kPickedCatalog), encodeJSON(stored.rawValue()));
  FakeLightroomClient fake;
  fake.contents.collections = {{2, std::nullopt, "Norway", Kind::collection, 4}};
  TestStore<LightroomPickerFeature> store(LightroomPickerFeature::State(Catalog::Mapping{kPickedCatalog, {}}, "Main"), LightroomPickerFeature{}, fake.prepare());
  EXPECT_EQ(store.state().sidebar.selection, LightroomSidebarItem::collection(7));
  store.send(LightroomPickerFeature::task{});
  // Loading replaces the whole sidebar state, which drops the selection of collection 7 and starts
  // again at everything. The grid then receives the matching scope and loads its photos.
  store.receive(LightroomPickerFeature::contentsLoaded{fake.contents}, [&](LightroomPickerFeature::State& s) { s.sidebar = LightroomSidebarFeature::State(fake.contents); });
  store.receive(LightroomPickerFeature::grid{LightroomGrid::scopeChanged{Catalog::Scope::all()}}, [](LightroomPickerFeature::State& s) { s.grid.scope = Catalog::Scope::all(); });
  store.receive(LightroomPickerFeature::grid{LightroomGrid::photosLoaded{std::vector<LightroomPickerPhoto>{}}});
  EXPECT_EQ(store.state().position.get(), stored) << "the fallback is not written";
  // The task's effect is still holding the catalog here, so nothing has been closed until the
  // effects are cancelled below.
  EXPECT_EQ(fake.log->closes, 0);
  store.skipInFlightEffects();
  EXPECT_EQ(fake.log->closesAfterCancelling(1), 1) << "closed when the picker goes";
}

// The error text travels inside contentsLoaded in place of the contents and becomes the alert's
// message. Tapping the alert's only button clears it and tells the parent didCancel.
TEST(LightroomPickerFeature, AFailedOpenAlertsAndNeverCloses) {
  FakeLightroomClient fake;
  fake.openFails = true;
  TestStore<LightroomPickerFeature> store(LightroomPickerFeature::State(Catalog::Mapping{kPickedCatalog, {}}, "Main"), LightroomPickerFeature{}, fake.prepare());
  store.send(LightroomPickerFeature::task{});
  store.receive(LightroomPickerFeature::contentsLoaded{std::string("The catalog is open in Lightroom Classic and can't be read.")},
                [](LightroomPickerFeature::State& s) {
                  s.alert = AlertState<LightroomPickerFeature::AlertAction>{"The catalog could not be opened.",
                                                       "The catalog is open in Lightroom Classic and can't be read.",
                                                       {{"Close", ButtonRole::none, LightroomPickerFeature::AlertAction::closeButtonTapped}}};
                });
  store.send(LightroomPickerFeature::alert{PresentationAction<LightroomPickerFeature::AlertAction>::presented(LightroomPickerFeature::AlertAction::closeButtonTapped)},
             [](LightroomPickerFeature::State& s) { s.alert = std::nullopt; });
  store.receive(LightroomPickerFeature::delegate{{LightroomPickerFeature::Delegate::didCancel{}}});
  // Passes only if no effect is left: after a failed open there is nothing to hold, so the task
  // has ended by itself.
  store.finish();
  EXPECT_EQ(fake.log->closes, 0);
}

// Here the open succeeds and the read after it fails. The catalog stays open while the alert is
// up, and the one open is matched by one close when the effects are cancelled.
TEST(LightroomPickerFeature, ContentsFailingAfterAnOpenClosesOnceOnDismissal) {
  FakeLightroomClient fake;
  fake.contentsFails = true;
  TestStore<LightroomPickerFeature> store(LightroomPickerFeature::State(Catalog::Mapping{kPickedCatalog, {}}, "Main"), LightroomPickerFeature{}, fake.prepare());
  // The test is about counting, so the full alert state need not be spelled out; only its title is
  // checked.
  store.setExhaustivity(Exhaustivity::off);
  store.send(LightroomPickerFeature::task{});
  store.receive(LightroomPickerFeature::contentsLoaded{std::string("The catalog is damaged.")});
  EXPECT_EQ(store.state().alert->title, "The catalog could not be opened.");
  EXPECT_EQ(fake.log->closes, 0);
  store.skipInFlightEffects();
  EXPECT_EQ(fake.log->opens, 1);
  EXPECT_EQ(fake.log->closesAfterCancelling(1), 1);
}

// A clock whose waits end at once: the snapshot's retry of a catalog that
// cannot be copied or opened need not take its second.
struct NoWaitClock final : Clock {
  Instant now() const override { return {}; }
  void sleepUntil(Instant) override {}
};

// Files that are no readable catalog, opened through the live client: the
// picker's alert says so in one sentence with SQLite's or the system's
// reason, and never shows the statement or the paths.
TEST(LightroomPickerFeature, ACatalogThatCannotBeReadAlertsWithTheReasonAlone) {
  testing::TemporaryDirectory folder;
  const auto at = [&](const char* name) { return folder.path() / name; };
  // SQLite takes a zero-length file for an empty database, so opening it succeeds and the first
  // query fails on a missing table.
  std::ofstream(at("Empty.lrcat")).close();
  {
    // About 4000 bytes of text, well past SQLite's 100-byte header, so the file is rejected for
    // its content and not for its length.
    std::ofstream text(at("Notes.lrcat"));
    for (int i = 0; i < 100; ++i) text << "Not a catalog, just notes about photos.\n";
  }
  {
    // Starts from a complete catalog and drops a single table, so the read gets past the root
    // folders and fails only at the images.
    testing::LightroomCatalogFixture fixture;
    fixture.roots = {{1, "2024", "/Pictures/2024/"}};
    fixture.folders = {{1, 1, ""}};
    fixture.addPhoto(1, 1, "IMG_0001", "CR2");
    fixture.write(at("NoImages.lrcat"));
    Connection::open(at("NoImages.lrcat").string())->execute("DROP TABLE Adobe_images");
  }
  struct Case {
    const char* name;
    const char* message;
  };
  // The empty file lacks both tables yet reports AgLibraryRootFolder, which shows that the roots
  // are read before the images. A missing file gives the system's reason instead of one from
  // SQLite.
  const Case cases[] = {
      {"Empty.lrcat", "This catalog cannot be read: no such table: AgLibraryRootFolder."},
      {"Notes.lrcat", "This catalog cannot be read: file is not a database."},
      {"NoImages.lrcat", "This catalog cannot be read: no such table: Adobe_images."},
      {"Missing.lrcat", "This catalog cannot be read: no such file or directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Catalog::Mapping catalog{AbsoluteURL::fromFileSystemPath(at(c.name).string()), {}};
    TestStore<LightroomPickerFeature> store(LightroomPickerFeature::State(catalog, "Main"), LightroomPickerFeature{},
                                            [](DependencyValues& values) {
                                              // Replaces the store's clock, so that a retry delay
                                              // ends at once instead of waiting for the test to
                                              // advance time.
                                              values.set<ContinuousClockKey>(std::make_shared<NoWaitClock>());
                                              values.set<LightroomCatalogClient>(
                                                  LightroomCatalogClient::over(LightroomCatalogBackend::live()));
                                            });
    store.send(LightroomPickerFeature::task{});
    store.receive(LightroomPickerFeature::contentsLoaded{std::string(c.message)}, [&](LightroomPickerFeature::State& s) {
      s.alert = AlertState<LightroomPickerFeature::AlertAction>{
          LightroomPickerFeature::catalogAlertTitle,
          c.message,
          {{"Close", ButtonRole::none, LightroomPickerFeature::AlertAction::closeButtonTapped}}};
    });
    store.skipInFlightEffects();
  }
}

// Photo 5 gives A.NEF and A.JPG but not its xmp, photo 6 gives B.NEF, and photo 9 gives nothing
// because it has no file. Each file is paired with the id of its photo, so both files of photo 5
// carry 5.
TEST(LightroomPickerFeature, AddSendsEachChosenPhotosMasterAndSidecarsButNoXMP) {
  LightroomPickerFeature::State initial(Catalog::Mapping{kPickedCatalog, {}}, "Main");
  auto withoutFile = pickerPhoto(9, "C.NEF");
  withoutFile.file.reset();
  initial.grid.selection = {pickerPhoto(5, "A.NEF", {"JPG", "xmp"}), pickerPhoto(6, "B.NEF"), withoutFile};
  // No client is prepared: the result is worked out from the selection already in the state.
  TestStore<LightroomPickerFeature> store(initial);
  store.send(LightroomPickerFeature::addButtonTapped{});
  store.receive(LightroomPickerFeature::delegate{{LightroomPickerFeature::Delegate::didAdd{{{fileAt("A.NEF"), 5}, {fileAt("A.JPG"), 5}, {fileAt("B.NEF"), 6}}}}});
}

// Unlike the fallback for a vanished collection, a choice sent by the user changes both the
// visible state and the shared position.
TEST(LightroomPickerFeature, TheUsersChoicesAreRememberedAndAPhotoLoadFailureAlerts) {
  FakeLightroomClient fake;
  TestStore<LightroomPickerFeature> store(LightroomPickerFeature::State(Catalog::Mapping{kPickedCatalog, {}}, "Main"), LightroomPickerFeature{}, fake.prepare());
  store.send(LightroomPickerFeature::sidebar{LightroomSidebarFeature::selectionChanged{LightroomSidebarItem::rating(3)}}, [](LightroomPickerFeature::State& s) {
    s.sidebar.selection = LightroomSidebarItem::rating(3);
    // The position is shared state, so the expected change is made through withLock. Only the
    // selection is touched; the filter and sort stay as they were.
    s.position.withLock([](LightroomPickerPosition& p) { p.selection = LightroomSidebarItem::rating(3); });
  });
  store.receive(LightroomPickerFeature::grid{LightroomGrid::scopeChanged{Catalog::Scope::rating(3)}}, [](LightroomPickerFeature::State& s) { s.grid.scope = Catalog::Scope::rating(3); });
  store.receive(LightroomPickerFeature::grid{LightroomGrid::photosLoaded{std::vector<LightroomPickerPhoto>{}}});
  Catalog::Filter picked = openLightroomFilter();
  picked.flags = {Catalog::Flag::picked};
  store.send(LightroomPickerFeature::grid{LightroomGrid::filterChanged{picked}}, [&](LightroomPickerFeature::State& s) {
    s.grid.filter = picked;
    s.position.withLock([&](LightroomPickerPosition& p) { p.filter = picked; });
  });
  // A new filter reloads the photos although the scope is unchanged. The list was and stays empty,
  // so no state change is listed.
  store.receive(LightroomPickerFeature::grid{LightroomGrid::photosLoaded{std::vector<LightroomPickerPhoto>{}}});
  // The failure is sent in directly as a string, as the fake never fails to list photos. The
  // picker turns the grid's failure into its own alert, which lists no buttons.
  store.send(LightroomPickerFeature::grid{LightroomGrid::photosLoaded{std::string("The snapshot is gone.")}}, [](LightroomPickerFeature::State& s) {
    s.alert = AlertState<LightroomPickerFeature::AlertAction>{"The photos could not be read.", "The snapshot is gone.", {}};
  });
}

TEST(LightroomGridFeature, FiltersInForceAndAFailedLoadEmptiesThePhotos) {
  LightroomGrid::State state(Catalog::Mapping{kPickedCatalog, {}});
  EXPECT_FALSE(state.isFiltered());
  // All three flag values are listed in another order than might be written elsewhere, unflagged
  // being nullopt. Accepting all of them is no restriction, whereas a set of one color label is.
  state.filter.flags = {Catalog::Flag::rejected, std::nullopt, Catalog::Flag::picked};
  EXPECT_FALSE(state.isFiltered()) << "sets compare by content";
  state.filter.colorLabels = std::set<std::string>{"Blue"};
  EXPECT_TRUE(state.isFiltered());

  FakeLightroomClient fake;
  LightroomGrid::State initial(Catalog::Mapping{kPickedCatalog, {}});
  // A photo is put in first so that the empty result has something to clear.
  initial.photos = {pickerPhoto(1, "A.NEF")};
  TestStore<LightroomGrid> store(initial, LightroomGrid{}, fake.prepare());
  // The scope is already unset, so sending this changes no state by itself; the change comes with
  // the empty photosLoaded that follows.
  store.send(LightroomGrid::scopeChanged{std::nullopt});
  store.receive(LightroomGrid::photosLoaded{std::vector<LightroomPickerPhoto>{}}, [](LightroomGrid::State& s) { s.photos.clear(); });
}

using M = LightroomCatalogMappingFeature;

// Follows one root through locate, reset, a reset with nothing to undo and a second locate. Each
// change reloads the roots, and all of it runs on the open made by the first task.
TEST(LightroomCatalogMappingFeature, LocatingStoresTheFolderUnderTheRootsPathAndReloads) {
  FakeLightroomClient fake;
  TestStore<M> store(M::State(Catalog::Mapping{kPickedCatalog, {}}), M{}, fake.prepare());
  store.setExhaustivity(Exhaustivity::off);
  store.send(M::task{});
  store.receive(M::rootsLoaded{std::vector<LightroomRootLocation>{{kLightroomRoot, RootURL::fromFileSystemPath("/Pictures/2024"), false}}});
  EXPECT_EQ(store.state().missingRootCount(), 1);

  store.send(M::locationChosen{URL::fileURL("/Volumes/New/2024", true)});  // nobody asked: nothing happens
  EXPECT_TRUE(store.state().mapping.rootLocations.empty());
  // Remembers which root the next chosen folder belongs to. Without this step a chosen folder is
  // ignored, as the send above shows.
  store.send(M::locateButtonTapped{kLightroomRoot}, [](M::State& s) {
    s.locating = kLightroomRoot;
    s.isLocating = true;
  });
  // Clears the pending root, so one request accepts one folder, and stores the folder under the
  // root's original path "/Pictures/2024/" rather than under its id.
  store.send(M::locationChosen{URL::fileURL("/Volumes/New/2024", true)}, [](M::State& s) {
    s.locating.reset();
    s.mapping.rootLocations[kLightroomRoot.absolutePath] = RootURL::fromFileSystemPath("/Volumes/New/2024");
  });
  store.receive(M::rootsLoaded{std::vector<LightroomRootLocation>{{kLightroomRoot, RootURL::fromFileSystemPath("/Volumes/New/2024"), true}}});
  store.send(M::locatingChanged{false});
  EXPECT_TRUE(store.state().isMapped(kLightroomRoot));
  EXPECT_EQ(store.state().missingRootCount(), 0);
  // Removing the override sends the root back to its original path, which the fake reports as not
  // found, so the reload ends with false again.
  store.send(M::resetButtonTapped{kLightroomRoot}, [](M::State& s) { s.mapping.rootLocations.clear(); });
  store.receive(M::rootsLoaded{std::vector<LightroomRootLocation>{{kLightroomRoot, RootURL::fromFileSystemPath("/Pictures/2024"), false}}});
  store.send(M::resetButtonTapped{kLightroomRoot});  // no override: still a reload
  store.receive(M::rootsLoaded{std::vector<LightroomRootLocation>{{kLightroomRoot, RootURL::fromFileSystemPath("/Pictures/2024"), false}}});
  store.send(M::locateButtonTapped{kLightroomRoot});
  store.send(M::locationChosen{URL::fileURL("/Volumes/New/2024", true)});
  store.skipReceivedActions();
  EXPECT_EQ(fake.log->opens, 1) << "one open held throughout";
  EXPECT_EQ(fake.log->snapshots, 1);
  EXPECT_FALSE(store.state().failure) << "no footer";
  store.skipInFlightEffects();
  EXPECT_EQ(fake.log->closesAfterCancelling(1), 1);
}

// The reads are numbered: 1 is the task's, 2 the first reset's, 3 the second's. Read 2 is made to
// finish last, and its late answer must not replace that of read 3.
TEST(LightroomCatalogMappingFeature, OfTwoQuickResetsOnlyTheSecondLands) {
  FakeLightroomClient fake;
  // Held by pointer because the closure is copied into the client; the copies must go on counting
  // from one number.
  auto reads = std::make_shared<std::atomic<int>>(0);
  fake.roots = [reads](const Catalog::Mapping& mapping) {
    const int read = ++*reads;
    // Sleeps on the store's clock, so the read stays pending until the test advances it by the
    // same ten seconds.
    if (read == 2) dependency<ContinuousClockKey>()->sleep(10s);  // the first reset's read is still running
    // The read's number is used as the root's id, so the final state tells which read it came
    // from.
    return std::vector<LightroomRootLocation>{{{read, "", "/Pictures/2024/"}, mapping.location(kLightroomRoot), true}};
  };
  TestStore<M> store(M::State(Catalog::Mapping{kPickedCatalog, {}}), M{}, fake.prepare());
  store.setExhaustivity(Exhaustivity::off);
  store.send(M::task{});
  // Takes in read 1 before the resets are sent, which keeps the numbering fixed.
  store.skipReceivedActions();
  store.send(M::resetButtonTapped{kLightroomRoot});
  store.send(M::resetButtonTapped{kLightroomRoot});
  // Gives read 2 the time to finish, so the check below would see id 2 if its answer were still
  // accepted.
  store.advance(10s);
  store.skipReceivedActions();
  ASSERT_EQ(store.state().roots.size(), 1u);
  EXPECT_EQ(store.state().roots[0].root.id, 3) << "the second reset's read";
  store.skipInFlightEffects();
}

// The mapping feature keeps the error as text in failure instead of raising an alert. As nothing
// was opened, its task ends without being cancelled.
TEST(LightroomCatalogMappingFeature, AFailedOpenShowsItsErrorAndNeverCloses) {
  FakeLightroomClient fake;
  fake.openFails = true;
  TestStore<M> store(M::State(Catalog::Mapping{kPickedCatalog, {}}), M{}, fake.prepare());
  store.send(M::task{});
  store.receive(M::rootsLoaded{std::string("The catalog is open in Lightroom Classic and can't be read.")},
                [](M::State& s) { s.failure = "The catalog is open in Lightroom Classic and can't be read."; });
  store.finish();
  EXPECT_EQ(fake.log->closes, 0);
}

TEST(LightroomCatalogMappingFeature, RevealInFileManagerRevealsTheResolvedFolder) {
  // Shared with the client's closure, which stores the URLs it is given in place of showing them.
  auto shown = std::make_shared<std::vector<AbsoluteURL>>();
  TestStore<M> store(M::State(Catalog::Mapping{kPickedCatalog, {}}), M{}, [shown](DependencyValues& values) {
    values.set<FileManagerClient>({[shown](std::vector<AbsoluteURL> urls) { *shown = std::move(urls); }});
  });
  // The root's own path is /Pictures/2024/ while its resolved location is on another volume; the
  // latter is the one that must be revealed.
  store.send(M::revealInFileManagerButtonTapped{{kLightroomRoot, RootURL::fromFileSystemPath("/Volumes/New/2024"), true}});
  store.finish();
  EXPECT_EQ(*shown, std::vector<AbsoluteURL>{AbsoluteURL::fromFileSystemPath("/Volumes/New/2024")});
}

}  // namespace
}  // namespace pelora
