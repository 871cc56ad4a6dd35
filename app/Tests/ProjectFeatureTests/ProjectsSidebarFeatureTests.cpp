// The projects menu's feature on a test store: renaming (trimmed, refused
// names asked again, unchanged names dropped), saving and revealing by
// location, the delegate requests, and the recent projects read from a
// catalog.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "DatabaseTables/TableStatements.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ProjectFeature/Sidebar/ProjectsSidebarFeature.h"
#include "ProjectFixture.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TestSupport/ManualQueue.h"
#include "URL/URLCoding.h"

namespace pelora {
namespace {

using F = ProjectsSidebarFeature;
using D = F::Delegate;

ProjectLocation standalone(const std::string& name) {
  return ProjectLocation::standalone(ProjectPackage{RootURL::fromFileSystemPath("/Shoots/" + name + ".peloraproject")});
}
ProjectLocation folder(const std::string& name) {
  const RootURL root = RootURL::fromFileSystemPath("/Shoots/" + name);
  return ProjectLocation::folder(ProjectFolder{root}, ProjectPackage{root.appendingDirectory(name + ".peloraproject")});
}

// 2025-03-14 09:26:53 UTC, and later by whole minutes.
Date minute(int n) { return Date::fromSecondsSince1970(1741944413 + 60.0 * n); }

class ProjectsSidebar : public ::testing::Test {
 protected:
  ProjectsSidebar() { project.values.set<CatalogDatabaseKey>(catalog); }

  // Re-fetches wait here until the write that caused them has returned
  // (the in-memory catalog has one connection, which a write holds).
  std::shared_ptr<std::vector<std::function<void()>>> refetches =
      std::make_shared<std::vector<std::function<void()>>>();
  void runRefetches() {
    while (!refetches->empty()) {
      auto job = std::move(refetches->front());
      refetches->erase(refetches->begin());
      job();
    }
  }

  Database migratedCatalog() {
    DatabaseConfiguration configuration = catalogDatabaseConfiguration();
    configuration.observationExecutor = [jobs = refetches](std::function<void()> job) {
      jobs->push_back(std::move(job));
    };
    Database database = Database::inMemory(std::move(configuration));
    catalogDatabaseMigrator().migrate(database);
    return database;
  }

  // A catalog row for a package named `name`, opened at `opened` when given.
  void catalogRow(const std::string& name, std::optional<UUID> projectUUID, std::optional<Date> opened) {
    CatalogProject::Draft draft{
        .key = {MachineID{"machine"}, PathRegistration::ID(UUID::fromInteger(1)),
                *RelativeURL::fromRawValue(name + ".peloraproject")},
        .projectUUID = projectUUID,
        .currentPackageUrl = RootURL::fromFileSystemPath("/Shoots/" + name + ".peloraproject"),
        .lastIndexedAt = minute(0),
        .lastOpenedAt = opened,
        .metadata = {.displayName = name},
    };
    catalog.write([&](Connection& c) { insertReturning(c, draft); });
    runRefetches();
  }
  UUID ownUUID() {
    return project.database.read([](Connection& c) { return *Select<Project>::all().fetchOne(c); }).uuid;
  }
  // The state of a window of the fixture's project, its recent projects
  // delivered.
  F::State makeState(std::int64_t projectId = 1) {
    return project.run([&] {
      F::State state(projectId, openedProject.reader());
      runRefetches();
      std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance();
      return state;
    });
  }
  std::vector<std::string> recentNames(const F::State& state) {
    std::vector<std::string> names;
    for (const auto& row : state.recentProjects.get()) names.push_back(row.metadata.displayName);
    return names;
  }
  // The fetched fields' first values are no step's change: only what the
  // steps assert is checked.
  std::unique_ptr<TestStore<F>> makeStore(F::State state) {
    auto store = makeExhaustiveStore(std::move(state));
    store->setExhaustivity(Exhaustivity::off);
    return store;
  }
  std::unique_ptr<TestStore<F>> makeExhaustiveStore(F::State state) {
    return std::make_unique<TestStore<F>>(std::move(state), F{}, [revealed = revealed](DependencyValues& v) {
      v.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[revealed](std::vector<URL> urls) {
        std::lock_guard lock(revealed->mutex);
        revealed->urls.insert(revealed->urls.end(), urls.begin(), urls.end());
      }});
    });
  }

  struct Revealed {
    std::mutex mutex;
    std::vector<URL> urls;
  };
  testing::ProjectFixture project;
  Database catalog = migratedCatalog();
  Shared<std::optional<ProjectLocation>> openedProject{std::optional<ProjectLocation>(standalone("Trip"))};
  std::shared_ptr<Revealed> revealed = std::make_shared<Revealed>();
};

TEST_F(ProjectsSidebar, ConfirmingARenameSendsTheTrimmedNewNameOnly) {
  struct Case {
    const char* typed;
    std::optional<std::string> requested;
  };
  const Case cases[] = {
      {"  Trip 2 \n", "Trip 2"},
      {"trip", "trip"},                            // case alone differs
      {"\u00A0Trip 3\u2028", "Trip 3"},            // Unicode spaces and breaks
      {"   \n", std::nullopt},                      // nothing typed
      {" Trip ", std::nullopt},                     // the current name
      {"Trip", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto store = makeStore(makeState());
    store->send(F::renameProjectButtonTapped{}, [](F::State& s) { s.renaming = F::RenamingState{"Trip", {}}; });
    store->send(F::renameConfirmationButtonTapped{c.typed}, [](F::State& s) { s.renaming.reset(); });
    if (c.requested) {
      store->receive(F::delegate{{D::didRequestRenameProject{*c.requested}}});
    } else {
      // The store above skips what it was not told to expect: the
      // reduction itself must start nothing.
      F::State state = store->state();
      state.renaming = F::RenamingState{"Trip", {}};
      EXPECT_TRUE(F{}.reduce(state, F::renameConfirmationButtonTapped{c.typed}).isNone());
      EXPECT_FALSE(state.renaming);
    }
  }
}

TEST_F(ProjectsSidebar, ARefusedNameIsAskedAgainWithTheRefusal) {
  for (const char* typed : {"a/b", " .. "}) {
    SCOPED_TRACE(typed);
    auto store = makeStore(makeState());
    store->send(F::renameProjectButtonTapped{}, [](F::State& s) { s.renaming = F::RenamingState{"Trip", {}}; });
    store->send(F::renameConfirmationButtonTapped{typed}, [](F::State& s) { s.renaming.reset(); });
    const std::string trimmed = std::string(typed) == "a/b" ? "a/b" : "..";
    store->receive(F::renameRefused{{typed, "\u201C" + trimmed + "\u201D can\u2019t be used as a project name."}},
                   [&](F::State& s) {
                     s.renaming = F::RenamingState{typed, "\u201C" + trimmed + "\u201D can\u2019t be used as a project name."};
                   });
    // The prompt asks again; a good name then goes through.
    store->send(F::renameConfirmationButtonTapped{"Trip B"}, [](F::State& s) { s.renaming.reset(); });
    store->receive(F::delegate{{D::didRequestRenameProject{"Trip B"}}});
  }
}

TEST_F(ProjectsSidebar, WithoutALocationThereIsNothingToRenameOrRevealAndSavingIsAsked) {
  openedProject.set(std::nullopt);
  auto store = makeStore(makeState());
  store->send(F::renameProjectButtonTapped{});
  EXPECT_FALSE(store->state().renaming);
  store->send(F::revealInFileManagerButtonTapped{});
  store->send(F::saveProjectButtonTapped{});
  store->receive(F::delegate{{D::didRequestSaveProject{}}});
  // With nothing to compare with, a name goes up as typed (trimmed).
  store->send(F::renameConfirmationButtonTapped{" Trip "});
  store->receive(F::delegate{{D::didRequestRenameProject{"Trip"}}});
  store->finish();
  EXPECT_TRUE(revealed->urls.empty());
}

TEST_F(ProjectsSidebar, SavingIsIgnoredWithALocationAndRevealingShowsThePackage) {
  struct Case {
    ProjectLocation location;
    std::string package;
  };
  for (const Case& c : {Case{standalone("Trip"), "/Shoots/Trip.peloraproject/"},
                        Case{folder("Wedding"), "/Shoots/Wedding/Wedding.peloraproject/"}}) {
    openedProject.set(c.location);
    revealed->urls.clear();
    auto store = makeStore(makeState());
    F::State state = store->state();
    EXPECT_TRUE(F{}.reduce(state, F::saveProjectButtonTapped{}).isNone()) << "saving needs no location";
    store->send(F::saveProjectButtonTapped{});
    store->send(F::revealInFileManagerButtonTapped{});
    store->finish();
    ASSERT_EQ(revealed->urls.size(), 1u);
    std::string path = revealed->urls.front().fileSystemPath();
    if (!path.ends_with('/')) path += '/';
    EXPECT_EQ(path, c.package);
  }
}

TEST_F(ProjectsSidebar, ProjectRequestsGoUpAsTheyAre) {
  auto store = makeStore(makeState());
  store->send(F::newProjectButtonTapped{});
  store->receive(F::delegate{{D::didRequestNewProject{}}});
  store->send(F::recentProjectsButtonTapped{});
  store->receive(F::delegate{{D::didRequestOpenProjectsWindow{}}});
  store->send(F::delegate{{D::didRequestNewProject{}}});
}

TEST_F(ProjectsSidebar, RecentProjectsAreTheFiveNewestOthersEverOpened) {
  const UUID own = ownUUID();
  catalogRow("Own", own, minute(9));  // the newest of all, but this window's
  for (int i = 1; i <= 6; ++i) catalogRow("P" + std::to_string(i), UUID::fromInteger(i), minute(i));
  catalogRow("Never", UUID::fromInteger(7), std::nullopt);
  catalogRow("Unknown", std::nullopt, minute(8));
  auto state = makeState();
  EXPECT_EQ(recentNames(state), (std::vector<std::string>{"P6", "P5", "P4", "P3", "P2"}));
  // The list follows the catalog while the window is open.
  catalogRow("Later", UUID::fromInteger(8), minute(10));
  project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  EXPECT_EQ(recentNames(state), (std::vector<std::string>{"Later", "P6", "P5", "P4", "P3"}));

  // Choosing one opens its package; a row gone from the list does nothing.
  auto store = makeStore(std::move(state));
  const CatalogProject p5 = store->state().recentProjects.get()[1];
  store->send(F::recentProjectButtonTapped{p5.id});
  store->receive(F::delegate{{D::didRequestOpenProject{p5.currentPackageUrl.url()}}});
  store->send(F::recentProjectButtonTapped{CatalogProject::ID(UUID::fromInteger(99))});
}

TEST_F(ProjectsSidebar, WithoutAProjectRowNothingIsLeftOut) {
  catalogRow("Unknown", std::nullopt, minute(3));
  catalogRow("Other", UUID::fromInteger(1), minute(2));
  // A window whose project row cannot be read.
  EXPECT_EQ(recentNames(makeState(2)), (std::vector<std::string>{"Unknown", "Other"}));
}

TEST_F(ProjectsSidebar, AWindowWithoutACatalogHasNoRecentProjects) {
  project.values.set<CatalogDatabaseKey>(CatalogDatabaseKey::testValue());
  EXPECT_TRUE(recentNames(makeState()).empty());
}

}  // namespace
}  // namespace pelora
