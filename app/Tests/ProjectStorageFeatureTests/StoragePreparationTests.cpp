/*
 * Drives the preparation of a project's storage from a fresh package to a ready event, using the
 * live storage client on a temporary directory. A helper drains the event stream into progress
 * values, a ready payload and an error text, which the tests compare with what the database then
 * contains. The data migration step can be swapped, so progress and failure can be scripted
 * without real work. Reopening needs the database closed first, which the longest test does
 * between its stages. Backups and the progress fraction are checked on their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dependencies/BuiltinDependencies.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "Logging/Logger.h"
#include "ProjectModel/Project.h"
#include "ProjectStorageClient/Client.h"
#include "ProjectStorageFeature/StoragePreparation.h"
#include "SettingsModel/SettingsDatabase.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The client, package and storage reference are shared by all helpers, so direct reads and the
// preparation under test meet in the same database.
class StoragePreparation : public ::testing::Test {
 protected:
  void SetUp() override {
    values = DependencyValues::current();
    values.set<ProjectStorageClient>(client);
    values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1.7e9)));
    // The settings database is opened under the values set so far, so the client and the fixed
    // date have to be in place before this line.
    values.set<SettingsDatabaseKey>(withDependencies(values, [] { return openSettingsDatabase(); }));
    client.createProjectPackage({package, std::nullopt});
  }
  // This also runs after a test whose preparation failed and left no database open.
  void TearDown() override { client.closeProjectDatabase(storage.databaseReference); }

  struct Outcome {
    std::vector<double> progress;
    std::optional<StorageReadyPayload> ready;
    std::string error;
  };
  Outcome prepare(const ProjectOpenPolicy& policy, DataMigrationsRunner runner = runDataMigrations) {
    return withDependencies(values, [&] {
      Outcome outcome;
      auto stream = preparationStream(storage, policy, std::move(runner));
      try {
        // A migration error surfaces as an exception from next(), after the events before it were
        // delivered, so progress gathered up to then is kept beside the error. An event of any
        // other kind would make std::get throw, which also ends up in the error text.
        while (auto event = stream.next()) {
          if (const auto* p = std::get_if<PreparationEvent::MigrationProgress>(&event->value))
            outcome.progress.push_back(p->fraction);
          else
            outcome.ready = std::get<PreparationEvent::Ready>(event->value).payload;
        }
      } catch (const std::exception& error) {
        outcome.error = error.what();
      }
      return outcome;
    });
  }
  template <class T>
  T inDatabase(std::function<T(Connection&)> read) {
    // The callback returns nothing, so the result is carried out through this optional; the
    // dereference below relies on the callback having run.
    std::optional<T> result;
    client.withDirectProjectDatabase(storage.databaseReference,
                                     [&](const Database& database) { result = database.read(read); });
    return *result;
  }

  testing::TemporaryDirectory directory;
  ProjectStorageClient client = ProjectStorageClient::liveValue();
  ProjectPackage package{*RootURL::fromURL(URL::fileURL((directory.path() / "Trip.peloraproject").string(), true))};
  InspectedStorage storage{ProjectDatabaseReference(package), ProjectLocation::standalone(package)};
  DependencyValues values;
};

TEST_F(StoragePreparation, ANewDatabaseGetsItsRowHistoryAndLooksWithEveryProgressUpdate) {
  auto tenSteps = [](const Database&) {
    std::vector<SchemaDataMigrator::Update> updates;
    for (int i = 0; i <= 10; ++i) updates.push_back({10, i});
    return AsyncStream<SchemaDataMigrator::Update>::of(updates);
  };
  auto outcome = prepare(ProjectOpenPolicy::proceed(), tenSteps);
  ASSERT_EQ(outcome.error, "");
  ASSERT_EQ(outcome.progress.size(), 11u);
  for (int i = 0; i <= 10; ++i) EXPECT_DOUBLE_EQ(outcome.progress[i], i / 10.0);
  ASSERT_TRUE(outcome.ready.has_value());
  EXPECT_EQ(outcome.ready->preparedStorage.databaseReference, storage.databaseReference);
  EXPECT_EQ(outcome.ready->preparedStorage.projectId, 1);
  EXPECT_EQ(outcome.ready->openedProject, storage.location);
  EXPECT_EQ(outcome.ready->viewSettings, ViewSettings{});

  auto [name, uuid] = inDatabase<std::pair<std::string, UUID>>([](Connection& c) {
    auto row = Project::current().fetchOne(c);
    return std::make_pair(row->name, row->uuid);
  });
  EXPECT_EQ(name, "Trip");
  EXPECT_EQ(uuid, outcome.ready->preparedStorage.projectUUID);
  auto environment = DistibutionClient::testValue().currentDistributionEnvironment();
  auto history = inDatabase<std::vector<std::tuple<std::string, std::string, std::string>>>([](Connection& c) {
    return c.fetchAll<std::tuple<std::string, std::string, std::string>>(
        "SELECT channel, version, openPolicy FROM projectDatabaseHistory");
  });
  // The row is compared with the distribution environment's channel and version, and the policy is
  // stored as JSON with an empty object for a case without values.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0], std::make_tuple(std::string(enumText(environment.channel)), environment.version.rawValue,
                                        std::string(R"({"proceed":{}})")));
  auto looksCount = [&] {
    return inDatabase<std::int64_t>([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectLooks"); });
  };
  // The runner above did no work, so these looks come from the preparation itself and not from a
  // data migration.
  EXPECT_EQ(looksCount(), 14);

  // Opening again keeps one history row and adds no look.
  client.closeProjectDatabase(storage.databaseReference);
  // This time the real runner is used, and with no outdated rows it reports no progress at all.
  auto again = prepare(ProjectOpenPolicy::migrateWithBackup(std::nullopt, {"2"}));
  ASSERT_EQ(again.error, "");
  EXPECT_TRUE(again.progress.empty());
  EXPECT_EQ(again.ready->preparedStorage.projectUUID, outcome.ready->preparedStorage.projectUUID);
  EXPECT_EQ(looksCount(), 14);
  // group_concat would join a second row's policy with a comma, so this one comparison proves both
  // that there is a single row and that its policy was replaced by the latest one. The absent
  // first argument leaves no key in the JSON.
  EXPECT_EQ(inDatabase<std::string>([](Connection& c) {
              return *c.fetchOne<std::string>("SELECT group_concat(openPolicy) FROM projectDatabaseHistory");
            }),
            R"({"migrateWithBackup":{"to":"2"}})");

  // Rows behind their table's current data version are upgraded while the
  // project opens, with progress.
  client.closeProjectDatabase(storage.databaseReference);
  // The row is set back while the project is closed, so that the next preparation finds it during
  // opening.
  client.withDirectProjectDatabase(storage.databaseReference, [](const Database& database) {
    database.write([](Connection& c) { c.execute("UPDATE projectLooks SET dataVersion = 0 WHERE position = 0"); });
  });
  auto upgraded = prepare(ProjectOpenPolicy::proceed());
  ASSERT_EQ(upgraded.error, "");
  EXPECT_TRUE(upgraded.ready);
  ASSERT_FALSE(upgraded.progress.empty());
  EXPECT_DOUBLE_EQ(upgraded.progress.back(), 1.0);
  EXPECT_EQ(inDatabase<std::int64_t>([](Connection& c) {
              return *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectLooks WHERE dataVersion = 0");
            }),
            0);
}

TEST_F(StoragePreparation, AFailedDataMigrationEndsTheStreamWithItsErrorAndNoReadyEvent) {
  // One update of 1 in 4 is queued before the error, which gives the single progress value 0.25.
  // The stream is a structured binding, which a return statement does not move implicitly, hence
  // the explicit move.
  auto failing = [](const Database&) {
    auto [stream, continuation] = AsyncStream<SchemaDataMigrator::Update>::makeStream();
    continuation.yield({4, 1});
    continuation.finish(std::make_exception_ptr(std::runtime_error("no room")));
    return std::move(stream);
  };
  auto outcome = prepare(ProjectOpenPolicy::proceed(), failing);
  EXPECT_EQ(outcome.progress, std::vector<double>{0.25});
  EXPECT_FALSE(outcome.ready);
  EXPECT_EQ(outcome.error, "no room");
  // A failed preparation must not leave the database registered as open, or a later caller could
  // get one that is only partly migrated.
  EXPECT_EQ(client.getProjectDatabase(storage.databaseReference), std::nullopt);
}

TEST_F(StoragePreparation, ABackupLeavesOneNewFileInBackupsBeforeAnyMigration) {
  // The capture has to exist before the backup runs in order to receive its message; comparing the
  // whole list also rules out further messages in that category.
  LogCapture capture;
  URL backup = withDependencies(values, [&] { return backupProjectStorage(storage); });
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(directory.path() / "Trip.peloraproject" / "Backups"))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], fs::path(backup.fileSystemPath()));
  EXPECT_EQ(capture.messages("PhotoEditor", "ProjectStorageFeature"),
            std::vector<std::string>{"Created backup at " + backup.fileSystemPath()});
}

TEST(MigrationFraction, IsCompletedOverTotalCappedAtOne) {
  struct Case {
    SchemaDataMigrator::Update update;
    double fraction;
  };
  // A total of zero or less gives 0 and avoids dividing by it, even when the completed count is
  // positive, as in {0, 5}. A count beyond the total, 12 of 10, is capped at 1.0 instead of giving
  // 1.2.
  for (const auto& c : {Case{{0, 0}, 0}, Case{{0, 5}, 0}, Case{{-1, 3}, 0}, Case{{4, 1}, 0.25}, Case{{10, 12}, 1.0},
                        Case{{3, 3}, 1.0}})
    EXPECT_DOUBLE_EQ(migrationFraction(c.update), c.fraction) << c.update.countCompleted << "/" << c.update.countTotal;
}

}  // namespace
}  // namespace pelora
