/*
 * Tests the projects list: first the query that orders and searches the rows, then the feature's
 * reducer with in-memory databases and clients that record their calls. The harness prepares one
 * set of dependencies and uses it both to build the initial state and to run the store, so the two
 * share preferences and databases. A test sends an action together with the state change it
 * expects, then receives the actions that the effects send back. Observations still running at the
 * end are skipped explicitly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "CatalogDatabase/Schema.h"
#include "DatabaseTables/TableStatements.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ProjectStorageClient/Client.h"
#include "ProjectsFeature/ProjectsFeature.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TrashClient/TrashClient.h"

namespace pelora {
namespace {

using F = ProjectsFeature;
using ID = CatalogProject::ID;

ID projectID(std::uint64_t n) { return ID(UUID::fromInteger(n)); }

// The same arguments give an equal row each time, so tests rebuild the expected rows instead of
// keeping them. The key's path comes from the number and the package's path from the name:
// project(1, "X") lies at /projects/X.peloraproject. Without openedAt the row counts as never
// opened.
CatalogProject project(std::uint64_t n, std::string name, std::optional<double> openedAt = std::nullopt) {
  CatalogProject row;
  row.id = projectID(n);
  row.key = {MachineID{"m"}, PathRegistration::ID(UUID::fromInteger(900)),
             *RelativeURL::fromRawValue("P" + std::to_string(n) + ".peloraproject/")};
  row.currentPackageUrl = RootURL::fromFileSystemPath("/projects/" + name + ".peloraproject");
  row.lastIndexedAt = Date::fromSecondsSince1970(1e9);
  if (openedAt) row.lastOpenedAt = Date::fromSecondsSince1970(*openedAt);
  // The name is moved last because the package path above still reads it.
  row.metadata.displayName = std::move(name);
  return row;
}

// The tables have to be migrated before the rows go in. Rows are inserted in the order given,
// which a test can use to make insertion order differ from id order.
Database catalogWith(const std::vector<CatalogProject>& rows) {
  Database database = Database::inMemory(catalogDatabaseConfiguration());
  catalogDatabaseMigrator().migrate(database);
  database.write([&](Connection& c) {
    for (const auto& row : rows) insertReturning(c, row.draft());
  });
  return database;
}

std::vector<std::string> names(const std::vector<CatalogProject>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.metadata.displayName);
  return out;
}

std::vector<std::string> fetchNames(const Database& database, F::RowsQuery query) {
  return names(database.read([&](Connection& c) { return query.fetch(c); }));
}

TEST(ProjectsRowsQueryTests, OrdersByTheFirstKeyAndKeepsTheTieBreaks) {
  // Id 6 goes in before id 5, so a result in ascending ids cannot come from insertion order by
  // accident.
  auto database = catalogWith({project(1, "beta"), project(2, "Alpha"), project(3, "Old", 100), project(4, "New", 200),
                               project(6, "Same"), project(5, "Same")});
  struct Case {
    F::Order order;
    bool reversed;
    std::vector<std::string> expected;
  };
  // Reversing flips the first key alone. By last opened, 200 comes before 100 and the never opened
  // rows follow by name; reversed, the never opened ones lead, still with Alpha before beta, and
  // then come 100 and 200. Names compare without regard to case, or "beta" would sort after "New".
  const std::vector<Case> cases = {
      {F::Order::lastOpened, false, {"New", "Old", "Alpha", "beta", "Same", "Same"}},
      {F::Order::lastOpened, true, {"Alpha", "beta", "Same", "Same", "Old", "New"}},
      {F::Order::name, false, {"Alpha", "beta", "New", "Old", "Same", "Same"}},
      {F::Order::name, true, {"Same", "Same", "Old", "New", "beta", "Alpha"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fetchNames(database, {c.order, c.reversed, ""}), c.expected) << int(c.order) << c.reversed;
  }
  // Equal names keep ascending ids in both directions.
  for (bool reversed : {false, true}) {
    auto rows = database.read([&](Connection& c) { return F::RowsQuery{F::Order::name, reversed, ""}.fetch(c); });
    std::vector<ID> same;
    for (const auto& row : rows)
      if (row.metadata.displayName == "Same") same.push_back(row.id);
    EXPECT_EQ(same, (std::vector<ID>{projectID(5), projectID(6)}));
  }
}

TEST(ProjectsRowsQueryTests, SearchIsALikePatternWithoutTrimming) {
  auto database = catalogWith({project(1, "ABC"), project(2, "a c"), project(3, "xbc"), project(4, "Émile")});
  struct Case {
    std::string search;
    std::vector<std::string> expected;
  };
  // The pattern may match anywhere in the name and its wildcards stay active. Trimming would turn
  // " c" into "c", which would also find ABC and xbc. The accented name sorts last, after the
  // plain letters.
  const std::vector<Case> cases = {
      {"a_c", {"a c", "ABC"}},           // "_" is any one character, letters ignore case
      {" c", {"a c"}},                   // the leading space stays
      {"%", {"a c", "ABC", "xbc", "Émile"}},
      {"émile", {}},                     // no folding beyond ASCII letters
      {"", {"a c", "ABC", "xbc", "Émile"}},
  };
  for (const auto& c : cases) EXPECT_EQ(fetchNames(database, {F::Order::name, false, c.search}), c.expected) << c.search;
}

// A store over its own preferences (a file, so that a second store can read
// what the first wrote) and databases.
struct Harness {
  std::shared_ptr<UserPreferences> preferences;
  Database catalog = catalogWith({});
  Database settings = [] {
    Database database = Database::inMemory(settingsDatabaseConfiguration());
    settingsDatabaseMigrator().migrate(database);
    return database;
  }();
  // Shared, because the effect that fills it runs apart from the test that reads it. Each inner
  // list is one call.
  std::shared_ptr<std::vector<std::vector<URL>>> revealed = std::make_shared<std::vector<std::vector<URL>>>();
  // Set by a test before it calls store(), to add clients or replace the defaults.
  std::function<void(DependencyValues&)> extra;

  explicit Harness(std::filesystem::path file) : preferences(UserPreferences::file(std::move(file))) {}
  Harness() : preferences(UserPreferences::inMemory()) {}

  // The returned function reads the members through this, so the harness has to outlive the store
  // made from it.
  std::function<void(DependencyValues&)> prepare(std::shared_ptr<SharedReferences> references) const {
    return [=, this](DependencyValues& values) {
      values.set<UserPreferencesKey>(preferences);
      values.set<SharedReferencesKey>(references);
      values.set<CatalogDatabaseKey>(catalog);
      values.set<SettingsDatabaseKey>(settings);
      auto distribution = DistibutionClient::testValue();
      // The machine matches the one in the rows' keys and in the configurations used below.
      distribution.machineID = [] { return MachineID{"m"}; };
      values.set<DistibutionClient>(distribution);
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[revealed = revealed](std::vector<URL> urls) {
        // Being static, this one mutex covers the calls of all harnesses, on whatever thread an
        // effect runs.
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        revealed->push_back(std::move(urls));
      }});
      // Runs last, so what a test sets here wins over the values above.
      if (extra) extra(values);
    };
  }

  std::unique_ptr<TestStore<F>> store(std::function<void(F::State&)> setUp = {}) const {
    // New references for each store, so two stores share nothing in memory and a later one has to
    // read the preferences.
    auto references = SharedReferences::make({.tracksChanges = true});
    auto prepareValues = prepare(references);
    // The state reads its stored preferences while it is being constructed, so the dependencies
    // must be in place around this call too.
    F::State state = withDependencies(prepareValues, [] { return F::State(); });
    // Applied before the test store takes the state, so these changes need no matching
    // expectation.
    if (setUp) setUp(state);
    return std::make_unique<TestStore<F>>(std::move(state), F{}, prepareValues);
  }
};

TEST(ProjectsFeatureTests, TaskLoadsRowsAndReachesMissingWithoutAConfiguration) {
  Harness harness;
  harness.catalog.write([](Connection& c) { insertReturning(c, project(1, "Alpha").draft()); });
  auto store = harness.store();
  EXPECT_EQ(store->state().pathBindingStatus, PathBindingStatus(PathBindingStatus::Pending{}));
  store->send(F::task{});
  store->receive<F::rowsLoaded>([](F::State& s) { s.rows = {project(1, "Alpha")}; });
  // The chain without a configuration: the empty list leads to observing no binding, and that
  // leads to Missing. Each link arrives as an action of its own.
  store->receive(F::configurationsLoaded{{}});
  store->receive(F::observeBinding{std::nullopt});
  store->receive(F::pathBindingStatus{PathBindingStatus::Missing{}},
                 [](F::State& s) { s.pathBindingStatus = PathBindingStatus::Missing{}; });
  // The observations begun by the task do not end by themselves.
  store->skipInFlightEffects();
}

TEST(ProjectsFeatureTests, OrderDirectionAndSearchAreStoredAndSurviveANewStore) {
  // The random part keeps runs at the same time from sharing a file, and the test removes it at
  // the end.
  auto file = std::filesystem::temp_directory_path() / ("projects-prefs-" + UUID::random().uuidString() + ".json");
  {
    // The inner block ends the first harness and its store before the second opens, so the values
    // can reach it only through the file.
    Harness harness(file);
    harness.catalog.write([](Connection& c) {
      insertReturning(c, project(1, "Alpha").draft());
      insertReturning(c, project(2, "Beta").draft());
    });
    auto store = harness.store();
    store->send(F::orderChanged{F::Order::name}, [](F::State& s) { s.order.set(F::Order::name); });
    // Each change of order, direction or search runs the query again, and its rows come back as a
    // separate action.
    store->receive<F::rowsLoaded>([](F::State& s) { s.rows = {project(1, "Alpha"), project(2, "Beta")}; });
    store->send(F::directionChanged{true}, [](F::State& s) { s.isOrderReversed.set(true); });
    store->receive<F::rowsLoaded>([](F::State& s) { s.rows = {project(2, "Beta"), project(1, "Alpha")}; });
    store->send(F::searchTextChanged{" alp"}, [](F::State& s) { s.searchText.set(" alp"); });
    // The leading space is part of the search, and no name contains " alp", so the list becomes
    // empty until the space is removed.
    store->receive(F::rowsLoaded{{}}, [](F::State& s) { s.rows = {}; });
    store->send(F::searchTextChanged{"alp"}, [](F::State& s) { s.searchText.set("alp"); });
    store->receive<F::rowsLoaded>([](F::State& s) { s.rows = {project(1, "Alpha")}; });
    store->skipInFlightEffects();
  }
  Harness relaunched(file);
  auto store = relaunched.store();
  EXPECT_EQ(store->state().order.get(), F::Order::name);
  EXPECT_TRUE(store->state().isOrderReversed.get());
  EXPECT_EQ(store->state().searchText.get(), "alp");
  // The query is built from the restored values, so the first fetch after a relaunch already uses
  // them.
  EXPECT_EQ(F::rowsQuery(store->state()), (F::RowsQuery{F::Order::name, true, "alp"}));
  std::filesystem::remove(file);
}

TEST(ProjectsFeatureTests, AnUnknownStoredOrderReadsAsLastOpened) {
  Harness harness;
  // The inner quotes belong to the stored text, which holds a quoted string. Its word matches no
  // order, so the state starts with the default.
  harness.preferences->setText("projectsListOrder", "\"sideways\"");
  auto store = harness.store();
  EXPECT_EQ(store->state().order.get(), F::Order::lastOpened);
}

struct RenameCase {
  std::string typed;
  bool callsClient;
};

TEST(ProjectsFeatureTests, RenameSkipsEmptyAndUnchangedNamesAndRenamesACaseChange) {
  // The typed name is trimmed before it is compared. Three spaces and a newline leave nothing and
  // " Alpha " leaves the current name, so neither reaches the client. "alpha" differs only in case
  // but still counts as a rename, and "Gamma " arrives as "Gamma".
  const std::vector<RenameCase> cases = {{"   \n", false}, {" Alpha ", false}, {"alpha", true}, {"Gamma ", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Harness harness;
    auto renamed = std::make_shared<std::string>();
    harness.extra = [renamed](DependencyValues& values) {
      ProjectStorageClient storage;
      // Finds a project at whatever address it is asked for, so the outcome depends on the typed
      // name alone.
      storage.locateProject = [](const URL& url) {
        return std::optional<ProjectLocation>(ProjectLocation::standalone(ProjectPackage(*RootURL::fromURL(url))));
      };
      storage.renameProjectLocation = [renamed](const ProjectLocation& location, const std::string& name) {
        *renamed = name;
        return location;
      };
      values.set<ProjectStorageClient>(storage);
    };
    auto store = harness.store([](F::State& s) { s.rows = {project(1, "Alpha")}; });
    // The dialog opens with the current name filled in.
    store->send(F::renameProjectButtonTapped{projectID(1)},
                [](F::State& s) { s.renaming = F::RenamingState{projectID(1), "Alpha"}; });
    // The dialog closes on confirmation whether or not a rename follows.
    store->send(F::renameConfirmationButtonTapped{c.typed}, [](F::State& s) { s.renaming.reset(); });
    // A skipped rename sends no result at all, not even a success.
    if (c.callsClient) store->receive(F::renameResult{F::Outcome::success(projectID(1))});
    store->finish();
    EXPECT_EQ(*renamed, c.callsClient ? std::string(c.typed == "alpha" ? "alpha" : "Gamma") : std::string());
  }
}

TEST(ProjectsFeatureTests, ARenameWithNoProjectOnDiskShowsTheAlert) {
  Harness harness;
  harness.extra = [](DependencyValues& values) {
    ProjectStorageClient storage;
    // Nothing is found on disk, so the feature has to report the failure before it gets to
    // renaming; that function is left unset here.
    storage.locateProject = [](const URL&) { return std::optional<ProjectLocation>(); };
    values.set<ProjectStorageClient>(storage);
  };
  auto store = harness.store([](F::State& s) { s.rows = {project(1, "X")}; });
  store->send(F::renameProjectButtonTapped{projectID(1)},
              [](F::State& s) { s.renaming = F::RenamingState{projectID(1), "X"}; });
  store->send(F::renameConfirmationButtonTapped{"Y"}, [](F::State& s) { s.renaming.reset(); });
  // The alert names the package file from the row's address, not the display name: "X" is shown as
  // "X.peloraproject".
  const std::string message = "There is no project at \u201CX.peloraproject\u201D.";
  store->receive(F::renameResult{F::Outcome::failure(message)}, [&](F::State& s) {
    s.alert = AlertState<F::AlertAction>{"Couldn\u2019t Rename Project", message, {{"OK", ButtonRole::cancel, std::nullopt}}};
  });
  store->send(F::alert{PresentationAction<F::AlertAction>::dismiss()}, [](F::State& s) { s.alert = std::nullopt; });
}

TEST(ProjectsFeatureTests, ConfirmingAfterTheRowVanishedOnlyClosesTheDialogs) {
  Harness harness;
  auto store = harness.store([](F::State& s) { s.rows = {project(1, "Alpha")}; });
  store->send(F::renameProjectButtonTapped{projectID(1)},
              [](F::State& s) { s.renaming = F::RenamingState{projectID(1), "Alpha"}; });
  store->send(F::moveToTrashButtonTapped{projectID(1)},
              [](F::State& s) { s.movingToTrash = F::MovingToTrashState{projectID(1), "Alpha"}; });
  // Sent by hand to play a reload that empties the list while both dialogs are open.
  store->send(F::rowsLoaded{{}}, [](F::State& s) { s.rows = {}; });
  // The dialog's state remembers the id, but no row carries it any more, so closing the dialog is
  // all that happens and no client is needed.
  store->send(F::renameConfirmationButtonTapped{"Beta"}, [](F::State& s) { s.renaming.reset(); });
  store->send(F::moveToTrashConfirmationButtonTapped{}, [](F::State& s) { s.movingToTrash.reset(); });
  // Ids that are not listed do nothing.
  store->send(F::projectTapped{projectID(1)});
  store->send(F::revealInFileManagerButtonTapped{projectID(1)});
  store->send(F::renameProjectButtonTapped{projectID(1)});
}

// The result is built from the address that the feature passes in. Without an alert message the
// case expects success.
struct TrashCase {
  std::string name;
  std::function<TrashResult(const URL&)> result;
  std::optional<std::string> alertMessage;
};

TEST(ProjectsFeatureTests, MoveToTrashReportsOnlyWhatStayedOnDisk) {
  // The first list holds what was moved, the second what was already gone and the third what
  // stayed behind. The goal is met in the first two, so a missing package counts as success. An
  // error's own text takes the place of the general sentence: "Permission denied." is shown alone.
  const std::vector<TrashCase> cases = {
      {"trashed", [](const URL& url) { return TrashResult::make({{url, URL::fileURL("/trash/X")}}, {}, {}, nullptr); },
       std::nullopt},
      {"gone", [](const URL& url) { return TrashResult::make({}, {url}, {}, nullptr); }, std::nullopt},
      {"refused", [](const URL& url) { return TrashResult::make({}, {}, {url}, nullptr); },
       "\u201CX.peloraproject\u201D is still where it was."},
      {"error",
       [](const URL& url) {
         return TrashResult::make({}, {}, {url}, std::make_exception_ptr(std::runtime_error("Permission denied.")));
       },
       "Permission denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness harness;
    auto asked = std::make_shared<std::vector<URL>>();
    // Capturing the case by reference works because the list of cases outlives each pass of the
    // loop.
    harness.extra = [&c, asked](DependencyValues& values) {
      ProjectStorageClient storage;
      storage.locateProject = [](const URL& url) {
        return std::optional<ProjectLocation>(ProjectLocation::standalone(ProjectPackage(*RootURL::fromURL(url))));
      };
      values.set<ProjectStorageClient>(storage);
      TrashClient trash;
      trash.moveToTrash = [&c, asked](const std::vector<URL>& urls) {
        *asked = urls;
        return c.result(urls.front());
      };
      values.set<TrashClient>(trash);
    };
    auto store = harness.store([](F::State& s) { s.rows = {project(1, "X")}; });
    store->send(F::moveToTrashButtonTapped{projectID(1)},
                [](F::State& s) { s.movingToTrash = F::MovingToTrashState{projectID(1), "X"}; });
    store->send(F::moveToTrashConfirmationButtonTapped{}, [](F::State& s) { s.movingToTrash.reset(); });
    if (c.alertMessage) {
      store->receive(F::moveToTrashResult{F::Outcome::failure(*c.alertMessage)}, [&](F::State& s) {
        s.alert = AlertState<F::AlertAction>{
            "Couldn\u2019t Move Project to Trash", *c.alertMessage, {{"OK", ButtonRole::cancel, std::nullopt}}};
      });
    } else {
      store->receive(F::moveToTrashResult{F::Outcome::success(projectID(1))});
    }
    store->finish();
    // Exactly one address is handed over, even in the cases that fail, and it is that of the row's
    // package.
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_EQ(asked->front(), project(1, "X").currentPackageUrl.url());
  }
}

TEST(ProjectsFeatureTests, OpenCreateAndRevealAProject) {
  Harness harness;
  auto store = harness.store([](F::State& s) { s.rows = {project(1, "Alpha")}; });
  const URL url = project(1, "Alpha").currentPackageUrl.url();
  store->send(F::projectTapped{projectID(1)});
  // The feature opens nothing itself; it passes the project's address on to its parent, as it does
  // with the request for a new project.
  store->receive(F::delegate{F::Delegate::didRequestOpenProjectFromFileURL{url}});
  store->send(F::newProjectButtonTapped{});
  store->receive(F::delegate{F::Delegate::didRequestCreateNewProject{}});
  store->send(F::revealInFileManagerButtonTapped{projectID(1)});
  store->finish();
  // One call with one address: the package itself.
  EXPECT_EQ(*harness.revealed, (std::vector<std::vector<URL>>{{url}}));
}

TEST(ProjectsFeatureTests, ShowProjectsFolderUsesTheBindingElseTheRegisteredFolder) {
  ProjectConfiguration unbound;
  unbound.machineId = MachineID{"m"};
  unbound.pathRegistration.originalUrl = RootURL::fromFileSystemPath("/registered");
  // Copied with its registration, so this configuration has both folders and the test can tell
  // which one is preferred.
  ProjectConfiguration bound = unbound;
  bound.pathBinding = PathBinding{};
  bound.pathBinding->currentUrl = RootURL::fromFileSystemPath("/bound here");

  struct Case {
    std::vector<ProjectConfiguration> configurations;
    std::vector<std::vector<URL>> revealed;
  };
  // No configuration reveals nothing. With two, the first one decides: it has no binding, so its
  // registered folder is shown although the second is bound. Alone, the bound one shows the folder
  // of its binding.
  const std::vector<Case> cases = {
      {{}, {}},
      {{unbound, bound}, {{RootURL::fromFileSystemPath("/registered").url()}}},
      {{bound}, {{RootURL::fromFileSystemPath("/bound here").url()}}},
  };
  for (const auto& c : cases) {
    Harness harness;
    auto store = harness.store([&](F::State& s) { s.configurations = c.configurations; });
    store->send(F::showProjectsInFileManagerButtonTapped{});
    store->finish();
    EXPECT_EQ(*harness.revealed, c.revealed);
  }
}

// Covers the switch from one binding to another: the feature must ask for a new stream when the id
// changes, though the first stream has not finished.
TEST(ProjectsFeatureTests, ANewBindingIdReplacesTheStatusObservation) {
  Harness harness;
  auto states = std::make_shared<std::vector<PathBinding::ID>>();
  // Held open: each observation runs until it is replaced.
  auto open = std::make_shared<std::vector<AsyncStream<PathBindingState>::Continuation>>();
  harness.extra = [states, open](DependencyValues& values) {
    PathBindingsObserverClient client;
    client.pathBindingStates = [states, open](const PathBinding::ID& id) {
      states->push_back(id);
      auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
      // Sent before the stream is handed out, so the first value is already waiting when the
      // feature starts to read.
      continuation.yield(PathBindingState{PathBindingState::Offline{"Card"}});
      // Keeping the continuation holds the stream open beyond this call.
      open->push_back(continuation);
      return stream;
    };
    values.set<PathBindingsObserverClient>(client);
  };
  auto store = harness.store();
  const PathBinding::ID first(UUID::fromInteger(1)), second(UUID::fromInteger(2));
  store->send(F::observeBinding{first});
  store->receive(F::pathBindingStatus{PathBindingStatus::Offline{"Card"}},
                 [](F::State& s) { s.pathBindingStatus = PathBindingStatus::Offline{"Card"}; });
  store->send(F::observeBinding{second});
  // The second binding reports the same status, so the state does not change and no change is
  // expected. The action itself shows that the new stream is being read.
  store->receive(F::pathBindingStatus{PathBindingStatus::Offline{"Card"}});
  store->skipInFlightEffects();
  // One request for each id, in the order sent.
  EXPECT_EQ(*states, (std::vector<PathBinding::ID>{first, second}));
}

}  // namespace
}  // namespace pelora
