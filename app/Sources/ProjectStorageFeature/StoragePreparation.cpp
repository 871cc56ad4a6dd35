/*
 * Prepares a project database on a task of its own and reports the course of it as a stream of
 * events. preparationStream starts the task, which has the client open the database and runs
 * prepareBody on the writer it gets. The row facts come back through a locked slot, and the ready
 * event is built from them after prepareProject has returned. A small shared holder links the end
 * of the stream to the task, in whichever order the two appear.
 */
#include "ProjectStorageFeature/StoragePreparation.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/LockIsolated.h"
#include "Concurrency/Task.h"
#include "DatabaseTables/TableStatements.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "Logging/Logger.h"
#include "ProjectModel/Project.h"
#include "ProjectStorageClient/Client.h"
#include "ProjectStorageFeature/DefaultLooks.h"
#include "SettingsModel/ProjectTemplate.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {

const Logger& storagePreparationLogger() {
  static const Logger instance("ProjectStorageFeature");
  return instance;
}

// Carries the results out of the callback given to prepareProject, for use after that call
// returns.
struct ProjectRowFacts {
  std::int64_t id = 0;
  UUID uuid;
  NavConfig navConfig;
  ViewSettings viewSettings;
};

void prepareBody(const Database& writer, const InspectedStorage& storage, const ProjectOpenPolicy& policy,
                 const DataMigrationsRunner& runMigrations, const std::function<void(double)>& progress,
                 LockIsolated<std::optional<ProjectRowFacts>>& facts) {
  checkCancellation();
  auto updates = runMigrations(writer);
  while (auto update = updates.next()) progress(migrationFraction(*update));
  // The update loop ends without telling why, so this second check keeps a cancelled task from
  // going on to the history record and the project row.
  checkCancellation();

  auto environment = dependency<DistibutionClient>().currentDistributionEnvironment();
  Date now = dependency<DateGenerator>().now();
  writer.write([&](Connection& connection) {
    ProjectDatabaseHistory::record(connection, environment.channel, environment.version, policy, now);
  });
  auto projectTemplate = dependency<SettingsDatabaseKey>().read(
      [](Connection& connection) { return Select<ProjectTemplate>::all().limit(1).fetchOne(connection); });
  const std::string name = storage.location.displayName();
  // Seeding needs the id that the upsert returns, so both happen in the same write.
  auto project = writer.write([&](Connection& connection) {
    auto row = Project::upsert(connection, name, projectTemplate);
    seedDefaultLooksIfNeeded(connection, row.id);
    return row;
  });
  // A project without stored settings starts from default-constructed ones.
  auto settings = writer.read([](Connection& connection) {
    return std::make_pair(NavConfig::projectQuery().fetchOne(connection).value_or(NavConfig{}),
                          ViewSettings::projectQuery().fetchOne(connection).value_or(ViewSettings{}));
  });
  // Set as the last step, so a filled slot means that everything above succeeded.
  facts.setValue(ProjectRowFacts{project.id, project.uuid, std::move(settings.first), std::move(settings.second)});
}

}  // namespace

URL backupProjectStorage(const InspectedStorage& storage) {
  URL backup = dependency<ProjectStorageClient>().backupProjectDatabase(storage.databaseReference);
  storagePreparationLogger().info("Created backup at %s", backup.fileSystemPath().c_str());
  return backup;
}

// 3 of 12 gives 0.25 and 15 of 12 gives 1. The casts avoid an integer division, which would give 0
// until the end.
double migrationFraction(const SchemaDataMigrator::Update& update) {
  if (update.countTotal < 1) return 0;
  return std::min(1.0, static_cast<double>(update.countCompleted) / static_cast<double>(update.countTotal));
}

AsyncStream<PreparationEvent> preparationStream(const InspectedStorage& storage, const ProjectOpenPolicy& policy,
                                                DataMigrationsRunner runMigrations) {
  auto [stream, continuation] = AsyncStream<PreparationEvent>::makeStream();
  // The producer is cancelled when the stream ends, also when it ends
  // before the producer's handle is stored.
  struct Producer {
    std::optional<Task<void>> task;
    // Set by the termination handler, so that the storing step below can tell that the stream has
    // already ended.
    bool ended = false;
  };
  auto holder = std::make_shared<LockIsolated<Producer>>();
  continuation.onTermination([holder](AsyncStreamTermination how) {
    // The task is copied out under the lock and waited for after the lock is released, so the wait
    // blocks nobody who needs the holder.
    std::optional<Task<void>> task;
    holder->withValue([&](Producer& producer) {
      producer.ended = true;
      if (producer.task) producer.task->cancel();
      task = producer.task;
    });
    // Ended by its consumer (on the consumer's thread): the consumer goes on
    // only once the task's database work has stopped, so that nothing is
    // written after the consumer's owner is gone.
    if (how == AsyncStreamTermination::cancelled && task) task->wait();
  });
  // Everything is captured by value because the task goes on after this function has returned.
  Task<void> producer([storage, policy, runMigrations = std::move(runMigrations), continuation]() {
    try {
      LockIsolated<std::optional<ProjectRowFacts>> facts;
      dependency<ProjectStorageClient>().prepareProject(storage.databaseReference, [&](const Database& writer) {
        prepareBody(writer, storage, policy, runMigrations,
                    [&](double fraction) { continuation.yield(PreparationEvent{PreparationEvent::MigrationProgress{fraction}}); },
                    facts);
      });
      auto row = facts.value();
      if (!row) throw std::runtime_error("The project was prepared without its row.");
      StorageReadyPayload payload{PreparedStorage{storage.databaseReference, row->id, row->uuid}, storage.location,
                                  std::move(row->navConfig), std::move(row->viewSettings)};
      continuation.yield(PreparationEvent{PreparationEvent::Ready{std::move(payload)}});
      continuation.finish();
    } catch (...) {
      // Errors from the client, the body and the missing-row check all arrive here and end the
      // stream, so no ready event follows them.
      continuation.finish(std::current_exception());
    }
  });
  // If the stream ended first, its handler found no task to cancel, and the cancellation is made
  // up for here. If the task is stored first, the handler finds and cancels it. The lock rules out
  // a gap between the two.
  holder->withValue([&](Producer& stored) {
    stored.task = producer;
    if (stored.ended) producer.cancel();
  });
  return std::move(stream);
}

}  // namespace pelora
