#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ImportClient/ImportClient.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoClipboardClient/PhotoClipboardClient.h"
#include "ProjectModel/Browsing/PhotosLibraryObserver.h"
#include "ProjectStorageClient/Client.h"
#include "ProjectStorageFeature/ProjectStorageFeature.h"
#include "ProjectStorageFeature/StoragePreparation.h"
#include "SettingsModel/SettingsDatabase.h"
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

  testing::TemporaryDirectory directory;
  ProjectStorageClient client = ProjectStorageClient::liveValue();
};

TEST_F(Opening, EarlyRequestsReachTheProjectInOrderBeforeTheOwnerLearnsItIsPrepared) {
  auto package = makePackage("Trip");
  TestStore<F> store(F::State(), F{}, prepare());
  store.setTimeout(std::chrono::seconds(20));

  for (int n : {1, 2, 3})
    store.send(F::externalActionRequested{failedCopy(n)}, [&](F::State& s) { s.pendingExternalActions.push_back(failedCopy(n)); });
  store.send(F::pasteCommand{});  // dropped: nothing to paste into yet

  store.send(F::openURL{package.fileURL(), true}, [](F::State& s) { s.status = F::Status{F::Status::loading{}}; });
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
  store.send(F::openURL{folder, false}, [](F::State& s) { s.status = F::Status{F::Status::loading{}}; });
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

// A file that records every migration but lacks what they made is refused
// when it opens, with what is missing, and is left as it was.
TEST_F(Opening, AProjectWhoseSchemaIsDamagedFailsToLoadAndStaysUntouched) {
  const auto openAndClose = [&](const ProjectPackage& package) {
    TestStore<F> store(F::State(), F{}, prepare());
    store.setTimeout(std::chrono::seconds(20));
    store.setExhaustivity(Exhaustivity::off);
    store.send(F::openURL{package.fileURL(), true});
    store.receive<F::storageReady>();
    EXPECT_TRUE(store.state().project.editor);
    store.receive<F::delegate>();
    store.send(F::closeStorage{});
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
  };
  // A healthy project opens, and opens again after the first opening made
  // its per-opening tables.
  auto healthy = makePackage("Healthy");
  openAndClose(healthy);
  openAndClose(healthy);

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
      {"Replaced", "DROP TABLE projects; CREATE TABLE projects (id INTEGER PRIMARY KEY, title TEXT)",
       "the table \u201cprojects\u201d has no column \u201cname\u201d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto package = makePackage(c.name);
    migrateByOpening(package);
    {
      // By hand, as another program would: no foreign keys, no triggers.
      auto connection = Connection::open(ProjectDatabaseReference(package).fileUrl.fileSystemPath());
      connection->executeScript(c.damage);
    }
    const fs::path folder = package.url.path();
    const auto before = packageFiles(folder);

    TestStore<F> store(F::State(), F{}, prepare());
    store.setTimeout(std::chrono::seconds(20));
    store.setExhaustivity(Exhaustivity::off);
    store.send(F::openURL{package.fileURL(), true});
    store.receive<F::storageReady>();
    const F::StorageError expected{F::StorageError::damagedDatabase{c.difference}};
    EXPECT_EQ(store.state().status, F::Status{F::Status::error{expected}});
    EXPECT_EQ(expected.title(), "Failed to Load Project");
    EXPECT_EQ(expected.description(), std::string("The project's database is damaged: ") + c.difference);
    EXPECT_FALSE(store.state().project.editor);
    store.receive(F::delegate{F::Delegate::didFailStorage{}});
    EXPECT_EQ(client.getProjectDatabase(ProjectDatabaseReference(package)), std::nullopt);
    // Compared by name and then byte for byte, so that a failure names the
    // file and where it changed rather than printing it.
    const auto after = packageFiles(folder);
    std::vector<std::string> names, namesBefore;
    for (const auto& [name, bytes] : after) names.push_back(name);
    for (const auto& [name, bytes] : before) namesBefore.push_back(name);
    EXPECT_EQ(names, namesBefore);
    for (const auto& [name, bytes] : before) {
      auto found = after.find(name);
      if (found == after.end()) continue;
      const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), found->second.begin(), found->second.end());
      EXPECT_TRUE(mismatch.first == bytes.end() && mismatch.second == found->second.end())
          << name << " changed at byte " << (mismatch.first - bytes.begin()) << " (" << bytes.size() << " bytes before, "
          << found->second.size() << " after)";
    }
  }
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
