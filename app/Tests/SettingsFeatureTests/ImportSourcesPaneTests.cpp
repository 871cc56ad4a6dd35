/*
 * Exercises the list of import sources, the folder and catalog editors behind it, and the tracking
 * that warns of missing locations. Tests write rows to a SQLite file, build a store with open() or
 * an editor helper, send actions, and use deliver() to take in query results and what effects
 * sent. The fakes share one Log, which is both their script (offline bindings, catalog roots,
 * paths that fail) and their record of what was opened, closed, watched and revealed. Effects may
 * call the fakes from other threads, so the log is read and written under its mutex. A test has to
 * let go of that mutex before it triggers effects that need it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <chrono>
#include <vector>

#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"
#include "Clocks/Scheduler.h"
#include "Concurrency/AsyncStream.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsFeature/ImportSourceListFeature.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsTestDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {
namespace {

using Catalog = LightroomCatalog;
using SourceListF = ImportSourceListFeature;
using Folder = FolderSourceFeature;
using LR = LightroomCatalogSourceFeature;
using SourcePath = StackAction<ImportSourceListPath::State, ImportSourceListPath::Action>;

RootURL folder(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// A settings database on disk whose observed queries fetch within each
// write, with fakes for the binding observer, the catalog client and the
// file manager that note what they were asked.
class ImportSourcesPaneTest : public ::testing::Test {
 protected:
  ImportSourcesPaneTest() {
    // This counter and the process id keep the files of consecutive tests and of parallel runs
    // apart.
    static int next = 0;
    file = std::filesystem::temp_directory_path() /
           ("import-sources-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // The re-fetch runs on the writing thread, so its rows are waiting on the main queue when the
    // write returns and deliver() just has to drain it.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
  }
  ~ImportSourcesPaneTest() override {
    // The fixture's handle is dropped before the files go.
    database.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }

  // The handlers hold a copy of the log pointer and not this, so an effect that ends late still
  // has a log to write to. The returned function itself uses this and must be called while the
  // fixture lives.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      // Reads machine at the time of the call, so a test that changes machine.id has to do it
      // before it opens a store.
      machine.install(values);
      values.set<DefaultDatabaseKey>(*database);
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{.handler = [log = log](std::vector<URL> urls) {
        std::lock_guard lock(log->mutex);
        for (auto& url : urls) log->revealed.push_back(url);
      }});
      PathBindingsObserverClient observer = PathBindingsObserverClient::testValue();
      // One call is one follower starting. It is noted, gets a first state and keeps its stream.
      // The state is decided here from log->offline, so a later change to that map is seen just by
      // followers that start afterwards.
      observer.pathBindingStates = [log = log](const PathBinding::ID& id) {
        std::lock_guard lock(log->mutex);
        log->watched.push_back(id);
        auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
        const auto offline = log->offline.find(id);
        if (offline != log->offline.end()) continuation.yield(PathBindingState{PathBindingState::Offline{offline->second}});
        else continuation.yield(PathBindingState{PathBindingState::Open{}});
        log->feeds.push_back(continuation);  // kept open: the binding lives on
        return stream;
      };
      values.set<PathBindingsObserverClient>(observer);
      LightroomCatalogClient client = LightroomCatalogClient::testValue();
      // A path in unopenable throws before it is noted, so opens holds the catalogs that did open.
      client.open = [log = log](const AbsoluteURL& url) {
        std::lock_guard lock(log->mutex);
        if (log->unopenable.contains(url.path())) throw std::runtime_error("The catalog is open in Lightroom Classic.");
        log->opens.push_back(url.path());
      };
      client.close = [log = log](const AbsoluteURL& url) {
        std::lock_guard lock(log->mutex);
        log->closes.push_back(url.path());
      };
      // Answers from the script, numbering the roots from 1 in their listed order and applying the
      // relocations the mapping carries. A path without an entry has no roots, as operator[] then
      // adds an empty list. An unreadable path throws here, after its open has succeeded.
      client.roots = [log = log](const Catalog::Mapping& mapping) {
        std::lock_guard lock(log->mutex);
        if (log->unreadable.contains(mapping.url.path())) throw std::runtime_error("The snapshot is gone.");
        std::vector<LightroomRootLocation> roots;
        std::int64_t id = 1;
        for (const auto& [path, available] : log->roots[mapping.url.path()]) {
          const Catalog::Root root{id++, "", path};
          roots.push_back({root, mapping.location(root), available});
        }
        return roots;
      };
      values.set<LightroomCatalogClient>(client);
    };
  }
  template <class Body>
  decltype(auto) here(Body&& body) {
    // Code that builds state or looks up the machine or the database has to run in here; the
    // result of the body is passed on as it is.
    return withDependencies(prepare(), std::forward<Body>(body));
  }
  template <class T>
  T write(const std::function<T(Connection&)>& body) {
    // T has to be written out by the caller, since it cannot be deduced from a lambda given for a
    // std::function. A body with nothing to report returns an int.
    return here([&] { return database->write([&](Connection& c) { return body(c); }); });
  }
  ImportSource addFolder(const std::string& path) {
    return write<ImportSource>([&](Connection& c) { return insertFolderSource(c, folder(path)); });
  }
  ImportSource addCatalog(const std::string& path) {
    return write<ImportSource>([&](Connection& c) { return insertLightroomCatalogSource(c, folder(path)); });
  }
  LocatedImportSource located(const ImportSource::ID& id) {
    // Runs under the dependencies because the answer depends on the machine: pathBindingId is
    // empty for a source that is bound elsewhere. The source has to exist.
    return here([&] { return *database->read([&](Connection& c) { return LocatedImportSourceRequest(id).fetch(c); }); });
  }
  std::string storedName(const ImportSource::ID& id) {
    // Reads the column itself, so the result is what was stored and not what an editor shows.
    return *database->read(
        [&](Connection& c) { return c.fetchOne<std::string>("SELECT name FROM importSources WHERE id = ?", id); });
  }
  std::int64_t count(const std::string& table) {
    return *database->read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
  }
  // Hands the queries' new results over, and what the effects sent.
  template <class F>
  void deliver(TestStore<F>& store) {
    // The queue is drained first, so that the actions its results cause are there to be taken in.
    here([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
    store.skipReceivedActions();
  }
  // The followers and counters run on the task pool and may not have sent
  // yet when the main queue is first drained: deliver until `done` holds
  // (or a few seconds pass, and the expectations after it say what is off).
  template <class F, class Done>
  void deliverUntil(TestStore<F>& store, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      // Delivers before asking, so done() judges the newest state.
      deliver(store);
      // The callers' done() locks the log itself, so the lock must not be held here: a std::mutex
      // cannot be locked twice by one thread.
      if (done() || std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  template <class F>
  std::unique_ptr<TestStore<F>> open(typename F::State state) {
    auto store = std::make_unique<TestStore<F>>(std::move(state), F{}, prepare());
    store->setExhaustivity(Exhaustivity::off);
    // Hands over the first query results. A test that needs the state from before them builds its
    // store by hand.
    deliver(*store);
    return store;
  }
  std::unique_ptr<TestStore<Folder>> folderEditor(const ImportSource::ID& id) {
    // Kept in a local because url below refers into it. std::get throws if the source is not a
    // folder.
    const auto source = located(id);
    const auto& url = std::get<LocatedImportSource::Location::Folder>(source.location.value).url;
    return open<Folder>(here([&] { return Folder::State::make(source.id, source.name, url, source.pathBindingId); }));
  }
  std::unique_ptr<TestStore<LR>> catalogEditor(const ImportSource::ID& id) {
    // The root locations stored for the catalog come along, so the editor starts with the
    // relocations made earlier.
    const auto source = located(id);
    const auto& catalog = std::get<LocatedImportSource::Location::LightroomCatalogFile>(source.location.value);
    return open<LR>(here([&] {
      return LR::State(source.id, source.name, {catalog.url, catalog.rootLocations}, source.pathBindingId);
    }));
  }

  // Shared by the fakes and the tests. Script entries have to be in place before the effect that
  // should see them starts.
  struct Log {
    std::mutex mutex;
    std::vector<URL> revealed;
    // One entry for each follower started, repeats included, so its size tells how often followers
    // were restarted.
    std::vector<PathBinding::ID> watched;
    std::vector<AsyncStream<PathBindingState>::Continuation> feeds;
    // A binding listed here is offline. The value is a name to show, such as "Card", and may be
    // absent.
    std::map<PathBinding::ID, std::optional<std::string>> offline;
    std::vector<std::string> opens, closes;
    std::set<std::string> unopenable, unreadable;
    // Catalog path -> its roots' recorded paths and availability.
    std::map<std::string, std::vector<std::pair<std::string, bool>>> roots;
  };
  std::filesystem::path file;
  std::optional<Database> database;
  testing::TestMachine machine;
  // Shared so that the handlers can keep it alive beyond the fixture.
  std::shared_ptr<Log> log = std::make_shared<Log>();
};

// --- The folder editor

TEST_F(ImportSourcesPaneTest, AFolderNameIsStoredTrimmedAndABlankOneWritesNothing) {
  // The state keeps the text as typed while the row gets the trimmed form, so "  Trips " is shown
  // but "Trips" is stored. A blank text is shown as well but not stored, so clearing the field to
  // type a new name does not lose the old one.
  const auto row = addFolder("/P/Trips");
  auto store = folderEditor(row.id);
  store->send(Folder::nameChanged{"  Trips "}, [](Folder::State& s) { s.name = "  Trips "; });
  EXPECT_EQ(storedName(row.id), "Trips");
  store->send(Folder::nameChanged{"   "}, [](Folder::State& s) { s.name = "   "; });
  EXPECT_EQ(storedName(row.id), "Trips");
  // From here on the editor follows its row. The rename below arrives through that, and must not
  // replace what the user is typing.
  store->send(Folder::task{});
  deliver(*store);
  write<int>([&](Connection& c) {
    renameImportSource(c, row.id, "Elsewhere");
    return 0;
  });
  deliver(*store);
  EXPECT_EQ(store->state().name, "   ") << "a name stored elsewhere does not replace the typed one";
  store->skipInFlightEffects();
}

TEST_F(ImportSourcesPaneTest, AFolderChosenWithoutABindingHereBindsItAndTheStatusFollowsIt) {
  machine.id = "machine-b";  // the source is registered (and bound) on machine A only
  // Installs a plain TestMachine instead of the fixture's, so the binding is written under another
  // machine's id and machine-b has none.
  const auto row = withDependencies([&](DependencyValues& v) { testing::TestMachine{}.install(v); }, [&] {
    return database->write([](Connection& c) { return insertFolderSource(c, folder("/A/Photos")); });
  });
  const auto source = located(row.id);
  ASSERT_FALSE(source.pathBindingId);
  auto store = folderEditor(row.id);
  store->send(Folder::task{});
  deliver(*store);
  EXPECT_EQ(store->state().pathBindingStatus, PathBindingStatus(PathBindingStatus::Missing{}));
  // The choice writes a binding for this machine. The delivery then brings its id into the state
  // and starts a follower on it, and the status goes from Missing to the fake's Open.
  store->send(Folder::folderChosen{{URL::fileURL("/B/Photos", DirectoryHint::isDirectory)}},
              [](Folder::State& s) { s.url = RootURL::fromFileSystemPath("/B/Photos"); });
  deliver(*store);
  const auto bound = located(row.id).pathBindingId;
  ASSERT_TRUE(bound);
  EXPECT_EQ(store->state().pathBindingId, bound);
  EXPECT_EQ(store->state().pathBindingStatus, PathBindingStatus(PathBindingStatus::Open{}));
  {
    // Just one entry: there was nothing to watch while the binding was missing.
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->watched, std::vector<PathBinding::ID>{*bound});
  }
  store->skipInFlightEffects();
}

// The failure comes as a string in the same action as a chosen folder. It changes nothing, not
// even isChoosingFolder.
TEST_F(ImportSourcesPaneTest, AFailedChoiceChangesNothingAndRevealShowsTheFolder) {
  const auto row = addFolder("/P/Trips");
  auto store = folderEditor(row.id);
  store->send(Folder::chooseFolderButtonTapped{}, [](Folder::State& s) { s.isChoosingFolder = true; });
  store->send(Folder::folderChosen{{std::string("cancelled")}});
  EXPECT_TRUE(store->state().isChoosingFolder);
  store->send(Folder::revealInFileManagerButtonTapped{});
  store->skipInFlightEffects();
  store->finish();
  std::lock_guard lock(log->mutex);
  ASSERT_EQ(log->revealed.size(), 1u);
  // The trailing slash is there because the folder is revealed as a directory URL.
  EXPECT_EQ(log->revealed[0].path(), "/P/Trips/");
}

// Both editors are opened while their sources still have a location, and then the rows lose their
// registration. With none to move, each choice ends in an issue, and the editors must go on
// showing the old location instead of one that was never stored.
TEST_F(ImportSourcesPaneTest, RelocatingASourceWithoutRegistrationKeepsItsLocationShownAndStored) {
  const auto folderRow = addFolder("/P/Trips");
  const auto catalogRow = addCatalog("/P/Main.lrcat");
  auto folderStore = folderEditor(folderRow.id);
  auto catalogStore = catalogEditor(catalogRow.id);
  write<int>([&](Connection& c) {
    c.execute("UPDATE importSources SET pathRegistrationId = NULL");
    return 0;
  });
  ExpectedIssues issues("no");
  folderStore->send(Folder::folderChosen{{URL::fileURL("/Q/Elsewhere", DirectoryHint::isDirectory)}});
  catalogStore->send(LR::catalogChosen{{URL::fileURL("/Q/Other.lrcat", DirectoryHint::notDirectory)}});
  // Lets the catalog editor's work end before the issues are counted, one for each editor.
  catalogStore->finish();
  EXPECT_EQ(issues.matched(), 2);
  EXPECT_EQ(folderStore->state().url, RootURL::fromFileSystemPath("/P/Trips"));
  EXPECT_EQ(catalogStore->state().mapping.mapping.url.path(), "/P/Main.lrcat");
  // The new catalog is not opened, because the relocation has already failed by then.
  std::lock_guard lock(log->mutex);
  EXPECT_TRUE(log->opens.empty()) << "nothing opened";
}

// --- The catalog editor

TEST_F(ImportSourcesPaneTest, ANewCatalogKeepsTheRootLocationsItSharesAndDropsTheOthers) {
  // Saved locations are matched by the root's recorded path. Same.lrcat has both old roots, so
  // both locations stay; Other.lrcat has neither, so both go from the state and from the table.
  // Locked.lrcat comes in between: it cannot be opened, its roots are unknown, and so nothing may
  // be dropped on its account.
  const auto row = addCatalog("/P/Main.lrcat");
  write<int>([&](Connection& c) {
    mapLightroomRoot(c, row.id, "/Old/2023/", folder("/New/2023"));
    mapLightroomRoot(c, row.id, "/Old/2024/", folder("/New/2024"));
    return 0;
  });
  {
    // In a block of its own, because the fakes take the same mutex during the sends below.
    std::lock_guard lock(log->mutex);
    log->roots["/P/Same.lrcat"] = {{"/Old/2023/", true}, {"/Old/2024/", true}};
    log->roots["/P/Other.lrcat"] = {{"/Elsewhere/", false}};
    log->unopenable.insert("/P/Locked.lrcat");
  }
  auto store = catalogEditor(row.id);
  ASSERT_EQ(store->state().savedRootLocations.size(), 2u);
  store->send(LR::catalogChosen{{URL::fileURL("/P/Same.lrcat", DirectoryHint::notDirectory)}});
  store->skipReceivedActions();
  EXPECT_EQ(store->state().mapping.mapping.url.path(), "/P/Same.lrcat");
  EXPECT_EQ(store->state().savedRootLocations.size(), 2u) << "same roots: every location kept";
  EXPECT_EQ(count("lightroomCatalogRoots"), 2);

  store->send(LR::catalogChosen{{URL::fileURL("/P/Locked.lrcat", DirectoryHint::notDirectory)}});
  store->skipReceivedActions();
  EXPECT_EQ(store->state().savedRootLocations.size(), 2u) << "a catalog that cannot be opened prunes nothing";

  store->send(LR::catalogChosen{{URL::fileURL("/P/Other.lrcat", DirectoryHint::notDirectory)}});
  store->skipReceivedActions();
  EXPECT_TRUE(store->state().savedRootLocations.empty());
  EXPECT_TRUE(store->state().mapping.mapping.rootLocations.empty());
  EXPECT_EQ(count("lightroomCatalogRoots"), 0);
  std::lock_guard lock(log->mutex);
  EXPECT_TRUE(log->closes.empty()) << "the editor never closes what it opened";
}

TEST_F(ImportSourcesPaneTest, LocatingARootWritesOneRelocationResettingOneRemoval) {
  // Locating takes two actions: the button names the root, and the chosen folder is then stored
  // for it. Resetting needs just the one.
  const auto row = addCatalog("/P/Main.lrcat");
  auto store = catalogEditor(row.id);
  using M = LightroomCatalogMappingFeature;
  const Catalog::Root root{1, "", "/Old/2023/"};
  store->send(LR::mapping{M::locateButtonTapped{root}});
  store->send(LR::mapping{M::locationChosen{URL::fileURL("/New/2023", DirectoryHint::isDirectory)}});
  store->skipReceivedActions();
  EXPECT_EQ(store->state().savedRootLocations.at("/Old/2023/"), folder("/New/2023"));
  // The relocation is also part of the source that is read back from the database, not just of the
  // editor's state.
  EXPECT_EQ(located(row.id).catalogSource(),
            CatalogSource::lightroom({AbsoluteURL::fromFileSystemPath("/P/Main.lrcat"), {{"/Old/2023/", folder("/New/2023")}}}));
  // The same folder again: the dictionaries are equal, nothing is written.
  store->send(LR::mapping{M::locateButtonTapped{root}});
  store->send(LR::mapping{M::locationChosen{URL::fileURL("/New/2023", DirectoryHint::isDirectory)}});
  store->skipReceivedActions();
  EXPECT_EQ(count("lightroomCatalogRoots"), 1);
  store->send(LR::mapping{M::resetButtonTapped{root}});
  store->skipReceivedActions();
  EXPECT_TRUE(store->state().savedRootLocations.empty());
  EXPECT_EQ(count("lightroomCatalogRoots"), 0);
  store->skipInFlightEffects();
}

TEST_F(ImportSourcesPaneTest, ADeliveryOfAnotherCatalogReplacesTheMappingEditorAndRevealShowsTheFile) {
  const auto row = addCatalog("/P/Main.lrcat");
  auto store = catalogEditor(row.id);
  // locating serves as a marker here. The button sets it, so it is still there if the mapping
  // editor was kept and gone if a new one took its place.
  store->send(LR::sourceChanged{located(row.id)});
  store->send(LR::mapping{LightroomCatalogMappingFeature::locateButtonTapped{{1, "", "/Old/"}}});
  ASSERT_TRUE(store->state().mapping.locating);
  store->send(LR::sourceChanged{located(row.id)});
  EXPECT_TRUE(store->state().mapping.locating) << "an equal delivery keeps the mapping editor";
  // Just this copy is changed, and the row still says /P/Main.lrcat, so the new location can come
  // from nothing but the action.
  auto moved = located(row.id);
  std::get<LocatedImportSource::Location::LightroomCatalogFile>(moved.location.value).url =
      AbsoluteURL::fromFileSystemPath("/Q/Main.lrcat");
  store->send(LR::sourceChanged{moved});
  EXPECT_FALSE(store->state().mapping.locating);
  EXPECT_EQ(store->state().mapping.mapping.url.path(), "/Q/Main.lrcat");
  store->send(LR::revealInFileManagerButtonTapped{});
  store->skipInFlightEffects();
  store->finish();
  std::lock_guard lock(log->mutex);
  ASSERT_EQ(log->revealed.size(), 1u);
  EXPECT_EQ(log->revealed[0].path(), "/Q/Main.lrcat") << "the file itself";
}

// --- The list

TEST_F(ImportSourcesPaneTest, AddingRegistersByThePendingKindAndApplePhotosOnce) {
  // A chosen file does not say what it is for. The list goes by importing, which the last add
  // button set, so the two imports become a folder and a catalog. The cancelled one adds nothing,
  // and the second tap for the photo library adds no second row, which leaves three.
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  store->send(SourceListF::addFolderButtonTapped{});
  EXPECT_EQ(store->state().importing, SourceListF::Importing::folder);
  EXPECT_TRUE(store->state().isImporting);
  store->send(SourceListF::fileImported{URL::fileURL("/P/Trips", DirectoryHint::isDirectory)});
  store->send(SourceListF::importerPresentationChanged{false});
  store->send(SourceListF::addLightroomCatalogButtonTapped{});
  store->send(SourceListF::fileImported{URL::fileURL("/P/Main.lrcat", DirectoryHint::notDirectory)});
  store->send(SourceListF::fileImported{std::string("cancelled")});
  store->send(SourceListF::addPhotosLibraryButtonTapped{});
  store->send(SourceListF::addPhotosLibraryButtonTapped{});
  deliver(*store);
  const auto sources = store->state().sources.get();
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<LocatedImportSource::Location::Folder>(sources[0].location.value));
  EXPECT_TRUE(std::holds_alternative<LocatedImportSource::Location::LightroomCatalogFile>(sources[1].location.value));
  EXPECT_EQ(sources[2].name, "Photo Library");
  EXPECT_EQ(store->state().importing, SourceListF::Importing::lightroomCatalog) << "kept after the chooser";
}

TEST_F(ImportSourcesPaneTest, RenamingTrimsAndSkipsBlankOrUnchangedNames) {
  // A submit counts for the row being renamed and ends the renaming, even when nothing is stored,
  // so the loop has to start it again for the next text. " Trips\n" trims to the name the row
  // already has.
  const auto row = addFolder("/P/Trips");
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  const auto other = addFolder("/P/Other");
  deliver(*store);
  store->send(SourceListF::renameButtonTapped{row.id});
  store->send(SourceListF::renameSubmitted{other.id, "Nope"});
  EXPECT_EQ(store->state().renaming, row.id) << "a submit for another row is ignored";
  for (const char* text : {"   ", " Trips\n"}) {
    store->send(SourceListF::renameSubmitted{row.id, text});
    EXPECT_FALSE(store->state().renaming);
    store->send(SourceListF::renameButtonTapped{row.id});
  }
  EXPECT_EQ(storedName(row.id), "Trips");
  store->send(SourceListF::renameSubmitted{row.id, "  Holidays "});
  EXPECT_EQ(storedName(row.id), "Holidays");
  EXPECT_EQ(storedName(other.id), "Other");
}

TEST_F(ImportSourcesPaneTest, MovingTheLastOfThreeToTheTopRenumbersFromZero) {
  const auto a = addFolder("/P/A");
  const auto b = addFolder("/P/B");
  const auto c = addFolder("/P/C");
  write<int>([&](Connection& connection) {
    // Spreads the positions out, so that 0 becomes 5 and 1 becomes 15. Finding 0, 1, 2 afterwards
    // shows that every row was renumbered and not just the moved one.
    connection.execute("UPDATE importSources SET position = position * 10 + 5");
    return 0;
  });
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  // Takes the row at index 2 and puts it before index 0, so A, B, C becomes C, A, B.
  store->send(SourceListF::sourcesMoved{{2}, 0});
  const auto names = database->read(
      [&](Connection& connection) { return connection.fetchAll<std::string>("SELECT name FROM importSources ORDER BY position"); });
  const auto positions = database->read([&](Connection& connection) {
    return connection.fetchAll<std::int64_t>("SELECT position FROM importSources ORDER BY position");
  });
  EXPECT_EQ(names, (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 1, 2}));
  (void)a, (void)b, (void)c;
}

TEST_F(ImportSourcesPaneTest, MovingTheFirstOfThreeToTheEndRenumbersAndTheFirstSourceTakesZero) {
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  store->send(SourceListF::addFolderButtonTapped{});
  store->send(SourceListF::fileImported{URL::fileURL("/P/A", DirectoryHint::isDirectory)});
  EXPECT_EQ(database->read([](Connection& c) { return c.fetchAll<std::int64_t>("SELECT position FROM importSources"); }),
            std::vector<std::int64_t>{0});
  // These two are written past the store, so the delivery below has to come before indexes that
  // count all three.
  addFolder("/P/B");
  addFolder("/P/C");
  deliver(*store);
  // The target is counted before the row is taken out, so 3 means behind the last of three and A,
  // B, C becomes B, C, A. With the row removed first, 3 would lie beyond the end.
  store->send(SourceListF::sourcesMoved{{0}, 3});
  const auto rows = database->read([](Connection& c) {
    return c.fetchAll<std::string>("SELECT name || ':' || position FROM importSources ORDER BY position");
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"B:0", "C:1", "A:2"}));
}

TEST_F(ImportSourcesPaneTest, ConfirmingARemovalPopsItsPageAndDeletesTheRowButNothingOnDisk) {
  // A real folder with a file in it, to show that removing a source deletes records and leaves the
  // disk alone.
  std::filesystem::path onDisk = file.parent_path() / ("kept-" + std::to_string(::getpid()));
  std::filesystem::create_directories(onDisk);
  std::ofstream(onDisk / "A.JPG") << "x";
  const auto row = write<ImportSource>([&](Connection& c) { return insertFolderSource(c, folder(onDisk.string())); });
  write<int>([&](Connection& c) {
    // A source takes its name from its folder, and this folder's name carries the process id. The
    // rename makes the title below predictable.
    renameImportSource(c, row.id, "Trips");
    return 0;
  });
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  store->send(SourceListF::selectionChanged{row.id});
  store->send(SourceListF::editSourceButtonTapped{row.id});
  ASSERT_EQ(store->state().path.size(), 1u);
  const StackElementID page = store->state().path.ids()[0];
  // The page does not delete anything itself. Its action passes through the list, which then asks
  // the question.
  store->send(SourceListF::path{SourcePath::elementAction(page, ImportSourceListPath::folder{Folder::deleteButtonTapped{}})});
  ASSERT_TRUE(store->state().deleteConfirmation);
  EXPECT_EQ(store->state().deleteConfirmation->title, "Remove Trips?");
  EXPECT_EQ(store->state().deleteConfirmation->message,
            "It will no longer be a choice when adding images. Nothing on disk is changed.");
  store->send(SourceListF::deleteConfirmation{PresentationAction<SourceListF::DeleteConfirmationAction>::presented(
      SourceListF::DeleteConfirmationAction::confirmDeleteButtonTapped)});
  // Page, selection and pending deletion all referred to the removed row, so none of them may
  // stay. The registration goes as well, since no other source uses it.
  EXPECT_TRUE(store->state().path.empty());
  EXPECT_FALSE(store->state().selection);
  EXPECT_FALSE(store->state().pendingDeletion);
  EXPECT_EQ(count("importSources"), 0);
  EXPECT_EQ(count("pathRegistrations"), 0);
  EXPECT_TRUE(std::filesystem::exists(onDisk / "A.JPG"));
  std::filesystem::remove_all(onDisk);
  store->skipInFlightEffects();
}

TEST_F(ImportSourcesPaneTest, TheDeepLinkOpensAnEditorBeforeTheListLoadsAndApplePhotosHasNone) {
  const auto row = addCatalog("/P/Main.lrcat");
  const auto photos = write<ImportSource>([](Connection& c) { return insertPhotosLibrarySource(c); });
  // Built by hand because open() would deliver the list. While the list is still empty, the link
  // has to find its source in another way.
  auto store = std::make_unique<TestStore<SourceListF>>(here([] { return SourceListF::State(); }), SourceListF{}, prepare());
  store->setExhaustivity(Exhaustivity::off);
  ASSERT_TRUE(store->state().sources.get().empty()) << "not delivered yet";
  store->send(SourceListF::editSourceDeepLinkRequested{row.id});
  ASSERT_EQ(store->state().path.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<LR::State>(store->state().path[0]));
  deliver(*store);
  // The catalog's page is open at this point. The photo library has no editor, so asking for one
  // closes that page and opens none.
  store->send(SourceListF::editSourceButtonTapped{photos.id});
  EXPECT_TRUE(store->state().path.empty());
  store->send(SourceListF::editSourceDeepLinkRequested{std::nullopt});
  EXPECT_TRUE(store->state().path.empty());
  store->skipInFlightEffects();
}

TEST_F(ImportSourcesPaneTest, DiscoveredSourcesAreAddedTogetherOrNotAtAll) {
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  store->send(SourceListF::searchMyMacButtonTapped{});
  ASSERT_TRUE(store->state().discovery);
  // The second insert is refused: the transaction adds none of them.
  write<int>([](Connection& c) {
    // A temporary trigger exists just for the connection that created it, so this relies on the
    // feature writing through the same one. It fires for /P/Refused, whose name comes from the
    // folder.
    c.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON importSources WHEN NEW.name = 'Refused' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    return 0;
  });
  auto discovered = [](const std::string& path) {
    return DiscoveredSource{"", CatalogSource::folder(folder(path)), std::nullopt};
  };
  ExpectedIssues failure("Adding the discovered sources failed");
  // Trips is inserted before Refused fails. RAISE(ABORT) undoes its own statement alone, so the
  // count of 0 below takes a rollback of the whole transaction. The discovery closes even so, and
  // the failure is reported as an issue.
  store->send(SourceListF::discovery{PresentationAction<CatalogDiscoveryFeature::Action>::presented(CatalogDiscoveryFeature::delegate{
      {CatalogDiscoveryFeature::Delegate::didAdd{{discovered("/P/Trips"), discovered("/P/Refused"), discovered("/P/Third")}}}})});
  EXPECT_FALSE(store->state().discovery);
  EXPECT_EQ(failure.matched(), 1);
  EXPECT_EQ(count("importSources"), 0) << "none of them";
}

// --- Tracking

TEST_F(ImportSourcesPaneTest, TrackingWarnsOfMissingFoldersAndRootsAndRestartsOnlyForNewSources) {
  machine.id = "machine-b";
  // Registered on another machine, so it has no binding on machine-b and counts as missing here.
  const auto unbound = withDependencies([&](DependencyValues& v) { testing::TestMachine{}.install(v); }, [&] {
    return database->write([](Connection& c) { return insertFolderSource(c, folder("/A/Photos")); });
  });
  const auto catalog = addCatalog("/P/Main.lrcat");
  const auto offline = addCatalog("/P/Offline.lrcat");
  const auto photos = write<ImportSource>([](Connection& c) { return insertPhotosLibrarySource(c); });
  {
    std::lock_guard lock(log->mutex);
    // Two of the three roots are unavailable, which gives the 2 in the warning.
    log->roots["/P/Main.lrcat"] = {{"/R/1/", false}, {"/R/2/", false}, {"/R/3/", true}};
    log->roots["/P/Offline.lrcat"] = {{"/R/1/", false}};
    // Offline.lrcat gets an offline binding and a missing root together, to show which of the two
    // warnings wins.
    log->offline[*located(offline.id).pathBindingId] = std::string("Card");
  }
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  store->send(SourceListF::task{});
  deliver(*store);
  const auto& state = store->state();
  EXPECT_EQ(state.warning(unbound.id), "Missing on this computer. Choose its location.");
  EXPECT_EQ(state.warning(catalog.id), "2 folders can't be found.");
  EXPECT_EQ(state.warning(offline.id), PathBindingStatus(PathBindingStatus::Offline{"Card"}).locationMessage())
      << "an offline status wins over missing roots";
  EXPECT_EQ(state.warning(photos.id), std::nullopt);
  std::size_t opened = 0;
  {
    std::lock_guard lock(log->mutex);
    opened = log->opens.size();
    // Both catalogs are opened to count their roots, the offline one too, and each is closed
    // again. The folder and the photo library open nothing.
    EXPECT_EQ(opened, 2u);
    EXPECT_EQ(log->closes.size(), 2u);
  }

  write<int>([&](Connection& c) {
    renameImportSource(c, catalog.id, "Renamed");
    // Moves the first of the four sources to the end. The set of sources and their locations stays
    // the same, so nothing has to be looked at again.
    moveImportSources(c, {0}, 4);
    return 0;
  });
  deliver(*store);
  {
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->opens.size(), opened) << "a rename or move restarts nothing";
  }
  write<int>([&](Connection& c) {
    // The offline catalog goes and a folder comes, so Main.lrcat is the one catalog left to count
    // and opens rises by one.
    deleteImportSource(c, offline.id);
    insertFolderSource(c, folder("/P/New"));
    return 0;
  });
  deliver(*store);
  {
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->opens.size(), opened + 1) << "a changed list restarts every follower and counter";
  }
  // What was known about the removed source has to go too, or the dictionaries would keep entries
  // for ids that no longer exist.
  EXPECT_FALSE(store->state().statuses.contains(offline.id));
  EXPECT_FALSE(store->state().unavailableRootCounts.contains(offline.id));
  store->skipInFlightEffects();
}

TEST_F(ImportSourcesPaneTest, WithNoSourcesTheFirstListEmptiesBothDictionariesAndStartsNothing) {
  const auto gone = addFolder("/P/Gone");
  write<int>([&](Connection& c) {
    deleteImportSource(c, gone.id);
    return 0;
  });
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  // Fills both dictionaries by hand for a source that is already gone, so that there is something
  // for the empty list to clear.
  store->send(SourceListF::sourceStatusChanged{gone.id, PathBindingStatus::Missing{}});
  store->send(SourceListF::unavailableRootsCounted{gone.id, 2});
  store->send(SourceListF::task{});
  // Drains the queue without deliver(), which would skip the very action that receive() checks
  // next.
  here([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
  store->receive(SourceListF::sourcesChanged{{}});
  EXPECT_TRUE(store->state().statuses.empty());
  EXPECT_TRUE(store->state().unavailableRootCounts.empty());
  {
    std::lock_guard lock(log->mutex);
    EXPECT_TRUE(log->watched.empty());
    EXPECT_TRUE(log->opens.empty());
  }
  store->skipInFlightEffects();
}

TEST_F(ImportSourcesPaneTest, RemovingOrAddingRestartsEveryFollowerAndAMappedRootRecountsItsCatalog) {
  // One store goes through several lists, and the log tells how often tracking restarted. A,
  // Main.lrcat and B have bindings, so the first list starts 3 followers; the photo library has
  // none. Without B there are 2 more, and with C another 3, which makes 8. Each round also opens
  // and closes the catalog once.
  const auto a = addFolder("/P/A");
  const auto catalog = addCatalog("/P/Main.lrcat");
  const auto b = addFolder("/P/B");
  const auto photos = write<ImportSource>([](Connection& c) { return insertPhotosLibrarySource(c); });
  {
    std::lock_guard lock(log->mutex);
    log->roots["/P/Main.lrcat"] = {{"/R/1/", true}};
  }
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  store->send(SourceListF::task{});
  // Statuses and root counts come from separate effects that may finish in either order, so the
  // wait covers both, and the closing of the catalog as well.
  deliverUntil(*store, [&] {
    std::lock_guard lock(log->mutex);
    return store->state().unavailableRootCounts.contains(catalog.id) && store->state().statuses.size() == 3 &&
           log->closes.size() == 1;
  });
  EXPECT_EQ(store->state().unavailableRootCounts.at(catalog.id), 0) << "every root is there";
  EXPECT_EQ(store->state().warning(catalog.id), std::nullopt);
  EXPECT_FALSE(store->state().statuses.contains(photos.id));
  store->send(SourceListF::revealInFileManagerButtonTapped{photos.id});
  {
    std::lock_guard lock(log->mutex);
    EXPECT_TRUE(log->revealed.empty()) << "Apple Photos has nothing to reveal";
    EXPECT_EQ(log->watched.size(), 3u);
    // What the followers see changes: only a restarted follower reports it.
    log->offline[*located(a.id).pathBindingId] = std::string("Card");
    log->roots["/P/Main.lrcat"] = {{"/R/1/", false}};
  }

  write<int>([&](Connection& c) {
    deleteImportSource(c, b.id);
    return 0;
  });
  // The offline status of A and the catalog's warning can come just from effects that started
  // after the log was changed, so waiting for them proves the restart.
  deliverUntil(*store, [&] {
    std::lock_guard lock(log->mutex);
    return !store->state().statuses.contains(b.id) && log->closes.size() == 2 &&
           store->state().statuses.contains(a.id) &&
           store->state().statuses.at(a.id) == PathBindingStatus(PathBindingStatus::Offline{"Card"}) &&
           store->state().warning(catalog.id).has_value();
  });
  EXPECT_FALSE(store->state().statuses.contains(b.id));
  EXPECT_EQ(store->state().statuses.at(a.id), PathBindingStatus(PathBindingStatus::Offline{"Card"}));
  EXPECT_EQ(store->state().warning(catalog.id), "1 folder can't be found.");

  const auto c = addFolder("/P/C");
  deliverUntil(*store, [&] {
    std::lock_guard lock(log->mutex);
    // At least 8 and not exactly 8, so that a surplus follower still ends the wait and is caught
    // by the exact count below.
    return log->watched.size() >= 8 && log->closes.size() == 3 && store->state().statuses.contains(c.id);
  });
  {
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->watched.size(), 3u + 2u + 3u);
    // The first five entries belong to the two earlier rounds, so the new binding is looked for
    // from the sixth on.
    EXPECT_NE(std::find(log->watched.begin() + 5, log->watched.end(), *located(c.id).pathBindingId), log->watched.end())
        << "the new folder is followed";
    log->roots["/P/Main.lrcat"] = {{"/R/1/", true}};
  }
  EXPECT_TRUE(store->state().statuses.contains(c.id));

  // Locating the missing root changes the catalog's location: it is counted again.
  write<int>([&](Connection& connection) {
    // No source is added or removed here. The relocation changes where the catalog's files are,
    // and that alone has to cause a new count.
    mapLightroomRoot(connection, catalog.id, "/R/1/", folder("/Volumes/New/R1"));
    return 0;
  });
  // The count was 1 until now, so 0 together with a fourth close shows that the catalog was really
  // read again.
  deliverUntil(*store, [&] {
    std::lock_guard lock(log->mutex);
    return log->closes.size() == 4 && store->state().unavailableRootCounts.contains(catalog.id) &&
           store->state().unavailableRootCounts.at(catalog.id) == 0;
  });
  EXPECT_EQ(store->state().unavailableRootCounts.at(catalog.id), 0);
  {
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->opens.size(), 4u);
    EXPECT_EQ(log->closes.size(), 4u);
  }
  store->skipInFlightEffects();
}

TEST_F(ImportSourcesPaneTest, ACatalogThatCannotBeOpenedIsAnIssueAndOneWhoseRootsFailIsStillClosed) {
  // The two catalogs fail at different steps: Locked.lrcat when it is opened, Unreadable.lrcat
  // when its roots are read after opening.
  const auto locked = addCatalog("/P/Locked.lrcat");
  const auto unreadable = addCatalog("/P/Unreadable.lrcat");
  {
    std::lock_guard lock(log->mutex);
    log->unopenable.insert("/P/Locked.lrcat");
    log->unreadable.insert("/P/Unreadable.lrcat");
  }
  auto store = open<SourceListF>(here([] { return SourceListF::State(); }));
  ExpectedIssues issue("Opening the catalog /P/Locked.lrcat failed");
  store->send(SourceListF::task{});
  deliver(*store);
  store->skipInFlightEffects();
  EXPECT_EQ(issue.matched(), 1);
  // Neither gets a count. A 0 would claim that all its roots had been found.
  EXPECT_FALSE(store->state().unavailableRootCounts.contains(locked.id));
  EXPECT_FALSE(store->state().unavailableRootCounts.contains(unreadable.id));
  std::lock_guard lock(log->mutex);
  // Locked.lrcat was never open and so is not closed. Unreadable.lrcat was, and has to be closed
  // although reading its roots failed.
  EXPECT_EQ(log->closes, std::vector<std::string>{"/P/Unreadable.lrcat"});
}

}  // namespace
}  // namespace pelora
