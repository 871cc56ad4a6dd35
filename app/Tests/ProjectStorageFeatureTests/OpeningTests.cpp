#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DamagedDatabaseFiles/SetAsideDatabases.h"
#include "Database/Connection.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ImportClient/ImportClient.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoClipboardClient/PhotoClipboardClient.h"
#include "ProjectModel/Browsing/PhotosLibraryObserver.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectStorageClient/Client.h"
#include "ProjectStorageFeature/ProjectStorageFeature.h"
#include "ProjectStorageFeature/StoragePreparation.h"
#include "Clocks/Scheduler.h"
#include "SharedFetch/SharedFetch.h"
#include "SettingsModel/SettingsDatabase.h"
#include "TestSupport/FileModes.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "TestSupport/TestSupport.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using F = ProjectStorageFeature;

ProjectFeature::External failedCopy(int n) {
  return ProjectFeature::External{ProjectFeature::External::failTransferCopy{UUID::fromInteger(n), "copy " + std::to_string(n)}};
}


F::Action forwarded(ProjectFeature::Action action) {
  return F::project{ConfiguredProject::editor{PresentationAction<ProjectFeature::Action>::presented(std::move(action))}};
}

// Opening real packages in a temporary folder with the live storage client.
class Opening : public ::testing::Test {
 protected:
  ProjectPackage makePackage(const std::string& name) {
    ProjectPackage package{*RootURL::fromURL(URL::fileURL((directory.path() / (name + ".peloraproject")).string(), true))};
    client.createProjectPackage({package, std::nullopt});
    return package;
  }
  std::function<void(DependencyValues&)> prepare() {
    return [client = client](DependencyValues& values) {
      values.set<ProjectStorageClient>(client);
      values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1.7e9)));
      values.set<SettingsDatabaseKey>(withDependencies(values, [] { return openSettingsDatabase(); }));
      values.set<ImportsObserverClient>(ImportsObserverClient::liveValue());
      // The observer follows volumes: only the root is mounted, and it never changes.
      values.set<VolumeClient>(VolumeClient{.mountedVolumePaths = [] { return std::set<std::string>{"/"}; },
                                            .changes = [] { return AsyncStream<VolumeChange>::finished(); }});
      // An empty clipboard: a pasted request reads it and imports nothing.
      values.set<PhotoClipboardClient>(PhotoClipboardClient{.readFiles = [] { return std::vector<URL>(); }});
      values.set<PhotosLibraryObserverClient>(PhotosLibraryObserverClient{.run = [] {
        auto [stream, continuation] = AsyncStream<int>::makeStream();
        while (stream.next()) {
        }
      }});
    };
  }

  // prepare()'s, with the settings aside of the opening posted to `notices`.
  std::function<void(DependencyValues&)> prepareTellingOfSetAsides() {
    return [this](DependencyValues& values) {
      prepare()(values);
      values.set<SetAsideDatabasesKey>(notices.board());
    };
  }

  std::vector<SetAsideDatabase> posted() const { return notices.posted(); }

  // Opened once, as every project was (its recent copy removed), then given
  // `photos` photos rated 0 to 5 by hand; closed and checkpointed.
  void givePhotos(const ProjectPackage& package, std::int64_t photos) {
    const fs::path file = ProjectDatabaseReference(package).fileUrl.fileSystemPath();
    DependencyValues values = DependencyValues::current();
    prepare()(values);
    withDependencies(values, [&] {
      const InspectedStorage storage{ProjectDatabaseReference(package), ProjectLocation::standalone(package)};
      auto events = preparationStream(storage, ProjectOpenPolicy::proceed());
      while (events.next()) {
      }
    });
    client.closeProjectDatabase(ProjectDatabaseReference(package));
    client.awaitRecentCopies();
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
      if (entry.path().filename().string().starts_with("Project.sqlite.copy-")) fs::remove(entry.path());
    auto connection = Connection::open(file.string());
    connection->execute("DELETE FROM projects");
    seedProjectWithJPGFiles(*connection, photos);
    connection->execute("UPDATE projectItems SET rating = id % 6");
  }


  testing::TemporaryDirectory directory;
  ProjectStorageClient client = ProjectStorageClient::liveValue();
  testing::CollectingSetAsideBoard notices;
};

TEST_F(Opening, EarlyRequestsReachTheProjectInOrderBeforeTheOwnerLearnsItIsPrepared) {
  auto package = makePackage("Trip");
  TestStore<F> store(F::State(), F{}, prepare());
  store.setTimeout(std::chrono::seconds(20));

  for (int n : {1, 2, 3})
    store.send(F::externalActionRequested{failedCopy(n)}, [&](F::State& s) { s.pendingExternalActions.push_back(failedCopy(n)); });
  store.send(F::pasteCommand{});  // dropped: nothing to paste into yet

  store.send(F::openURL{package.fileURL(), true}, [&](F::State& s) {
    s.status = F::Status{F::Status::loading{}};
    s.openingURL = package.fileURL();
    s.openingIsPackage = true;
  });
  auto location = ProjectLocation::standalone(package);
  InspectedStorage inspected{ProjectDatabaseReference(package), location};
  store.receive(F::storageInspected{StorageResult<InspectedStorage>::success(inspected)});
  store.receive(F::policyEvaluated{inspected, ProjectOpenPolicy::proceed()});

  store.setExhaustivity(Exhaustivity::off);
  store.receive<F::storageReady>();
  const auto& state = store.state();
  EXPECT_TRUE(std::holds_alternative<F::Status::idle>(state.status.value));
  ASSERT_TRUE(state.preparedStorage.has_value());
  EXPECT_EQ(state.preparedStorage->databaseReference, inspected.databaseReference);
  EXPECT_EQ(state.preparedStorage->projectId, 1);
  EXPECT_EQ(state.openedProject.get(), location);
  EXPECT_TRUE(state.dependencies.has_value());
  ASSERT_TRUE(state.project.editor);
  EXPECT_EQ(state.project.editor->projectId, 1);
  EXPECT_TRUE(state.project.editor->openedProject.isSameReference(state.openedProject));
  EXPECT_EQ(state.project.editor->gridColumns.get().count(), 4);
  EXPECT_TRUE(state.pendingExternalActions.empty());

  // Queued requests first, in arrival order, then the owner.
  for (int n : {1, 2, 3}) store.receive(forwarded(ProjectFeature::externalActionRequested{failedCopy(n)}));
  store.receive(F::delegate{F::Delegate::didPrepareStorage{inspected.databaseReference}});

  // Later requests go straight to the project; paste too.
  store.send(F::externalActionRequested{failedCopy(4)});
  store.receive(forwarded(ProjectFeature::externalActionRequested{failedCopy(4)}));
  store.send(F::pasteCommand{});
  store.receive(forwarded(ProjectFeature::pasteCommand{}));

  // The window's grid columns reach the project row.
  state.project.editor->gridColumns.withLock([](PhotoGridColumns& columns) { columns.setCount(6); });

  store.send(F::closeStorage{});
  EXPECT_FALSE(store.state().dependencies);
  EXPECT_FALSE(store.state().project.editor);
  EXPECT_EQ(store.state().openedProject.get(), std::nullopt);
  EXPECT_EQ(client.getProjectDatabase(inspected.databaseReference), std::nullopt);
  client.withDirectProjectDatabase(inspected.databaseReference, [](const Database& database) {
    EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT gridColumnCount FROM projects"); }),
              std::optional<std::int64_t>(6));
  });
}

TEST_F(Opening, ARenameFromTheSidebarMovesThePackageAndRenamesTheProjectRow) {
  auto package = makePackage("Trip");
  TestStore<F> store(F::State(), F{}, prepare());
  store.setTimeout(std::chrono::seconds(20));
  store.setExhaustivity(Exhaustivity::off);
  store.send(F::openURL{package.fileURL(), true});
  store.receive<F::storageReady>();
  store.receive<F::delegate>();
  ASSERT_TRUE(store.state().project.editor);

  // The window's observed queries run on their own: one that opens the
  // database while the package moves fails, is reported, and keeps its value.
  ExpectedIssues fetchesDuringTheMove("Fetching the value of");
  store.send(forwarded(ProjectFeature::projects{ProjectsSidebarFeature::delegate{
      {ProjectsSidebarFeature::Delegate::didRequestRenameProject{"Holiday"}}}}));
  store.receive<F::storageDidMove>();
  auto moved = store.state().openedProject.get();
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->displayName(), "Holiday");
  // The window root shares the reference and sees the move at once.
  EXPECT_EQ(store.state().project.editor->openedProject.get(), moved);
  auto reference = store.state().preparedStorage->databaseReference;
  store.send(F::closeStorage{});
  EXPECT_TRUE(fs::is_directory(directory.path() / "Holiday.peloraproject"));
  client.withDirectProjectDatabase(ProjectDatabaseReference(moved->package()), [](const Database& database) {
    EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<std::string>("SELECT name FROM projects"); }),
              std::optional<std::string>("Holiday"));
  });
  EXPECT_EQ(client.getProjectDatabase(reference), std::nullopt);
}

TEST_F(Opening, ARenameThatCannotMoveThePackageIsShownAndChangesNothing) {
  auto package = makePackage("Trip");
  makePackage("Busy");
  TestStore<F> store(F::State(), F{}, prepare());
  store.setTimeout(std::chrono::seconds(20));
  store.setExhaustivity(Exhaustivity::off);
  store.send(F::openURL{package.fileURL(), true});
  store.receive<F::storageReady>();
  store.receive<F::delegate>();
  ASSERT_TRUE(store.state().project.editor);
  const auto before = store.state().openedProject.get();

  store.send(forwarded(ProjectFeature::projects{
      ProjectsSidebarFeature::delegate{{ProjectsSidebarFeature::Delegate::didRequestRenameProject{"Busy"}}}}));
  store.receive<F::storageDidNotMove>();
  const auto& alert = store.state().project.editor->alert;
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title, "Couldn\u2019t Rename Project");
  EXPECT_NE(alert->message.find("Busy"), std::string::npos) << alert->message;
  EXPECT_EQ(store.state().openedProject.get(), before);
  EXPECT_TRUE(fs::exists(directory.path() / "Trip.peloraproject" / "Project.sqlite"));
  store.send(F::closeStorage{});
}

TEST_F(Opening, AFailedOpeningKeepsTheQueueAndShowsItsScreen) {
  TestStore<F> store(F::State(), F{}, prepare());
  store.setTimeout(std::chrono::seconds(20));
  store.send(F::externalActionRequested{failedCopy(1)},
             [&](F::State& s) { s.pendingExternalActions.push_back(failedCopy(1)); });
  fs::create_directories(directory.path() / "Empty");
  URL folder = URL::fileURL((directory.path() / "Empty").string(), true);
  store.send(F::openURL{folder, false}, [&](F::State& s) {
    s.status = F::Status{F::Status::loading{}};
    s.openingURL = folder;
  });
  store.receive<F::storageInspected>();
  store.receive<F::storageReady>([](F::State& s) {
    s.status = F::Status{F::Status::error{F::StorageError{F::StorageError::notAProject{}}}};
  });
  store.receive(F::delegate{F::Delegate::didFailStorage{}});
}

// Every file of a package, by name, with its bytes.
std::map<std::string, std::string> packageFiles(const fs::path& package) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(package)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), package).string()] = std::string((std::istreambuf_iterator<char>(in)), {});
  }
  return files;
}

// A file that records every migration but lacks what they made is set
// aside as it lay when it opens, named, and the project opens on a fresh
// file that holds its rows.
TEST_F(Opening, AProjectWhoseSchemaIsDamagedIsSetAsideAsItLayAndOpensWithItsRows) {
  const auto dependencies = prepareTellingOfSetAsides();
  const auto openAndClose = [&](const ProjectPackage& package) {
    TestStore<F> store(F::State(), F{}, dependencies);
    store.setTimeout(std::chrono::seconds(20));
    store.setExhaustivity(Exhaustivity::off);
    store.send(F::openURL{package.fileURL(), true});
    store.receive<F::storageReady>();
    EXPECT_TRUE(store.state().project.editor);
    EXPECT_TRUE(std::holds_alternative<F::Status::idle>(store.state().status.value));
    store.receive<F::delegate>();
    const auto session = client.getProjectDatabase(ProjectDatabaseReference(package));
    std::optional<std::string> group;
    if (session)
      group = session->read([](Connection& c) { return c.fetchOne<std::string>("SELECT name FROM projectGroups WHERE id = 7"); });
    store.send(F::closeStorage{});
    return group;
  };
  // Prepared once, as every project that was ever opened, and closed again
  // at once: no connection of that opening is left to write afterwards.
  const auto migrateByOpening = [&](const ProjectPackage& package) {
    DependencyValues values = DependencyValues::current();
    prepare()(values);
    withDependencies(values, [&] {
      const InspectedStorage storage{ProjectDatabaseReference(package), ProjectLocation::standalone(package)};
      auto events = preparationStream(storage, ProjectOpenPolicy::proceed());
      while (events.next()) {
      }
    });
    client.closeProjectDatabase(ProjectDatabaseReference(package));
    // The recent copy the closing takes reads the file a moment longer.
    client.awaitRecentCopies();
  };
  // A healthy project opens, and opens again after the first opening made
  // its per-opening tables, without a word.
  auto healthy = makePackage("Healthy");
  openAndClose(healthy);
  openAndClose(healthy);
  EXPECT_TRUE(posted().empty());

  struct Case {
    const char* name;
    const char* damage;
    const char* difference;
  };
  const Case cases[] = {
      {"Dropped", "DROP TABLE lrcatItems", "the table \u201clrcatItems\u201d is missing"},
      {"Renamed", "ALTER TABLE projectLooks RENAME COLUMN name TO title",
       "the table \u201cprojectLooks\u201d has no column \u201cname\u201d"},
      {"Unindexed", "DROP INDEX idx_projectItems_rating", "the index \u201cidx_projectItems_rating\u201d is missing"},
      {"Retyped",
       "CREATE TABLE history (channel TEXT NOT NULL, version TEXT NOT NULL, openPolicy TEXT, "
       "lastOpenedAt INTEGER NOT NULL, UNIQUE (channel, version));"
       "INSERT INTO history SELECT * FROM projectDatabaseHistory; DROP TABLE projectDatabaseHistory; ALTER TABLE history RENAME TO projectDatabaseHistory",
       "the column \u201cprojectDatabaseHistory.lastOpenedAt\u201d has the type \u201cINTEGER\u201d instead of "
       "\u201cTEXT\u201d"},
      // The project's own row goes with its table: it is made again, and the
      // rows that refer to it stay.
      {"Replaced", "DROP TABLE projects; CREATE TABLE projects (id INTEGER PRIMARY KEY, title TEXT)",
       "the table \u201cprojects\u201d has no column \u201cname\u201d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    auto package = makePackage(c.name);
    migrateByOpening(package);
    const fs::path file = ProjectDatabaseReference(package).fileUrl.fileSystemPath();
    {
      // By hand, as another program would: no foreign keys, no triggers.
      auto connection = Connection::open(file.string());
      connection->execute("INSERT INTO projectGroups (id, projectId, name, position) VALUES (7, 1, 'Kept', 0)");
      connection->executeScript(c.damage);
    }
    ASSERT_FALSE(fs::exists(file.string() + "-wal"));
    const auto before = packageFiles(package.url.path());

    EXPECT_EQ(openAndClose(package), std::optional<std::string>("Kept"));
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].path, file.string());
    EXPECT_EQ(posted()[0].damage, std::string("it is damaged: ") + c.difference);
    // Kept byte for byte under its dated name.
    const fs::path kept = posted()[0].keptAs;
    EXPECT_EQ(kept.parent_path(), file.parent_path());
    EXPECT_TRUE(kept.filename().string().starts_with("Project.sqlite.damaged-")) << kept;
    const auto after = packageFiles(package.url.path());
    const auto keptBytes = after.find(kept.filename().string());
    ASSERT_NE(keptBytes, after.end());
    EXPECT_TRUE(keptBytes->second == before.at("Project.sqlite")) << "the kept file differs from the damaged one";
    // The next opening finds the fresh file sound.
    notices.clear();
    EXPECT_EQ(openAndClose(package), std::optional<std::string>("Kept"));
    EXPECT_TRUE(posted().empty());
  }
}

// Damage to the pages of a large table or of an index, which the window
// would show as a project without photos or a filter that keeps its last
// result, is found at the opening: a damaged index is made again and the
// project opens as it was, without a word; a damaged table's file is set
// aside and named, and the project opens on what it still holds. Either
// way the photos are the same however the window counts them.
TEST_F(Opening, DamageInALargeTableOrAnIndexIsFoundAtTheOpeningAndTheWindowsCountsAgree) {
  const auto dependencies = prepareTellingOfSetAsides();
  constexpr std::int64_t photos = 600;
  struct Counts {
    std::int64_t photos = -1, throughTheRatingIndex = -1, rated = -1;
  };
  const auto openAndCount = [&](const ProjectPackage& package) {
    TestStore<F> store(F::State(), F{}, dependencies);
    store.setTimeout(std::chrono::seconds(20));
    store.setExhaustivity(Exhaustivity::off);
    store.send(F::openURL{package.fileURL(), true});
    store.receive<F::storageReady>();
    EXPECT_TRUE(store.state().project.editor);
    store.receive<F::delegate>();
    Counts counts;
    if (const auto session = client.getProjectDatabase(ProjectDatabaseReference(package))) {
      counts = session->read([](Connection& c) {
        return Counts{*c.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems"),
                      *c.fetchOne<std::int64_t>(
                          "SELECT count(*) FROM projectItems INDEXED BY idx_projectItems_rating WHERE rating IS NOT NULL"),
                      *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems NOT INDEXED WHERE rating = 3")};
      });
    }
    store.send(F::closeStorage{});
    client.awaitRecentCopies();
    return counts;
  };
  struct Case {
    const char* name;
    const char* tree;
    bool setAside;
  };
  const Case cases[] = {
      {"Photos", "projectItems", true},
      {"Ratings", "idx_projectItems_rating", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    auto package = makePackage(c.name);
    const fs::path file = ProjectDatabaseReference(package).fileUrl.fileSystemPath();
    givePhotos(package, photos);
    ASSERT_FALSE(fs::exists(file.string() + "-wal"));
    testing::overwriteRootPageOf(file, c.tree);

    const Counts opened = openAndCount(package);
    EXPECT_EQ(opened.throughTheRatingIndex, opened.photos);
    if (c.setAside) {
      ASSERT_EQ(posted().size(), 1u);
      EXPECT_EQ(posted()[0].path, file.string());
      EXPECT_TRUE(fs::path(posted()[0].keptAs).filename().string().starts_with("Project.sqlite.damaged-"));
      // The root page holds no photo: the file's pages give every leaf it
      // pointed at, and every rating with it.
      EXPECT_EQ(opened.photos, photos);
      EXPECT_EQ(opened.rated, photos / 6);
    } else {
      EXPECT_TRUE(posted().empty()) << posted()[0].damage;
      EXPECT_EQ(opened.photos, photos);
      EXPECT_EQ(opened.rated, photos / 6);
    }
    // The next opening finds it sound and tells of nothing.
    notices.clear();
    const Counts again = openAndCount(package);
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(again.photos, opened.photos);
  }
}

// Damage that a read of the window meets later, on a page that no read had
// reached: a damaged index is made again while the window stays open, and
// the read gives the right answer once it is; a damaged table opens the
// project again, which sets its file aside and names it.
TEST_F(Opening, DamageAReadOfTheWindowMeetsLaterMendsTheIndexOrOpensTheProjectAgain) {
  const auto dependencies = prepareTellingOfSetAsides();
  constexpr std::int64_t photos = 600;
  struct Case {
    const char* name;
    const char* tree;
    bool mended;
    const char* read;
  };
  const Case cases[] = {
      {"Ratings", "idx_projectItems_rating", true,
       "SELECT count(*) FROM projectItems INDEXED BY idx_projectItems_rating WHERE rating >= 0"},
      // A table the window reads on request only: nothing the window writes
      // meanwhile (from pages its writer remembers) covers the damage again.
      {"Catalog", "lrcatItems", false, "SELECT count(*) FROM lrcatItems NOT INDEXED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    auto package = makePackage(c.name);
    const fs::path file = ProjectDatabaseReference(package).fileUrl.fileSystemPath();
    givePhotos(package, photos);
    TestStore<F> store(F::State(), F{}, dependencies);
    store.setTimeout(std::chrono::seconds(20));
    store.setExhaustivity(Exhaustivity::off);
    store.send(F::openURL{package.fileURL(), true});
    store.receive<F::storageReady>();
    store.receive<F::delegate>();
    ASSERT_TRUE(store.state().dependencies);
    auto session = client.getProjectDatabase(ProjectDatabaseReference(package));
    ASSERT_TRUE(session);
    const std::int64_t expected = *session->read([&](Connection& connection) { return connection.fetchOne<std::int64_t>(c.read); });
    ASSERT_GE(expected, 0);

    // A failing sector under the open project, once the -wal's pages are in
    // the file (a page there would be read instead); a write since makes
    // every connection read its pages from the file again. Laid again should
    // the window have written the page meanwhile, until a read meets it.
    ExpectedIssues failedFetches("Fetching the value of");
    std::optional<SharedFetch<std::int64_t>> read;
    for (int attempt = 0; attempt < 10 && failedFetches.matched() == 0; ++attempt) {
      session->writeWithoutTransaction([](Connection& connection) {
        connection.forEachRow("PRAGMA project.wal_checkpoint(TRUNCATE)", [](RowReader&) {});
      });
      testing::overwriteRootPageOf(file, c.tree);
      // The writer forgets the pages it holds (it would write the sound page
      // it remembers back over the damage), and its write makes every
      // reader read the file again.
      session->writeWithoutTransaction([](Connection& connection) { connection.execute("PRAGMA shrink_memory"); });
      session->write([](Connection& connection) { connection.execute("UPDATE projects SET name = name"); });
      store.state().dependencies->run([&] {
        read.emplace(std::int64_t(-1));
        read->load([sql = std::string(c.read)](Connection& connection) { return *connection.fetchOne<std::int64_t>(sql); },
                   *session);
      });
    }
    EXPECT_GE(failedFetches.matched(), 1);
    if (c.mended) {
      // Made again from its table; the fetch reads again once it is written.
      for (int i = 0; i < 400 && read->get() != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        store.state().dependencies->run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
      }
      EXPECT_EQ(read->get(), expected);
      EXPECT_TRUE(posted().empty()) << posted()[0].damage;
      EXPECT_EQ(session->read([](Connection& connection) { return connection.fetchOne<std::string>("PRAGMA project.quick_check"); }),
                std::optional<std::string>("ok"));
      read.reset();
      store.send(F::closeStorage{});
      client.awaitRecentCopies();
      EXPECT_FALSE(fs::exists(file.string() + ".damaged-20231114-221320"));
      continue;
    }
    read.reset();
    session.reset();
    store.receive<F::reopenAfterDamage>();
    store.receive<F::storageReady>();
    EXPECT_TRUE(store.state().project.editor);
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].path, file.string());
    EXPECT_TRUE(fs::exists(posted()[0].keptAs));
    store.send(F::closeStorage{});
    client.awaitRecentCopies();
  }
}

// A project whose database this user may not read cannot be opened: its
// window says which file and why, and the file stays as it is. Another
// user's FIFO in the database's place (which SQLite's read-only retry would
// wait on for ever) is set aside unopened and the project opens afresh.
TEST_F(Opening, AProjectThatCannotBeOpenedSaysWhyInItsWindowAndAFIFOInItsPlaceNeverHoldsItUp) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  const auto dependencies = prepareTellingOfSetAsides();
  const auto readableByAll = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

  auto unreadable = makePackage("Unreadable");
  const fs::path file = ProjectDatabaseReference(unreadable).fileUrl.fileSystemPath();
  testing::giveToAnotherUser(file, fs::perms::owner_read | fs::perms::owner_write);
  {
    TestStore<F> store(F::State(), F{}, dependencies);
    store.setTimeout(std::chrono::seconds(20));
    store.setExhaustivity(Exhaustivity::off);
    store.send(F::openURL{unreadable.fileURL(), true});
    store.receive<F::storageReady>();
    const auto* error = std::get_if<F::Status::error>(&store.state().status.value);
    ASSERT_TRUE(error);
    const auto* unusable = std::get_if<F::StorageError::unusableDatabase>(&error->storageError.value);
    ASSERT_TRUE(unusable);
    EXPECT_EQ(unusable->path, file.string());
    EXPECT_TRUE(unusable->reason.starts_with("Pelora may not read it")) << unusable->reason;
    EXPECT_EQ(error->storageError.title(), "Failed to Load Project");
    EXPECT_EQ(error->storageError.description(),
              "Pelora cannot open the project\u2019s database \u201c" + file.string() + "\u201d: " + unusable->reason + ".");
    EXPECT_FALSE(store.state().project.editor);
    store.receive(F::delegate{F::Delegate::didFailStorage{}});
  }
  EXPECT_TRUE(posted().empty());
  EXPECT_TRUE(fs::exists(file));

  auto piped = makePackage("Piped");
  const fs::path pipe = ProjectDatabaseReference(piped).fileUrl.fileSystemPath();
  fs::remove(pipe);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  testing::giveToAnotherUser(pipe, readableByAll);
  {
    TestStore<F> store(F::State(), F{}, dependencies);
    store.setTimeout(std::chrono::seconds(20));
    store.setExhaustivity(Exhaustivity::off);
    store.send(F::openURL{piped.fileURL(), true});
    store.receive<F::storageReady>();
    EXPECT_TRUE(std::holds_alternative<F::Status::idle>(store.state().status.value));
    EXPECT_TRUE(store.state().project.editor);
    store.receive<F::delegate>();
    store.send(F::closeStorage{});
  }
  ASSERT_EQ(posted().size(), 1u);
  EXPECT_EQ(posted()[0].damage, "it is a named pipe (FIFO), not a file");
  EXPECT_TRUE(fs::is_fifo(posted()[0].keptAs));
  EXPECT_TRUE(fs::is_regular_file(pipe));
}

TEST_F(Opening, AChannelChangeAsksFirstAndConfirmingBacksUpBeforePreparing) {
  auto package = makePackage("Trip");
  auto location = ProjectLocation::standalone(package);
  InspectedStorage inspected{ProjectDatabaseReference(package), location};
  auto policy = ProjectOpenPolicy::confirmChannelChange(ReleaseChannel::release, ReleaseChannel::dev);
  F::State initial;
  initial.status = F::Status{F::Status::loading{}};
  TestStore<F> store(std::move(initial), F{}, prepare());
  store.setTimeout(std::chrono::seconds(20));
  store.send(F::policyEvaluated{inspected, policy}, [&](F::State& s) {
    s.status = F::Status{F::Status::idle{}};
    s.destination = F::Destination::State{ConfirmOpenFeature::State{inspected, policy}};
  });
  // Requests wait while the question is shown.
  store.send(F::externalActionRequested{failedCopy(1)},
             [&](F::State& s) { s.pendingExternalActions.push_back(failedCopy(1)); });
  store.send(F::destination{PresentationAction<F::Destination::Action>::presented(
      F::Destination::confirmOpen{ConfirmOpenFeature::openAnywayTapped{}})});
  store.receive(
      F::destination{PresentationAction<F::Destination::Action>::presented(F::Destination::confirmOpen{
          ConfirmOpenFeature::delegate{ConfirmOpenFeature::Delegate::confirmed{inspected, policy}}})},
      [](F::State& s) {
        s.destination = std::nullopt;
        s.status = F::Status{F::Status::loading{}};
      });
  store.setExhaustivity(Exhaustivity::off);
  store.receive<F::storageReady>();
  EXPECT_TRUE(store.state().project.editor);
  EXPECT_EQ(std::distance(fs::directory_iterator(directory.path() / "Trip.peloraproject" / "Backups"),
                          fs::directory_iterator()),
            1);
  store.receive(forwarded(ProjectFeature::externalActionRequested{failedCopy(1)}));
  store.receive(F::delegate{F::Delegate::didPrepareStorage{inspected.databaseReference}});
  store.send(F::closeStorage{});
}

TEST_F(Opening, ANewerOpenerBlocksAndStorageWithoutSessionFailsToSetUp) {
  auto package = makePackage("Trip");
  InspectedStorage inspected{ProjectDatabaseReference(package), ProjectLocation::standalone(package)};
  TestStore<F> store(F::State(), F{}, prepare());
  auto blocked = ProjectOpenPolicy::blockedByNewerVersion({"1.0"});
  store.send(F::policyEvaluated{inspected, blocked}, [&](F::State& s) {
    s.status = F::Status{F::Status::error{F::StorageError{F::StorageError::blocked{blocked}}}};
  });
  store.receive(F::delegate{F::Delegate::didFailStorage{}});

  StorageReadyPayload payload{PreparedStorage{inspected.databaseReference, 1, UUID::fromInteger(1)}, inspected.location,
                              NavConfig{}, ViewSettings{}};
  store.send(F::storageReady{StorageResult<StorageReadyPayload>::success(payload)}, [](F::State& s) {
    s.status = F::Status{F::Status::error{F::StorageError{F::StorageError::failedToSetupDatabase{}}}};
  });
  store.receive(F::delegate{F::Delegate::didFailStorage{}});
  // Without an open project, moves and metadata requests do nothing.
  store.send(F::storageDidMove{inspected.location});
  store.send(F::writeProjectMetadata{});
  store.send(F::closeStorage{});
}

// The kinds of the cancellable effects in an effect tree, by id.
void cancellableIDs(const Effect<F::Action>& effect, std::vector<AnyID>& ids) {
  if (effect.kind() == EffectKind::cancellable) ids.push_back(effect.cancellationID());
  for (const auto& child : effect.children()) cancellableIDs(child, ids);
}

TEST(OpeningEffects, InspectionAndPolicyEvaluationEndWithANewerOpening) {
  // Otherwise a late answer about an earlier location could start its
  // preparation and cancel the newer one's.
  F::State state;
  auto package = ProjectPackage{*RootURL::fromRawValue("file:///Shoots/Trip.peloraproject/")};
  std::vector<AnyID> ids;
  cancellableIDs(F{}.reduce(state, F::openURL{package.fileURL(), true}), ids);
  EXPECT_EQ(ids, std::vector<AnyID>{AnyID(F::CancelID::preparation)});
  ids.clear();
  InspectedStorage inspected{ProjectDatabaseReference(package), ProjectLocation::standalone(package)};
  cancellableIDs(F{}.reduce(state, F::storageInspected{StorageResult<InspectedStorage>::success(inspected)}), ids);
  EXPECT_EQ(ids, std::vector<AnyID>{AnyID(F::CancelID::preparation)});
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Opens `package` and answers the window's status once the opening ended.
F::Status statusAfterOpening(TestStore<F>& store, const ProjectPackage& package) {
  store.send(F::openURL{package.fileURL(), true});
  store.receive<F::storageReady>();
  return store.state().status;
}

// Opens `package` in a new window, which is expected to say that the
// project waits to open (for room, or for another program), and why.
std::unique_ptr<TestStore<F>> openingThatWaits(const std::function<void(DependencyValues&)>& dependencies,
                                               const ProjectPackage& package, bool forRoom,
                                               const std::string& description) {
  auto store = std::make_unique<TestStore<F>>(F::State(), F{}, dependencies);
  store->setTimeout(std::chrono::seconds(60));
  store->setExhaustivity(Exhaustivity::off);
  const F::Status waiting = statusAfterOpening(*store, package);
  const auto* error = std::get_if<F::Status::error>(&waiting.value);
  EXPECT_TRUE(error);
  if (!error) return store;
  EXPECT_EQ(error->storageError, F::StorageError{F::StorageError::waitsToOpen{forRoom}});
  EXPECT_EQ(error->storageError.title(), "Waiting to Open Project");
  EXPECT_EQ(error->storageError.description(), description);
  EXPECT_FALSE(store->state().project.editor);
  return store;
}

// A project another program holds (in a write transaction, or in its
// exclusive locking mode) says so in its window, and opens by itself once
// the other program lets go, the window never showing a bare failure.
TEST_F(Opening, AProjectAnotherProgramHoldsSaysSoAndOpensByItselfOnceItIsFree) {
  enum class Hold { writeTransaction, exclusiveLockingMode };
  for (const Hold hold : {Hold::writeTransaction, Hold::exclusiveLockingMode}) {
    SCOPED_TRACE(static_cast<int>(hold));
    auto package = makePackage(hold == Hold::writeTransaction ? "Written" : "Exclusive");
    {
      TestStore<F> store(F::State(), F{}, prepare());
      store.setTimeout(std::chrono::seconds(30));
      store.setExhaustivity(Exhaustivity::off);
      ASSERT_TRUE(std::holds_alternative<F::Status::idle>(statusAfterOpening(store, package).value));
      store.send(F::closeStorage{});
    }
    client.closeProjectDatabase(ProjectDatabaseReference(package));
    const fs::path file = ProjectDatabaseReference(package).fileUrl.fileSystemPath();
    ConnectionOptions options;
    options.busyTimeout = std::chrono::seconds(20);  // the closed window's last checkpoint may still run
    auto other = Connection::open(file.string(), options);
    if (hold == Hold::exclusiveLockingMode) {
      other->execute("PRAGMA locking_mode = EXCLUSIVE");
      other->execute("BEGIN IMMEDIATE");
      other->execute("COMMIT");
    } else {
      other->execute("BEGIN IMMEDIATE");
      other->execute("UPDATE projects SET name = name");
    }

    auto store = openingThatWaits(prepare(), package, false,
                                  "Another program is using this project\u2019s database. The project opens by itself "
                                  "once that program lets go of it.");
    other.reset();  // the other program lets go
    store->receive<F::retryOpening>();
    store->receive<F::storageReady>();
    EXPECT_TRUE(std::holds_alternative<F::Status::idle>(store->state().status.value));
    EXPECT_TRUE(store->state().project.editor);
    store->send(F::closeStorage{});
  }
  EXPECT_TRUE(posted().empty()) << "a held project is never set aside";
}

// A header whose schema format is a later SQLite's says so, and the file is
// left as it is.
TEST_F(Opening, ADatabaseOfALaterSQLiteFormatSaysSoAndIsLeftAsItIs) {
  const auto dependencies = prepareTellingOfSetAsides();
  auto package = makePackage("Later");
  const fs::path file = ProjectDatabaseReference(package).fileUrl.fileSystemPath();
  {
    auto connection = Connection::open(file.string());
    connection->execute("PRAGMA journal_mode = DELETE");
  }
  {
    std::fstream header(file, std::ios::in | std::ios::out | std::ios::binary);
    header.seekp(44);
    const char later[4] = {0, 0, 0, 9};  // the schema format number, big-endian
    header.write(later, 4);
  }
  std::ifstream in(file, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  TestStore<F> store(F::State(), F{}, dependencies);
  store.setTimeout(std::chrono::seconds(20));
  store.setExhaustivity(Exhaustivity::off);
  const F::Status status = statusAfterOpening(store, package);
  const auto* error = std::get_if<F::Status::error>(&status.value);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->storageError, F::StorageError{F::StorageError::laterDatabaseFormat{}});
  EXPECT_EQ(error->storageError.title(), "Cannot Open Project");
  EXPECT_EQ(error->storageError.description(),
            "The project\u2019s database was written by a later version of SQLite than this version of Pelora reads. "
            "Open it with a later version of Pelora.");
  EXPECT_TRUE(posted().empty());
  std::ifstream after(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), before);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// A project whose own disk is full says that it waits for room, and opens
// by itself once there is room on it.
TEST_F(Opening, AProjectWhoseDiskIsFullSaysSoAndOpensByItselfOnceThereIsRoom) {
  if (const auto why = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *why;
  testing::ScratchVolume disk(8 << 20);
  ProjectPackage package{*RootURL::fromURL(URL::fileURL((disk.path() / "Full.peloraproject").string(), true))};
  client.createProjectPackage({package, std::nullopt});
  {
    TestStore<F> store(F::State(), F{}, prepare());
    store.setTimeout(std::chrono::seconds(30));
    store.setExhaustivity(Exhaustivity::off);
    ASSERT_TRUE(std::holds_alternative<F::Status::idle>(statusAfterOpening(store, package).value));
    store.send(F::closeStorage{});
  }
  client.closeProjectDatabase(ProjectDatabaseReference(package));
  const fs::path ballast = disk.path() / "ballast";
  {
    std::ofstream fill(ballast, std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), block.size())) fill.flush();
  }

  auto store = openingThatWaits(
      prepare(), package, true, "The disk holding this project is full. The project opens by itself once there is room on it.");
  store->receive<F::retryOpening>();
  store->receive<F::storageReady>();
  EXPECT_TRUE(std::holds_alternative<F::Status::error>(store->state().status.value)) << "still full: it still waits";

  fs::remove(ballast);
  store->receive<F::retryOpening>();
  store->receive<F::storageReady>();
  EXPECT_TRUE(std::holds_alternative<F::Status::idle>(store->state().status.value));
  EXPECT_TRUE(store->state().project.editor);
  store->send(F::closeStorage{});
}

}  // namespace
}  // namespace pelora
